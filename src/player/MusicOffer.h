#pragma once

#include "player/SettingsHost.h"
#include "player/SettingsTakeOver.h"

#include <QObject>

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

namespace zarnu {

// How far the look for an audio file goes before it gives up: a home
// folder with a million files must not keep the offer waiting.
struct AudioLookLimits {
    int maxDepth = 6;                // folders below the one looked at
    std::size_t maxEntries = 20'000; // entries listed in all
};

// Whether an audio file (by its extension, as the rebuild takes them) lies
// below the folder within the limits; stops at the first one found, and gives
// up with false when `stop` turns true. Folders are taken breadth first, so
// the albums at the top are looked at before a deep archive.
bool HoldsAudioFile(const std::string& folder, const AudioLookLimits& limits = {},
                    const std::atomic<bool>* stop = nullptr);

// The folder a first start offers to play: the user's music folder when it
// exists and the include list does not hold it yet; empty otherwise.
std::string OfferedMusicFolder(const JukeboxSettings& settings);

// The offer's text, the folder written with "~" for the home folder.
std::string MusicOfferText(const std::string& folder);

// Adds the folder to the include folders as the settings dialog adds one
// (the walk's spelling, no second entry), rebuilds the library, starts a
// title and writes the configuration file. Nothing happens for a folder the
// list holds already.
TakeOverResult AddIncludeFolder(JukeboxState& state, const std::string& folder, ISettingsHost& host,
                                const std::string& configFile = ConfigFileName);

// Runs HoldsAudioFile on a thread of its own and reports the answer on the
// thread that made it, through its event loop. The destructor stops the look
// and joins the thread; an answer not yet delivered is dropped.
class MusicFolderLook : public QObject {
    Q_OBJECT

  public:
    explicit MusicFolderLook(std::string folder, AudioLookLimits limits = {},
                             QObject* parent = nullptr);
    ~MusicFolderLook() override;

    const std::string& Folder() const { return folder_; }

  signals:
    void finished(bool holdsAudio);

  private:
    Q_INVOKABLE void Deliver(bool holdsAudio) { emit finished(holdsAudio); }

    std::string folder_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace zarnu
