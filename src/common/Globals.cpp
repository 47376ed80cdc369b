/*
 * Holds the one JukeboxState of the program and binds a namespace-level reference to each of its
 * members, so that code using the plain names and code given the state by reference work on the
 * same data. The references are bound while this file's statics are initialised, in the order
 * written here. InitGlobals and SetSortOrder without a state pass ProgramState() on to the
 * versions that take one.
 */
#include "common/Globals.h"

namespace zarnu {

// The state is built by the first call, so binding the first reference below already finds it
// complete, whatever order the files' statics are initialised in.
JukeboxState& ProgramState() {
    static JukeboxState state;
    return state;
}

// The reference is to the unique_ptr itself, not to the library it holds, so it stays valid when a
// rebuild puts another library in.
decltype(JukeboxState::MainPlaylist)& MainPlaylist = ProgramState().MainPlaylist;
decltype(JukeboxState::IncludeDirs)& IncludeDirs = ProgramState().IncludeDirs;
decltype(JukeboxState::ExcludeDirs)& ExcludeDirs = ProgramState().ExcludeDirs;
decltype(JukeboxState::SortOrder)& SortOrder = ProgramState().SortOrder;
decltype(JukeboxState::TitleTemplate)& TitleTemplate = ProgramState().TitleTemplate;
decltype(JukeboxState::MaxVotings)& MaxVotings = ProgramState().MaxVotings;
decltype(JukeboxState::Fadeout)& Fadeout = ProgramState().Fadeout;
decltype(JukeboxState::SoundDevice)& SoundDevice = ProgramState().SoundDevice;
decltype(JukeboxState::SoundRate)& SoundRate = ProgramState().SoundRate;
decltype(JukeboxState::SoundOutput)& SoundOutput = ProgramState().SoundOutput;
decltype(JukeboxState::GuestVoting)& GuestVoting = ProgramState().GuestVoting;
decltype(JukeboxState::GuestPort)& GuestPort = ProgramState().GuestPort;
decltype(JukeboxState::GuestQuorum)& GuestQuorum = ProgramState().GuestQuorum;
decltype(JukeboxState::GuestWishesOn)& GuestWishesOn = ProgramState().GuestWishesOn;
decltype(JukeboxState::GuestToken)& GuestToken = ProgramState().GuestToken;
decltype(JukeboxState::GuestHost)& GuestHost = ProgramState().GuestHost;
decltype(JukeboxState::Volume)& Volume = ProgramState().Volume;
decltype(JukeboxState::Normalize)& Normalize = ProgramState().Normalize;
decltype(JukeboxState::Crossfade)& Crossfade = ProgramState().Crossfade;
decltype(JukeboxState::SnapHost)& SnapHost = ProgramState().SnapHost;
decltype(JukeboxState::SnapPort)& SnapPort = ProgramState().SnapPort;
decltype(JukeboxState::SnapControlPort)& SnapControlPort = ProgramState().SnapControlPort;
decltype(JukeboxState::MainPlaylistBuild)& MainPlaylistBuild = ProgramState().MainPlaylistBuild;
decltype(JukeboxState::ViewOrder)& ViewOrder = ProgramState().ViewOrder;
decltype(JukeboxState::CurStream)& CurStream = ProgramState().CurStream;
decltype(JukeboxState::CurChannel)& CurChannel = ProgramState().CurChannel;
decltype(JukeboxState::CurLength)& CurLength = ProgramState().CurLength;
decltype(JukeboxState::CurItem)& CurItem = ProgramState().CurItem;
decltype(JukeboxState::VoteCount)& VoteCount = ProgramState().VoteCount;
decltype(JukeboxState::Paused)& Paused = ProgramState().Paused;
decltype(JukeboxState::PausePos)& PausePos = ProgramState().PausePos;

// The argument selects the overload for a JukeboxState, so this does not call itself. That
// overload changes the members in place, which keeps the references above bound.
void InitGlobals() {
    InitGlobals(ProgramState());
}

void SetSortOrder(std::uint8_t order) {
    SetSortOrder(ProgramState(), order);
}

} // namespace zarnu
