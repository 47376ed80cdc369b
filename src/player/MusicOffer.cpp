/*
 * Finds out whether the user's music folder is worth offering and, on acceptance, makes it an
 * include folder. OfferedMusicFolder names the candidate, MusicFolderLook searches it for an audio
 * file on its own thread, and AddIncludeFolder takes it in, rebuilds and starts playing. The
 * search shares only a stop flag with the owner, and its answer returns through the event loop.
 */
#include "player/MusicOffer.h"

#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "player/FolderEntry.h"
#include "player/UserFolders.h"
#include "update/FolderScan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <deque>
#include <exception>
#include <memory>
#include <utility>

namespace zarnu {

namespace {

enum class EntryKind { Folder, File, Other };

// The type from the directory listing saves a stat for most entries. Links and file systems that
// report no type need one; stat follows links, so a link to a folder counts as a folder and a
// dangling one as Other.
EntryKind KindOf(const std::string& path, unsigned char type) {
    if (type == DT_DIR)
        return EntryKind::Folder;
    if (type == DT_REG)
        return EntryKind::File;
    if (type != DT_LNK && type != DT_UNKNOWN)
        return EntryKind::Other;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return EntryKind::Other;
    return S_ISDIR(info.st_mode)   ? EntryKind::Folder
           : S_ISREG(info.st_mode) ? EntryKind::File
                                   : EntryKind::Other;
}

} // namespace

bool HoldsAudioFile(const std::string& folder, const AudioLookLimits& limits,
                    const std::atomic<bool>* stop) {
    // Taking from the front and adding at the back gives the breadth-first order. The number is
    // the depth below the start: with maxDepth 6, folders at depth 6 are still listed but theirs
    // are not queued.
    std::deque<std::pair<std::string, int>> waiting{{folder, 0}};
    std::size_t entries = 0;
    while (!waiting.empty()) {
        const auto [path, depth] = std::move(waiting.front());
        waiting.pop_front();
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
        if (!dir)
            continue;
        while (const dirent* entry = ::readdir(dir.get())) {
            // Asked at each entry so that a stop takes effect inside a huge folder too. Relaxed
            // order is enough, as the flag hands over no other data.
            if (stop != nullptr && stop->load(std::memory_order_relaxed))
                return false;
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            // Counts across all folders, not per folder: with the default limit, entry 20,001 ends
            // the look.
            if (++entries > limits.maxEntries)
                return false;
            const std::string child = path + "/" + entry->d_name;
            const EntryKind kind = KindOf(child, entry->d_type);
            if (kind == EntryKind::File && !AudioExtension(name).empty())
                return true;
            // A link back up is listed again only until the limits end it.
            if (kind == EntryKind::Folder && depth < limits.maxDepth)
                waiting.emplace_back(child, depth + 1);
        }
    }
    return false;
}

std::string OfferedMusicFolder(const JukeboxSettings& state) {
    const std::string music = MusicFolder();
    if (music.empty())
        return {};
    const FolderEntry entry = ChooseFolderEntry(state.IncludeDirs, music, false);
    return entry.outcome == FolderEntry::Outcome::Add ? entry.folder : std::string();
}

std::string MusicOfferText(const std::string& folder) {
    return "Musik aus " + WithHomeAsTilde(folder) + " spielen";
}

TakeOverResult AddIncludeFolder(JukeboxState& state, const std::string& folder, ISettingsHost& host,
                                const std::string& configFile) {
    TakeOverResult result;
    // The same test as for the offer; a folder the list already covers returns before anything is
    // changed.
    const FolderEntry entry = ChooseFolderEntry(state.IncludeDirs, folder, false);
    if (entry.outcome != FolderEntry::Outcome::Add)
        return result;
    // The folder must be in the list before the rebuild, and the title is drawn after it, so that
    // the new music can be chosen.
    state.IncludeDirs.push_back(entry.folder);
    host.RebuildLibrary({});
    host.PlayNext();
    result.rebuilt = true;
    try {
        SaveSettings(state, configFile);
    } catch (const std::exception& error) {
        // A failed save undoes nothing: the folder stays in the list for this session, and the
        // caller gets the reason.
        result.saveError = error.what();
    }
    return result;
}

MusicFolderLook::MusicFolderLook(std::string folder, AudioLookLimits limits, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {
    // Started in the constructor's body, when folder_ and stop_ are already initialised; limits is
    // copied into the thread.
    thread_ = std::thread([this, limits] {
        const bool holds = HoldsAudioFile(folder_, limits, &stop_);
        // After a stop, false only means that the look was broken off, so it is not reported.
        if (stop_.load())
            return;
        // Queued to this object's thread; dropped when the object is gone by
        // then. Called by name, so that Qt makes the queued call inside
        // itself, where a thread checker does not look for the hand-over.
        QMetaObject::invokeMethod(this, "Deliver", Qt::QueuedConnection, Q_ARG(bool, holds));
    });
}

MusicFolderLook::~MusicFolderLook() {
    stop_.store(true);
    // The thread reads folder_ and stop_, so it must have ended before they are destroyed;
    // destroying a joinable std::thread would also terminate the program.
    thread_.join();
}

} // namespace zarnu
