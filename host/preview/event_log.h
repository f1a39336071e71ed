// The input a panel session took, edit by edit, for undo and redo, and the
// events' form on the wire to a preview worker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/errors/result.h"
#include "host/toolkit/input_event.h"

namespace tintaro::host::preview {

using toolkit::InputEvent;

// An edit is one gesture as users count them: a click or a drag (press to
// release), a key, or text typed together with the key that commits it
// (Enter, Tab) or the click that leaves the field. A dialog's edits are
// undone one by one while it is open; once it has closed, the click that
// opened it and all that was done in it are one edit of the panel below.
bool endsEdit(const InputEvent &event);

class EventLog {
  public:
    // Appends an event a panel took with depth panels open; what was undone
    // can no longer be redone.
    void record(const InputEvent &event, int depth);
    // Drops the last edit made with depth panels open or fewer (the one
    // being made, if any); false when there is none.
    bool undo(int depth);
    // Puts back the edit undone last and gives its events; nullopt when none.
    std::optional<std::vector<InputEvent>> redo();
    const std::vector<InputEvent> &events() const { return events_; }

  private:
    std::vector<InputEvent> events_;
    struct Start {
        std::size_t at; // in events_
        int depth;
    };
    std::vector<Start> starts_; // where each edit begins
    std::vector<std::vector<InputEvent>> undone_;
    std::vector<int> undoneDepths_;
    bool open_ = false; // the last edit is still being made
};

// The longest text one event carries on the wire.
inline constexpr std::size_t maxEventText = 4096;
void encodeEvent(const InputEvent &event, std::vector<uint8_t> &out);
// Refuses a kind or key out of range, a text too long, or bytes missing or left over.
Result<InputEvent> decodeEvent(std::span<const uint8_t> bytes);

} // namespace tintaro::host::preview
