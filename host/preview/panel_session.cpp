/*
 * Opens the panel once on a new instance and replays logged events into it. restart parks the
 * events and closes what is open; into takes them up when the next outermost panel is ready, and
 * dialogs continue from the same position.
 */
#include "host/preview/panel_session.h"

#include <utility>

#include "host/services/host_services.h"
#include "host/services/memory_state.h"

namespace tintaro::host::preview {

Result<OpenedPanel> openPanelOnce(const ShaderServer &server, const std::vector<uint8_t> &block) {
    const ServerEntry entry = server.module.findServer(interfaceClassName, serverName);
    if (entry == nullptr) return failure("the module has no ShaderInterface server");
    OpenedPanel opened;
    opened.instance = server.ops.create();
    if (opened.instance == nullptr) return failure("the module could not create an instance");
    MemoryLoadState load(block);
    const LoadState loadState = load.state();
    // Must come before the entry, which opens the panel: the panel starts from the block's
    // settings.
    server.ops.load(opened.instance, &loadState);
    opened.entered =
        entry(serverInterfaceVersion, enterWith(*server.host), opened.instance, nullptr);
    return opened;
}

void Replay::restart(toolkit::Modal &modal, std::vector<toolkit::InputEvent> next) {
    pending = std::move(next);
    files.restart();
    modal.restart();
}

void Replay::into(toolkit::Panel &panel, toolkit::Modal &modal) {
    if (modal.outermost(panel)) {
        events = std::move(pending);
        pending.clear();
        given = 0;
    }
    // One that opens a dialog hands the next ones to it.
    while (!panel.closing && given < events.size()) {
        // Set before the event is given, since a file is chosen while the event is being handled.
        replayedLast = true;
        // The index moves on before the call: if event 2 opens a dialog, the nested into begins at
        // 3.
        modal.give(panel, events[given++]);
    }
}

std::vector<uint8_t> savedBlock(const ShaderServer &server, void *instance) {
    MemorySaveState saved;
    const SaveState saveState = saved.state();
    server.ops.save(instance, &saveState);
    return saved.bytes();
}

} // namespace tintaro::host::preview
