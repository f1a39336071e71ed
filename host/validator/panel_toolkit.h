// The panel toolkit the interface checks drive. The validator does not
// build one in; the host's toolkit room registers its headless front end
// here (usePanelToolkit), and until one is registered the checks that need
// a panel are SKIPPED.
#pragma once

#include <memory>

#include "host/errors/result.h"
#include "host/services/host_services.h"

namespace tintaro::host::validator {

class PanelToolkit {
  public:
    virtual ~PanelToolkit() = default;
    // What serve() returns: while it lives the toolkit is served.
    class Serving {
      public:
        virtual ~Serving() = default;
    };
    // Serves the toolkit under GLOBAL_PANEL_SERVICES in host's lookup until
    // the Serving returned goes (null: nothing to undo); host outlives it.
    virtual std::unique_ptr<Serving> serve(HostServices &host) = 0;
    // The next panel opened closes at once, without a change, with OK when
    // confirm is set, else with Cancel. Fails, saying why, when that cannot be
    // arranged.
    virtual Result<void> closeNextPanel(bool confirm) = 0;
    // Panels opened since the toolkit was made.
    virtual int panelsOpened() const = 0;
};

// The toolkit the interface checks use from now on; null: none. It must
// outlive the checks.
void usePanelToolkit(PanelToolkit *toolkit);
PanelToolkit *panelToolkit();

} // namespace tintaro::host::validator
