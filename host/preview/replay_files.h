// The files a replayed panel session touches. Undo gives the session's
// events again to a fresh copy of the panel, and the preview's worker keeps
// a copy of its own; the module opens the files its Load and Save buttons
// name itself, through its own file layer, so the host cannot stop those
// calls. What the host does own is the path the file requester hands the
// module: a replay is handed a private copy instead. A Load in a replay
// reads the bytes the first session read (recorded as the requester
// answered), and a Save writes into the private folder, which is thrown
// away. The module learns nothing of it: it is given a path, as ever, and
// the file buttons show the user's own paths again afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tintaro::host::preview {

class ReplayFiles {
  public:
    // userFiles: the first pass is the user's own session and reaches the
    // files chosen; false for the worker's copy, which never does.
    explicit ReplayFiles(bool userFiles) : userFiles_(userFiles) {}
    ReplayFiles(const ReplayFiles &) = delete;
    ReplayFiles &operator=(const ReplayFiles &) = delete;
    ~ReplayFiles() { discard(); }

    // The path to give the module for the requester's next answer; replayed:
    // the event that gave it came from a replay, not from the user.
    std::string forModule(const std::string &chosen, bool replayed);
    // A file button's text with the private folder taken out again.
    std::string forUser(const std::string &text) const;
    // The user's session: a folder where each answer's bytes are left, for
    // the worker's copy to read (it takes the input later, when the file
    // may have changed); empty when none could be made.
    std::string shareAnswers();
    // The worker's copy: what it records it takes from that folder.
    void readAnswersFrom(std::string folder) { answersFrom_ = std::move(folder); }
    // A replay begins: the answers come again from the first.
    void restart() { next_ = 0; }
    // Removes the private folder (a process that ends with _exit calls it).
    void discard();

  private:
    struct Answer {
        std::string path;                          // absolute
        std::optional<std::vector<uint8_t>> bytes; // none: it was no regular file one could read
        unsigned mode = 0;                         // its permission bits
        // Its folder was there to be written in: where it was not, the copy
        // is in a folder that is not there either, so a Save fails alike.
        bool folderWritable = true;
    };
    std::string privateCopy(const Answer &answer);
    bool makeRoot();
    Answer record(const std::string &path, std::size_t n) const;

    bool userFiles_;
    std::vector<Answer> answers_;
    std::size_t next_ = 0;
    std::string root_; // the private folder, made at the first need
    std::string answersTo_, answersFrom_;
};

} // namespace tintaro::host::preview
