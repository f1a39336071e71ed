/*
 * Keeps a session's events in one flat list and marks where each edit begins, so that undo cuts
 * the list at a mark and redo appends what was cut. Undone edits wait on a stack, with their
 * depths in step beside it, until a newly recorded event clears both. The two wire functions share
 * one walk over the fields, which fixes the order for writing and reading alike.
 */
#include "host/preview/event_log.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "host/preview/wire_form.h"

namespace tintaro::host::preview {

namespace {

// Every field of an event in its order on the wire: a new field is one line.
template <typename Event, typename Visit> void eachField(Event &event, Visit &&visit) {
    visit(event.kind);
    visit(event.x);
    visit(event.y);
    visit(event.clicks);
    visit(event.mods.shift);
    visit(event.key);
    visit(event.outcome);
    visit(event.text);
}

using wire::get32;

// The highest numbers decodeEvent accepts; an enumerator placed after either of these is refused
// until the bound moves.
constexpr uint32_t lastKind = static_cast<uint32_t>(InputEvent::Kind::wheel);
constexpr uint32_t lastKey = static_cast<uint32_t>(toolkit::Key::selectAll);

} // namespace

bool endsEdit(const InputEvent &event) {
    using Kind = InputEvent::Kind;
    return event.kind == Kind::mouseUp || event.kind == Kind::key || event.kind == Kind::answer ||
           event.kind == Kind::wheel;
}

void EventLog::record(const InputEvent &event, int depth) {
    undone_.clear();
    undoneDepths_.clear();
    // Only the first event after a finished edit gets a mark. Two events that make one gesture,
    // then a key, give marks at 0 and 2.
    if (!open_) starts_.push_back({events_.size(), depth});
    events_.push_back(event);
    open_ = !endsEdit(event);
}

bool EventLog::undo(int depth) {
    // The edits of dialogs closed since are part of the edit that opened them.
    while (!starts_.empty() && starts_.back().depth > depth)
        starts_.pop_back();
    if (starts_.empty()) return false;
    const Start start = starts_.back();
    starts_.pop_back();
    // With marks at 0 and 2 for depth 1 and at 3 for depth 2, undo(1) passes over the mark at 3
    // and cuts from 2 on, the dialog's events included.
    undone_.emplace_back(events_.begin() + static_cast<std::ptrdiff_t>(start.at), events_.end());
    undoneDepths_.push_back(start.depth);
    events_.resize(start.at);
    // The next event recorded must get a mark of its own, even when the edit dropped was
    // unfinished.
    open_ = false;
    return true;
}

std::optional<std::vector<InputEvent>> EventLog::redo() {
    if (undone_.empty()) return std::nullopt;
    std::vector<InputEvent> edit = std::move(undone_.back());
    undone_.pop_back();
    // One mark for the whole edit: inner marks that undo dropped do not come back, so the next
    // undo takes it out in one piece.
    starts_.push_back({events_.size(), undoneDepths_.back()});
    undoneDepths_.pop_back();
    events_.insert(events_.end(), edit.begin(), edit.end());
    // An edit undone halfway is open again, and the next event recorded joins it.
    open_ = !edit.empty() && !endsEdit(edit.back());
    return edit;
}

void encodeEvent(const InputEvent &event, std::vector<uint8_t> &out) {
    base::ByteWriter writer;
    eachField(event, [&](const auto &field) {
        using Field = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, std::string>) {
            const std::size_t size = std::min(field.size(), maxEventText);
            wire::put32(writer, static_cast<uint32_t>(size));
            writer.bytes(field.data(), size);
        } else {
            wire::put32(writer, static_cast<uint32_t>(field));
        }
    });
    out.insert(out.end(), writer.data().begin(), writer.data().end());
}

Result<InputEvent> decodeEvent(std::span<const uint8_t> bytes) {
    InputEvent event;
    base::ByteReader reader(bytes);
    bool ok = true;
    eachField(event, [&](auto &field) {
        using Field = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, std::string>) {
            const uint32_t size = get32(reader, ok);
            // Checked before the resize, so that a length from the wire cannot ask for more than
            // maxEventText or than the bytes at hand.
            if (!ok || size > maxEventText || reader.remaining() < size) {
                ok = false;
                return;
            }
            field.resize(size);
            (void)reader.bytes(field.data(), size);
        } else if constexpr (std::is_same_v<Field, InputEvent::Kind>) {
            const uint32_t value = get32(reader, ok);
            if (value > lastKind) ok = false;
            field = static_cast<Field>(value);
        } else if constexpr (std::is_same_v<Field, bool>) {
            const uint32_t value = get32(reader, ok);
            if (value > 1) ok = false;
            field = value == 1;
        } else if constexpr (std::is_same_v<Field, toolkit::Key>) {
            const uint32_t value = get32(reader, ok);
            if (value > lastKey) ok = false;
            field = static_cast<Field>(value);
        } else {
            field = static_cast<Field>(get32(reader, ok));
        }
    });
    if (!ok) return failure("a preview event that does not read");
    if (!reader.atEnd()) return failure("a preview event with bytes left over");
    return event;
}

} // namespace tintaro::host::preview
