#pragma once

#include "common/LoadSave.h"
#include "library/Playlist.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zarnu {

inline constexpr std::int32_t MaxCrossfade = 10;

// What the settings file holds (LoadSettings reads it, SaveSettings writes it).
struct JukeboxSettings {
    std::vector<std::string> IncludeDirs;
    std::vector<std::string> ExcludeDirs;
    std::uint8_t SortOrder = 0; // 0 by title, otherwise by rating
    std::string TitleTemplate;
    std::int32_t MaxVotings = 0;
    std::uint8_t Fadeout = 0; // 0 none, 1 sound, 2 sound and window
    std::string SoundDevice;
    std::int32_t SoundRate = 0;
    std::int32_t SoundOutput = 0; // -1 automatic
    // The guests' votes from their phones.
    bool GuestVoting = false;
    std::int32_t GuestPort = DefaultGuestPort;
    std::int32_t GuestQuorum = DefaultGuestQuorum;
    bool GuestWishesOn = true; // the guests may wish titles
    std::string GuestToken;    // the access code; empty until first use
    std::string GuestHost;     // the host in the guests' address; empty: automatic
    // The sound over every title, 0 (silent) .. 100 (as levelled).
    std::int32_t Volume = 100;
    // Each title plays at one loudness.
    bool Normalize = true;
    // Seconds by which the next title overlaps the current one's end, 0 .. MaxCrossfade (0: none).
    std::int32_t Crossfade = 0;
    std::string SnapHost = DefaultSnapHost;  // the snapserver of the Snapcast output
    std::int32_t SnapPort = DefaultSnapPort; // its TCP stream source
    std::int32_t SnapControlPort =
        DefaultSnapControlPort; // its JSON-RPC control port, for the rooms
};

// The playback state of the current title.
struct JukeboxPlayback {
    std::uint32_t CurStream = 0;      // open stream, 0 = none
    std::int32_t CurChannel = 0;      // channel it plays on, 0 = not playing
    std::int32_t CurLength = 0;       // milliseconds
    TPlaylistItem* CurItem = nullptr; // points into MainPlaylist, or nullptr
    std::int32_t VoteCount = 0;
    bool Paused = false;
    std::int32_t PausePos = 0;
};

// What the titles and lengths of a library were read with: the title template
// and the number of the readers' rules.
struct LibraryBuild {
    std::string titleTemplate;
    std::int32_t reader = 0;
    bool operator==(const LibraryBuild&) const = default;
};

// The state of one jukebox: its settings, its library and what plays. The
// program's main owns the one instance and hands it by reference to the
// player, the rebuild, the windows and the services; each test owns its own.
// Used on the GUI thread only: threads get copies of what they read.
struct JukeboxState : JukeboxSettings, JukeboxPlayback {
    std::unique_ptr<TPlaylist> MainPlaylist;
    // What MainPlaylist was read with; none when that is not known, which
    // makes the next rebuild read every file. Loaded by LoadSettings for the
    // library file, set by every rebuild.
    std::optional<LibraryBuild> MainPlaylistBuild;
    // Row r of the title list shows MainPlaylist item ViewOrder[r].
    std::vector<std::int32_t> ViewOrder;
};

// Sets the playback state to its start values and drops MainPlaylist (with
// what it was read with) and the folder lists; the other settings and
// ViewOrder stay.
void InitGlobals(JukeboxState& state);
// Stores the order and rebuilds ViewOrder for MainPlaylist (empty without one).
void SetSortOrder(JukeboxState& state, std::uint8_t order);

} // namespace zarnu
