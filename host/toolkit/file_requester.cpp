#include "host/toolkit/file_requester.h"

#include <algorithm>
#include <filesystem>
#include <fnmatch.h>
#include <optional>

#include "host/toolkit/controls.h"
#include "host/toolkit/front_end.h"
#include "host/toolkit/toolkit.h"

namespace tintaro::host::toolkit {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t mostEntries = 5000;
constexpr int listRows = 14;

bool hasWildcard(std::string_view text) {
    return text.find_first_of("*?[") != std::string_view::npos;
}

std::string joined(const std::string &folder, const std::string &name) {
    if (folder.empty() || folder == ".") return name;
    return (fs::path(folder) / name).string();
}

struct Requester {
    Panel *panel = nullptr;
    Control *path = nullptr;
    Control *list = nullptr;
    Listing listing;

    const std::string &pathText() const { return path->as<Text>().text; }
    void setPath(std::string text) {
        path->as<Text>().text = std::move(text);
        path->changed();
    }
    void show(const std::string &text) {
        listing = listFolder(text, listing.pattern);
        setPath(text);
        list->as<List>().setItems(*list, listing.entries);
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
        // Into the folder, keeping the pattern.
        const fs::path folder =
            fs::path(joined(requester->listing.folder, entry)).lexically_normal();
        requester->show(joined(folder.empty() ? fs::path(".").string() : folder.string(),
                               requester->listing.pattern));
        return;
    }
    requester->setPath(joined(requester->listing.folder, entry));
    if (list.activated) requester->panel->close(1);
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

    std::vector<std::string> folders, files;
    fs::directory_iterator it(listing.folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::directory_iterator() && folders.size() + files.size() < mostEntries;
         it.increment(error)) {
        const std::string entry = it->path().filename().string();
        if (entry.empty() || entry[0] == '.') continue;
        std::error_code kind;
        if (it->is_directory(kind))
            folders.push_back(entry + "/");
        else if (fnmatch(listing.pattern.c_str(), entry.c_str(), 0) == 0)
            files.push_back(entry);
    }
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    if (fs::path(listing.folder).lexically_normal() != fs::path("/"))
        listing.entries.push_back("../");
    listing.entries.insert(listing.entries.end(), folders.begin(), folders.end());
    listing.entries.insert(listing.entries.end(), files.begin(), files.end());
    return listing;
}

std::optional<std::string> requestFile(Panel &parent, std::string_view title,
                                       const std::string &path) {
    PanelServices &services = panelServices();
    PanelHandle handle = services.create(std::string(title).c_str(), parent.services);
    Panel &panel = *handle;
    Requester requester;
    requester.panel = &panel;

    auto pathField = std::make_unique<Control>(panel, "StringControl", "Path ", Text(panel, 60));
    pathField->x = 10;
    pathField->y = 10;
    pathField->eventCallback = onPath;
    pathField->userData = &requester;
    requester.path = pathField.get();
    auto list = std::make_unique<Control>(panel, "ListControl", "Files",
                                          List(pathField->area().width, listRows));
    list->x = pathField->area().x - list->labelWidth();
    list->y = 36;
    list->eventCallback = onList;
    list->userData = &requester;
    requester.list = list.get();
    panel.controls.push_back(std::move(pathField));
    panel.controls.push_back(std::move(list));
    requester.show(path);

    const bool ok = runModal(panel) != 0;
    std::string chosen = requester.pathText();
    services.destroy(handle);
    // A folder or a pattern chooses nothing.
    std::error_code error;
    if (!ok || trimmed(chosen).empty() || hasWildcard(chosen) || fs::is_directory(chosen, error))
        return std::nullopt;
    return chosen;
}

} // namespace tintaro::host::toolkit
