/*
 * Gives the members of the program's single JukeboxState plain names, so code can use them without
 * being handed the state. A write through a name is a write to ProgramState(), and the state's
 * rule holds here too: GUI thread only.
 */
#pragma once

#include "common/JukeboxState.h"

namespace zarnu {

// The one state of the program while its parts still reach it by these names.
JukeboxState& ProgramState();

// decltype takes the type from the member's declaration, so a changed member type needs no change
// here. The references are bound during static initialisation of Globals.cpp; an initialiser in
// another file that may run earlier has to go through ProgramState() instead.
extern decltype(JukeboxState::MainPlaylist)& MainPlaylist;
extern decltype(JukeboxState::IncludeDirs)& IncludeDirs;
extern decltype(JukeboxState::ExcludeDirs)& ExcludeDirs;
extern decltype(JukeboxState::SortOrder)& SortOrder;
extern decltype(JukeboxState::TitleTemplate)& TitleTemplate;
extern decltype(JukeboxState::MaxVotings)& MaxVotings;
extern decltype(JukeboxState::Fadeout)& Fadeout;
extern decltype(JukeboxState::SoundDevice)& SoundDevice;
extern decltype(JukeboxState::SoundRate)& SoundRate;
extern decltype(JukeboxState::SoundOutput)& SoundOutput;
extern decltype(JukeboxState::GuestVoting)& GuestVoting;
extern decltype(JukeboxState::GuestPort)& GuestPort;
extern decltype(JukeboxState::GuestQuorum)& GuestQuorum;
extern decltype(JukeboxState::GuestWishesOn)& GuestWishesOn;
extern decltype(JukeboxState::GuestToken)& GuestToken;
extern decltype(JukeboxState::GuestHost)& GuestHost;
extern decltype(JukeboxState::Volume)& Volume;
extern decltype(JukeboxState::Normalize)& Normalize;
extern decltype(JukeboxState::Crossfade)& Crossfade;
extern decltype(JukeboxState::SnapHost)& SnapHost;
extern decltype(JukeboxState::SnapPort)& SnapPort;
extern decltype(JukeboxState::SnapControlPort)& SnapControlPort;
extern decltype(JukeboxState::MainPlaylistBuild)& MainPlaylistBuild;
extern decltype(JukeboxState::ViewOrder)& ViewOrder;
extern decltype(JukeboxState::CurStream)& CurStream;
extern decltype(JukeboxState::CurChannel)& CurChannel;
extern decltype(JukeboxState::CurLength)& CurLength;
extern decltype(JukeboxState::CurItem)& CurItem;
extern decltype(JukeboxState::VoteCount)& VoteCount;
extern decltype(JukeboxState::Paused)& Paused;
extern decltype(JukeboxState::PausePos)& PausePos;

// ViewOrder keeps its old rows while MainPlaylist becomes null, so the rows must not be used as
// indexes until SetSortOrder has run again.
void InitGlobals();
// Use this rather than assigning SortOrder, which would leave ViewOrder in the previous order.
void SetSortOrder(std::uint8_t order);

} // namespace zarnu
