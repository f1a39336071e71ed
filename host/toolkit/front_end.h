// The toolkit's modal machinery: front ends and the open() they serve.
#pragma once

#include <cstdint>
#include <string>

#include "host/toolkit/panel.h"

namespace tintaro::host::toolkit {

// Shows one open panel until it is closing (panel.closing). Runs nested for
// dialogs opened from callbacks.
class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    virtual void run(Panel &panel) = 0;
};

// Opens panel modally with the front end in place: returns its result, or 0
// when it is already open.
int32_t runModal(Panel &panel);
// A front end gave up: the first reason is kept, and every open panel then
// closes with Cancel.
void failRun(std::string reason);
bool runFailed();

} // namespace tintaro::host::toolkit
