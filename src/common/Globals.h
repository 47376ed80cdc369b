#pragma once

#include "library/Playlist.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zarnu {

// Program-wide state of the jukebox, used on the GUI thread only.
extern std::unique_ptr<TPlaylist> MainPlaylist;
extern std::vector<std::string> IncludeDirs;
extern std::vector<std::string> ExcludeDirs;

// Settings (loaded by LoadSettings, written by SaveSettings).
extern std::uint8_t SortOrder; // 0 by title, otherwise by rating
extern std::string TitleTemplate;
extern std::int32_t MaxVotings;
extern std::uint8_t Fadeout; // 0 none, 1 sound, 2 sound and window
extern std::string SoundDevice;
extern std::int32_t SoundRate;
extern std::int32_t SoundOutput; // -1 automatic
// The guests' votes from their phones.
extern bool GuestVoting;
extern std::int32_t GuestPort;
extern std::int32_t GuestQuorum;
extern bool GuestWishesOn;     // the guests may wish titles
extern std::string GuestToken; // the access code; empty until first use
extern std::string GuestHost;  // the host in the guests' address; empty: automatic
// The sound over every title, 0 (silent) .. 100 (as levelled).
extern std::int32_t Volume;
// Each title plays at one loudness.
extern bool Normalize;
// Seconds by which the next title overlaps the current one's end, 0 .. 10 (0: none).
extern std::int32_t Crossfade;
inline constexpr std::int32_t MaxCrossfade = 10;
extern std::string SnapHost;         // the snapserver of the Snapcast output
extern std::int32_t SnapPort;        // its TCP stream source
extern std::int32_t SnapControlPort; // its JSON-RPC control port, for the rooms

// What the titles and lengths of a library were read with: the title template
// and the number of the readers' rules.
struct LibraryBuild {
    std::string titleTemplate;
    std::int32_t reader = 0;
    bool operator==(const LibraryBuild&) const = default;
};
// What MainPlaylist was read with; none when that is not known, which makes
// the next rebuild read every file. Loaded by LoadSettings for the library
// file, set by every rebuild.
extern std::optional<LibraryBuild> MainPlaylistBuild;

// Row r of the title list shows MainPlaylist item ViewOrder[r].
extern std::vector<std::int32_t> ViewOrder;

// Playback state of the current title.
extern std::uint32_t CurStream; // open stream, 0 = none
extern std::int32_t CurChannel; // channel it plays on, 0 = not playing
extern std::int32_t CurLength;  // milliseconds
extern TPlaylistItem* CurItem;  // points into MainPlaylist, or nullptr
extern std::int32_t VoteCount;
extern bool Paused;
extern std::int32_t PausePos;

// Sets the playback state to its start values and drops MainPlaylist (with
// what it was read with); settings and ViewOrder stay.
void InitGlobals();
// Stores the order and rebuilds ViewOrder for MainPlaylist (empty without one).
void SetSortOrder(std::uint8_t order);

} // namespace zarnu
