/*
 * Turns null lines into empty strings, prints the message if that is on, records it, then passes
 * it to the shower.
 */
#include "host/services/info_messages.h"

#include <cstdio>

namespace tintaro::host {

void InfoMessages::show(bool error, const char *line1, const char *line2) {
    RecordedMessage message{error, line1 == nullptr ? "" : line1, line2 == nullptr ? "" : line2};
    if (printed_) {
        std::fprintf(stderr, "%s: %s\n", error ? "error" : "info", message.line1.c_str());
        if (!message.line2.empty()) std::fprintf(stderr, "  %s\n", message.line2.c_str());
    }
    // Recorded before it is shown, so the shower already finds it in recorded().
    recorded_.push_back(message);
    // A copy: the box it shows may set another.
    if (const MessageShower shower = shower_) shower(error, message.line1, message.line2);
}

} // namespace tintaro::host
