#include "host/services/info_messages.h"

#include <cstdio>
#include <utility>

namespace tintaro::host {

namespace {

struct Messages {
    std::vector<RecordedMessage> recorded;
    bool printed = true;
    MessageShower shower;
};

Messages &messages() {
    static Messages store;
    return store;
}

void show(bool error, const char *line1, const char *line2) {
    RecordedMessage message{error, line1 == nullptr ? "" : line1, line2 == nullptr ? "" : line2};
    if (messages().printed) {
        std::fprintf(stderr, "%s: %s\n", error ? "error" : "info", message.line1.c_str());
        if (!message.line2.empty()) std::fprintf(stderr, "  %s\n", message.line2.c_str());
    }
    messages().recorded.push_back(message);
    // A copy: the box it shows may set another.
    if (const MessageShower shower = messages().shower) shower(error, message.line1, message.line2);
}

void info(const char *line1, const char *line2) { show(false, line1, line2); }
void error(const char *line1, const char *line2) { show(true, line1, line2); }

const InfoMessageService service = {info, error};

} // namespace

const InfoMessageService &infoMessageService() { return service; }

const std::vector<RecordedMessage> &recordedMessages() { return messages().recorded; }

void clearRecordedMessages() { messages().recorded.clear(); }

void setMessagesPrinted(bool printed) { messages().printed = printed; }

void setMessageShower(MessageShower shower) { messages().shower = std::move(shower); }

} // namespace tintaro::host
