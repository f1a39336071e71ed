#include "host/toolkit/file_requester.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fnmatch.h>
#include <optional>
#include <tuple>
#include <utility>

#include "host/toolkit/controls.h"
#include "host/toolkit/utf8.h"

namespace tintaro::host::toolkit {

namespace {

namespace fs = std::filesystem;

constexpr int listRows = 14;

// A lone '[' counts too, closed or not, so callers must be ready for plain names that merely look
// like patterns.
bool hasWildcard(std::string_view text) {
    return text.find_first_of("*?[") != std::string_view::npos;
}

// The current folder is left out, so "." and "a.png" give "a.png" and not "./a.png" in the path
// field.
std::string joined(const std::string &folder, const std::string &name) {
    if (folder.empty() || folder == ".") return name;
    return (fs::path(folder) / name).string();
}

// 100000 as "100,000".
std::string grouped(std::size_t number) {
    const std::string digits = std::to_string(number);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: in "5000" that is at i =
        // 1, with three left. The test on i keeps "100" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

// The end of text that fits width, led by "..." when cut. The width only
// shrinks as the start moves right, so the start is searched by halves.
std::string tailFitting(Panel &panel, const std::string &text, int width) {
    if (panel.measure(text).width <= width) return text;
    // "..." and text from at on, at moved off the inside of a character.
    auto cut = [&](std::size_t at) {
        // UTF-8 continuation bytes have 10 as their top bits; starting on one would show half a
        // character.
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80)
            ++at;
        std::string shown("...");
        shown.append(text, at, std::string::npos);
        return shown;
    };
    // The search starts at 1 because the whole text is already known not to fit. The last resort,
    // cut(text.size()), is a bare "...", returned without being measured even if width is smaller
    // still.
    std::size_t low = 1, high = text.size(); // cut(high) fits
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (panel.measure(cut(middle)).width <= width)
            high = middle;
        else
            low = middle + 1;
    }
    return cut(high);
}

// The dialog's state while it runs. The pointers own nothing: the panel owns the controls, so they
// are valid only until it is destroyed.
struct Requester {
    Panel *panel = nullptr;
    Control *path = nullptr;
    Control *folder = nullptr;
    Control *list = nullptr;
    Control *note = nullptr;
    Listing listing;

    const std::string &pathText() const { return path->as<Text>().text; }
    // Takes its text by value because onPath passes the field's own string through show; the copy
    // is made before that string is overwritten.
    void setPath(std::string text) {
        path->as<Text>().text = std::move(text);
        path->changed();
    }
    void show(const std::string &text) {
        // The previous pattern goes in as the fallback, so after "*.png" the text "pictures" still
        // lists only PNG files there.
        listing = listFolder(text, listing.pattern);
        setPath(text);
        std::vector<std::string> shown;
        shown.reserve(listing.entries.size());
        for (const std::string &entry : listing.entries)
            shown.push_back(escapedUtf8(entry));
        // Items stay one for one with listing.entries. onList relies on this to get from a row
        // back to the raw name, as the shown text may be escaped.
        list->as<List>().setItems(*list, std::move(shown));
        std::error_code error;
        std::string where = fs::absolute(listing.folder, error).lexically_normal().string();
        // Normalizing "/home/a/." leaves "/home/a/", whose last slash is dropped. The size test
        // keeps the root "/" and also covers the empty path that a failed absolute() returns.
        if (where.size() > 1 && where.back() == '/') where.pop_back();
        Info &folderText = folder->as<Info>();
        folderText.text = tailFitting(*panel, escapedUtf8(where), folderText.width);
        // Stays empty when all is well, which clears the note of the folder shown before.
        std::string said;
        if (!listing.problem.empty())
            said = "cannot read this folder: " + listing.problem;
        else if (listing.found > Listing::mostListed)
            said = grouped(Listing::mostListed) + " of " + grouped(listing.found) +
                   " shown; type a name or a pattern";
        Info &noteText = note->as<Info>();
        noteText.text = tailFitting(*panel, escapedUtf8(said), noteText.width);
        folder->changed();
    }
};

void onPath(PanelControl *, void *data) {
    auto *requester = static_cast<Requester *>(data);
    requester->show(requester->pathText());
}

void onList(PanelControl *, void *data) {
    auto *requester = static_cast<Requester *>(data);
    const List &list = requester->list->as<List>();
    const int index = list.selected;
    if (index < 0) return;
    const std::string entry = requester->listing.entries[static_cast<std::size_t>(index)];
    if (!entry.empty() && entry.back() == '/') {
        // A click selects the folder (OK or Enter then opens it); a double
        // click opens it, keeping the pattern. Never a file of the folder
        // opened under the pointer.
        if (!list.activated) return requester->setPath(joined(requester->listing.folder, entry));
        const fs::path folder =
            fs::path(joined(requester->listing.folder, entry)).lexically_normal();
        requester->show(joined(folder.empty() ? fs::path(".").string() : folder.string(),
                               requester->listing.pattern));
        return;
    }
    requester->setPath(joined(requester->listing.folder, entry));
    if (list.activated) requester->panel->close(1);
}

// A name with wildcards is a pattern, to pick from, only when no file has
// that very name and it matches files in its folder; else it is a name
// (a new file may be called "draft[2].tnx").
bool patternOfFiles(const std::string &chosen) {
    const std::string name = fs::path(chosen).filename().string();
    std::error_code error;
    // symlink_status does not follow links, so a dangling link with that very name still counts as
    // existing. A failed lookup is not not_found either, and the text then stays a name.
    if (!hasWildcard(name) || fs::symlink_status(chosen, error).type() != fs::file_type::not_found)
        return false;
    const Listing listing = listFolder(chosen, "");
    // Folders are listed whatever the pattern, so only an entry without the trailing slash proves
    // a match. back() needs entries that are not empty, which listFolder ensures.
    return std::any_of(listing.entries.begin(), listing.entries.end(),
                       [](const std::string &entry) { return entry.back() != '/'; });
}

} // namespace

Listing listFolder(const std::string &pathText, const std::string &lastPattern) {
    Listing listing;
    listing.pattern = lastPattern.empty() ? "*" : lastPattern;
    std::error_code error;
    const std::string text = std::string(trimmed(pathText));
    const std::size_t slash = text.rfind('/');
    std::string name = text, folder = ".";
    if (slash != std::string::npos) {
        name.erase(0, slash + 1);
        folder = slash == 0 ? std::string("/") : text.substr(0, slash);
    }
    if (hasWildcard(name)) {
        listing.pattern = name;
    } else if (!text.empty() && fs::is_directory(text, error)) {
        folder = text;
    }
    listing.folder = folder.empty() ? "." : folder;

    // Folders first, then files, each sorted; a huge folder keeps only the
    // first mostListed in that order, so memory stays bounded while reading.
    // Names compare as people read them, case aside ("BrBG" after "afmhot").
    struct Entry {
        bool file;
        std::string folded, name;
        bool operator<(const Entry &other) const {
            return std::tie(file, folded, name) < std::tie(other.file, other.folded, other.name);
        }
    };
    std::vector<Entry> kept;
    const std::size_t most = Listing::mostListed;
    auto trim = [&] {
        std::nth_element(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(most),
                         kept.end());
        kept.resize(most);
    };
    auto folded = [](std::string name) {
        for (char &ch : name)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return name;
    };
    fs::directory_iterator it(listing.folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string entry = it->path().filename().string();
        if (entry.empty() || entry[0] == '.') continue;
        std::error_code kind;
        if (it->is_directory(kind))
            kept.push_back({false, folded(entry), entry + "/"});
        else if (fnmatch(listing.pattern.c_str(), entry.c_str(), 0) == 0)
            kept.push_back({true, folded(entry), entry});
        else
            continue;
        ++listing.found;
        if (kept.size() >= 2 * most) trim();
    }
    if (error) listing.problem = error.message();
    if (kept.size() > most) trim();
    std::sort(kept.begin(), kept.end());
    if (fs::path(listing.folder).lexically_normal() != fs::path("/"))
        listing.entries.push_back("../");
    for (Entry &entry : kept)
        listing.entries.push_back(std::move(entry.name));
    return listing;
}

std::optional<std::string> requestFile(PanelServices &services, Modal &modal,
                                       std::string_view title, const std::string &path) {
    PanelHandle handle = services.create(std::string(title).c_str(), &services);
    if (handle == nullptr) return std::nullopt;
    Panel &panel = *handle;
    Requester requester;
    requester.panel = &panel;

    auto pathField = std::make_unique<Control>(panel, "StringControl", "Path ", Text(panel, 60));
    pathField->x = 10;
    pathField->y = 10;
    pathField->eventCallback = onPath;
    pathField->userData = &requester;
    requester.path = pathField.get();
    const int fieldX = pathField->area().x, fieldWidth = pathField->area().width;
    // Info lines as wide as the path field, their text at its left edge.
    auto infoLine = [&](const char *label, int y) {
        auto line = std::make_unique<Control>(panel, "InfoControl", label, Info(panel, 1));
        line->as<Info>().width = fieldWidth;
        line->x = fieldX - line->labelWidth();
        line->y = y;
        return line;
    };
    auto folder = infoLine("Folder ", 34);
    requester.folder = folder.get();
    auto list =
        std::make_unique<Control>(panel, "ListControl", "Files", List(fieldWidth, listRows));
    list->x = fieldX - list->labelWidth();
    list->y = 56;
    list->eventCallback = onList;
    list->userData = &requester;
    requester.list = list.get();
    auto note = infoLine("", list->bounds().bottom() + 4);
    requester.note = note.get();
    panel.controls.push_back(std::move(pathField));
    panel.controls.push_back(std::move(folder));
    panel.controls.push_back(std::move(list));
    panel.controls.push_back(std::move(note));
    requester.show(path);

    bool ok = false;
    std::string chosen;
    std::error_code error;
    for (;;) {
        ok = modal.runModal(panel) != 0;
        chosen = requester.pathText();
        // OK (or Enter) on a folder opens it, and the requester stays.
        if (!ok || modal.runFailed() || modal.restarting() || trimmed(chosen).empty() ||
            !fs::is_directory(chosen, error))
            break;
        const fs::path folder = fs::path(chosen).lexically_normal();
        requester.show(joined(folder.string(), requester.listing.pattern));
    }
    services.destroy(handle);
    if (!ok || trimmed(chosen).empty() || fs::is_directory(chosen, error)) return std::nullopt;
    return patternOfFiles(chosen) ? std::nullopt : std::optional(chosen);
}

} // namespace tintaro::host::toolkit
