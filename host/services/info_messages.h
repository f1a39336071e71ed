// The stand-in host's "Info Messages": printed to stderr and recorded.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/host_abi.h"

namespace tintaro::host {

// Slot 0 shows an informational message, slot 1 an error; a null line counts as empty.
const InfoMessageService &infoMessageService();

struct RecordedMessage {
    bool error;
    std::string line1, line2;
};
// Every message since the last clearRecordedMessages, oldest first.
const std::vector<RecordedMessage> &recordedMessages();
void clearRecordedMessages();
// Whether messages are also printed to stderr (the default); tests turn it off.
void setMessagesPrinted(bool printed);
// Also shows every message there (the panel toolkit's message box); empty: no longer.
using MessageShower =
    std::function<void(bool error, const std::string &line1, const std::string &line2)>;
void setMessageShower(MessageShower shower);

} // namespace tintaro::host
