// One host's "Info Messages": printed to stderr and recorded.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tintaro::host {

struct RecordedMessage {
    bool error;
    std::string line1, line2;
};

// Also shows every message there (the panel toolkit's message box).
using MessageShower =
    std::function<void(bool error, const std::string &line1, const std::string &line2)>;

class InfoMessages {
  public:
    // Slot 0 of the table shows an informational message, slot 1 an error;
    // a null line counts as empty.
    void show(bool error, const char *line1, const char *line2);

    // Every message since the last clearRecorded, oldest first.
    const std::vector<RecordedMessage> &recorded() const { return recorded_; }
    void clearRecorded() { recorded_.clear(); }
    // Whether messages are also printed to stderr (the default); tests turn it off.
    void setPrinted(bool printed) { printed_ = printed; }
    // Empty: no longer shown anywhere but stderr.
    void setShower(MessageShower shower) { shower_ = std::move(shower); }

  private:
    std::vector<RecordedMessage> recorded_;
    bool printed_ = true;
    MessageShower shower_;
};

} // namespace tintaro::host
