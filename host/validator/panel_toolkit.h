// The panel toolkit the interface checks drive. The validator does not
// build one in; the host's toolkit room registers its headless front end
// here (usePanelToolkit), and until one is registered the checks that need
// a panel are SKIPPED.
#pragma once

#include "host/errors/result.h"
#include "host/services/host_services.h"

namespace tintaro::host::validator {

struct PanelToolkit {
    // Serves the toolkit under GLOBAL_PANEL_SERVICES in host's lookup.
    void (*registerServices)(HostServices &host);
    // The next panel opened closes at once, without a change, with OK when
    // confirm is set, else with Cancel. Fails, saying why, when that cannot be
    // arranged.
    Result<void> (*closeNextPanel)(bool confirm);
    // Panels opened since the process started.
    int (*panelsOpened)();
};

// The toolkit the interface checks use from now on; null: none. The table
// must outlive the checks.
void usePanelToolkit(const PanelToolkit *toolkit);
const PanelToolkit *panelToolkit();

} // namespace tintaro::host::validator
