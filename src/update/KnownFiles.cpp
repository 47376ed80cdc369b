#include "update/KnownFiles.h"

namespace zarnu {

namespace {

// Where the name begins: the folder part keeps its last "/", so that "x" and
// "/x" lie in different folders.
std::size_t NameStart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

} // namespace

KnownFiles::KnownFiles(const TPlaylist& list) : list_(list) {
    std::string_view previous;
    Folder* folder = nullptr;
    for (std::int32_t pos = 0; pos < list.Count(); ++pos) {
        // A doubled path is not found by FindItem either.
        if (!list.Indexed(pos))
            continue;
        const std::string_view path = list.GetItem(pos)->FileName;
        const std::string_view folderPath = path.substr(0, NameStart(path));
        if (folder == nullptr || folderPath != previous) {
            folder = &folders_[folderPath];
            previous = folderPath;
        }
        folder->positions.push_back(pos);
    }
}

std::string_view KnownFiles::NameAt(std::int32_t position) const {
    const std::string_view path = list_.GetItem(position)->FileName;
    return path.substr(NameStart(path));
}

std::int32_t KnownFiles::Find(std::string_view path) {
    const std::size_t nameStart = NameStart(path);
    const std::string_view folderPath = path.substr(0, nameStart);
    const std::string_view name = path.substr(nameStart);
    if (last_ == nullptr || folderPath != lastFolder_) {
        const auto it = folders_.find(folderPath);
        if (it == folders_.end()) {
            last_ = nullptr;
            return -1;
        }
        last_ = &it->second;
        lastFolder_ = it->first;
    }
    Folder& folder = *last_;
    if (folder.next < folder.positions.size()) {
        const std::int32_t pos = folder.positions[folder.next];
        if (NameAt(pos) == name) {
            ++folder.next;
            return pos;
        }
    }
    // Out of the stored order: by name, and the next lookup looks after it.
    if (folder.byName.empty()) {
        for (std::size_t i = 0; i < folder.positions.size(); ++i)
            folder.byName.emplace(NameAt(folder.positions[i]), i);
    }
    const auto it = folder.byName.find(name);
    if (it == folder.byName.end())
        return -1;
    folder.next = it->second + 1;
    return folder.positions[it->second];
}

} // namespace zarnu
