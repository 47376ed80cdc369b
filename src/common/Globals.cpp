#include "common/Globals.h"

#include "common/LoadSave.h"
#include "library/DisplayOrder.h"

namespace zarnu {

std::unique_ptr<TPlaylist> MainPlaylist;
std::vector<std::string> IncludeDirs;
std::vector<std::string> ExcludeDirs;

std::uint8_t SortOrder = 0;
std::string TitleTemplate;
std::int32_t MaxVotings = 0;
std::uint8_t Fadeout = 0;
std::string SoundDevice;
std::int32_t SoundRate = 0;
std::int32_t SoundOutput = 0;
bool GuestVoting = false;
std::int32_t GuestPort = DefaultGuestPort;
std::int32_t GuestQuorum = DefaultGuestQuorum;
bool GuestWishesOn = true;
std::string GuestToken;
std::string GuestHost;
std::int32_t Volume = 100;
bool Normalize = true;
std::int32_t Crossfade = 0;
std::string SnapHost = DefaultSnapHost;
std::int32_t SnapPort = DefaultSnapPort;
std::int32_t SnapControlPort = DefaultSnapControlPort;

std::optional<LibraryBuild> MainPlaylistBuild;

std::vector<std::int32_t> ViewOrder;

std::uint32_t CurStream = 0;
std::int32_t CurChannel = 0;
std::int32_t CurLength = 0;
TPlaylistItem* CurItem = nullptr;
std::int32_t VoteCount = 0;
bool Paused = false;
std::int32_t PausePos = 0;

void InitGlobals() {
    // CurItem points into the library, so it goes before the library does.
    CurItem = nullptr;
    MainPlaylist.reset();
    MainPlaylistBuild.reset();
    IncludeDirs.clear();
    ExcludeDirs.clear();
    CurStream = 0;
    CurChannel = 0;
    CurLength = 0;
    VoteCount = 0;
    Paused = false;
    PausePos = 0;
}

void SetSortOrder(std::uint8_t order) {
    SortOrder = order;
    if (MainPlaylist)
        ViewOrder = BuildDisplayOrder(*MainPlaylist, order);
    else
        ViewOrder.clear();
}

} // namespace zarnu
