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
// (Enter, Tab) or the click that leaves the field.
bool endsEdit(const InputEvent &event);

class EventLog {
  public:
    // Appends an event the panel took; what was undone can no longer be redone.
    void record(const InputEvent &event);
    // Drops the last edit (the one being made, if any); false when there is none.
    bool undo();
    // Puts back the edit undone last and gives its events; nullopt when none.
    std::optional<std::vector<InputEvent>> redo();
    const std::vector<InputEvent> &events() const { return events_; }

  private:
    std::vector<InputEvent> events_;
    std::vector<std::size_t> starts_; // where each edit begins in events_
    std::vector<std::vector<InputEvent>> undone_;
    bool open_ = false; // the last edit is still being made
};

// The longest text one event carries on the wire.
inline constexpr std::size_t maxEventText = 4096;
void encodeEvent(const InputEvent &event, std::vector<uint8_t> &out);
// Refuses a kind or key out of range, a text too long, or bytes missing or left over.
Result<InputEvent> decodeEvent(std::span<const uint8_t> bytes);

} // namespace tintaro::host::preview
