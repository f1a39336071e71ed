// Makers of the control types that live in their own files; makeControl
// (controls.h) picks among them by name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/toolkit/control.h"

namespace tintaro::host::toolkit {

// TabChoiceControl or ChoiceControl.
std::unique_ptr<Control> makeRowChoice(Panel &panel, std::string_view type, std::string label,
                                       std::vector<std::string> items, int width);
// BoolControl, BoolButtonControl, ButtonControl or FileButtonControl.
std::unique_ptr<Control> makeButton(Panel &panel, std::string_view type, std::string label,
                                    int width, int height);
std::unique_ptr<Control> makeCanvas(Panel &panel, std::string label, int width, int height);

} // namespace tintaro::host::toolkit
