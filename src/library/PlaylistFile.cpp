#include "library/LibraryFile.h"
#include "library/LibraryTemporaries.h"
#include "library/Playlist.h"
#include "library/SafetyCopy.h"
#include "util/File.h"

#include <cerrno>

#include <unistd.h>

namespace zarnu {

namespace {

// Reads the whole file; false when it cannot be opened for reading (absent,
// a folder, no access) or is no regular file (a pipe or device could block
// or never end), and then refused says why. A read-only file is read: its
// votes are the library's.
bool ReadLibraryBytes(const std::string& fileName, std::string& data, std::error_code& refused) {
    UniqueFd fd = OpenRegularFile(fileName, FileAccess::ReadOnly, refused);
    if (!fd.IsOpen())
        return false;
    data = ReadAllAndClose(std::move(fd), fileName);
    return true;
}

// A file that is there but cannot be read holds votes that a save would wipe.
bool ExistsUnreadable(const std::string& fileName) {
    std::error_code refused;
    return !OpenRegularFile(fileName, FileAccess::ReadOnly, refused).IsOpen() &&
           refused != std::errc::no_such_file_or_directory;
}

// Where the folder may not be written but the file may, the content can only
// be replaced in place: truncated, written and flushed. A kill in between
// leaves a cut file; the safety copy written before holds the whole content.
std::error_code WriteInPlace(const std::string& fileName, std::string_view data) {
    std::error_code refused;
    UniqueFd fd = OpenRegularFile(fileName, FileAccess::ReadWrite, refused);
    if (!fd.IsOpen())
        return refused;
    if (::ftruncate(fd.Get(), 0) != 0)
        throw FileError(errno, "cannot truncate", fileName);
    while (!data.empty()) {
        const ssize_t written = ::write(fd.Get(), data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            throw FileError(errno, "cannot write", fileName);
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fsync(fd.Get()) != 0)
        throw FileError(errno, "cannot flush", fileName);
    if (const int error = fd.Close())
        throw FileError(error, "cannot close", fileName);
    return {};
}

} // namespace

std::string TPlaylist::SaveToData() const {
    if (dormant_.empty())
        return AssembleLibraryFile({items_});

    // The dormant entries go on growing the tree of the titles, on a copy of
    // the index, exactly as AddItem would: each new leaf hangs below the later
    // written of its two in-order neighbours, and a path already written is
    // left out.
    const std::int32_t count = Count();
    std::vector<EntryLinks> links;
    links.reserve(items_.size() + dormant_.size());
    for (const TPlaylistItem& item : items_)
        links.push_back({item.Left, item.Right});
    std::vector<const TPlaylistItem*> written;
    written.reserve(dormant_.size());
    const auto keyOf = [&](std::int32_t p) -> std::string_view {
        return p < count ? std::string_view(items_[p].FileName) : written[p - count]->FileName;
    };
    PathIndex index = pathIndex_;
    for (const TPlaylistItem& item : dormant_) {
        const PathIndex::Probe probe = index.FindBy(keyOf, item.FileName);
        if (probe.found >= 0)
            continue;
        const auto p = static_cast<std::int32_t>(links.size());
        written.push_back(&item);
        links.push_back({});
        index.Append();
        if (probe.predecessor > probe.successor)
            links[probe.predecessor].Right = p;
        else if (probe.successor >= 0)
            links[probe.successor].Left = p;
        index.Attach(probe, p);
    }

    if (written.size() == dormant_.size())
        return AssembleLibraryFile({items_, dormant_}, links);
    std::vector<TPlaylistItem> kept;
    kept.reserve(written.size());
    for (const TPlaylistItem* item : written)
        kept.push_back(*item);
    return AssembleLibraryFile({items_, kept}, links);
}

void TPlaylist::SaveToFile(const std::string& fileName) const {
    SaveDataToFile(fileName, SaveToData());
}

bool TPlaylist::SaveDataToFile(const std::string& fileName, std::string_view data,
                               std::error_code* copyFailure) {
    if (ExistsUnreadable(fileName))
        return false;
    // A save that was cut short must not leave its megabytes behind for ever.
    RemoveStaleLibraryTemporaries(fileName);
    const std::error_code refused = TryReplaceFileContent(fileName, data);
    if (!refused) {
        // The file is whole: a copy from earlier saves in place is older than it.
        RemoveSafetyCopy(fileName);
        return true;
    }
    if (::access(fileName.c_str(), W_OK) != 0)
        return false; // the file itself may not be written: nothing is saved
    // Without the copy the file is still written: a save kept back loses the
    // votes for certain, a cut one only if it is killed in that moment.
    const std::error_code copy = WriteSafetyCopy(fileName, data);
    if (copyFailure != nullptr)
        *copyFailure = copy;
    return !WriteInPlace(fileName, data);
}

void TPlaylist::LoadFromFile(const std::string& fileName) {
    loadRefused_.clear();
    loadedSafetyCopy_ = false;
    std::string data;
    std::error_code refused;
    if (!ReadLibraryBytes(fileName, data, refused)) {
        if (refused != std::errc::no_such_file_or_directory)
            loadRefused_ = refused;
        return;
    }
    LoadFromData(data);
    // No save leaves an empty or damaged file: this one was cut while written in place.
    if (loadDamaged_ || data.empty())
        TakeSafetyCopy(fileName);
}

void TPlaylist::TakeSafetyCopy(const std::string& fileName) {
    const std::optional<std::string> copy = ReadSafetyCopy(fileName);
    if (!copy || copy->size() < 4)
        return;
    TPlaylist whole;
    whole.LoadFromData(*copy);
    // A copy older than the file's whole part is no help.
    if (whole.LoadDamaged() || whole.Count() + whole.DormantCount() < Count() + DormantCount())
        return;
    items_ = std::move(whole.items_);
    dormant_ = std::move(whole.dormant_);
    room_ = whole.room_;
    pathIndex_ = std::move(whole.pathIndex_);
    Restamp();
    loadedSafetyCopy_ = true; // loadDamaged_ still speaks of the file
}

void TPlaylist::LoadFromData(std::string_view data) {
    loadDamaged_ = !data.empty() && data.size() < 4;
    if (data.size() < 4)
        return;
    ParsedLibrary parsed = ParseLibraryFile(data);
    Adopt(std::move(parsed.records));
    loadDamaged_ = loadDamaged_ || parsed.damaged;
}

void TPlaylist::Adopt(std::vector<TPlaylistItem>&& records) {
    items_ = std::move(records);
    dormant_.clear();
    Restamp();
    room_ = items_.size();
    pathIndex_.Clear();
    pathIndex_.Reserve(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i)
        pathIndex_.Append();

    std::vector<std::int32_t> inOrder;
    loadDamaged_ = false;
    if (LinksFormInsertionTree(inOrder)) {
        pathIndex_.Build(inOrder);
    } else {
        RebuildPathIndex(); // damaged links: the tree the titles' order makes
        loadDamaged_ = true;
    }
}

// True when the stored links are exactly the tree that inserting the titles
// in array order builds: every link in range and to a later title, every
// title reached once from position 0, the paths strictly ascending in order.
bool TPlaylist::LinksFormInsertionTree(std::vector<std::int32_t>& inOrder) const {
    const std::int32_t count = Count();
    for (std::int32_t p = 0; p < count; ++p) {
        const TPlaylistItem& item = items_[p];
        for (const std::int32_t child : {item.Left, item.Right}) {
            if (child != -1 && (child <= p || child >= count))
                return false;
        }
    }
    inOrder.clear();
    inOrder.reserve(items_.size());
    if (count == 0)
        return true;
    std::vector<bool> seen(items_.size());
    std::vector<std::int32_t> stack;
    std::int32_t node = 0;
    while (node >= 0 || !stack.empty()) {
        while (node >= 0) {
            if (seen[node])
                return false; // two parents
            seen[node] = true;
            stack.push_back(node);
            node = items_[node].Left;
        }
        node = stack.back();
        stack.pop_back();
        if (!inOrder.empty() && items_[inOrder.back()].FileName >= items_[node].FileName)
            return false;
        inOrder.push_back(node);
        node = items_[node].Right;
    }
    return inOrder.size() == items_.size();
}

} // namespace zarnu
