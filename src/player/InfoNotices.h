#pragma once

#include "player/PlayerView.h"
#include "update/UnreadableFolder.h"

#include <string>
#include <vector>

namespace zarnu {

// What the information panel says besides a title's information.

// No include folder is set: how music gets into the library.
InfoPanel WelcomePanel();
// The settings file could not be used (problem says why): the defaults hold.
InfoPanel UnusableSettingsPanel(const std::string& problem);
// Include folders that were missing at the last rebuild, and folders that
// could not be read then (with the reason); their titles are kept.
InfoPanel MissingFoldersPanel(const std::vector<std::string>& folders,
                              const std::vector<UnreadableFolder>& unreadable = {});
// Why a folder could not be read, in the window's words.
std::string FolderErrorReason(int error);
// The library file is there but cannot be read (problem says why): it is not written.
InfoPanel UnreadableLibraryPanel(const std::string& problem);
// The folder's instance lock is not held (problem says why): nothing is
// written until it is.
InfoPanel UnlockedLibraryPanel(const std::string& problem);
// The library file was cut short, and its safety copy was loaded.
InfoPanel RestoredLibraryPanel(const std::string& fileName, const std::string& copy);
// The Snapcast output's server (host:port) does not take the stream; `local`:
// the local output plays meanwhile.
InfoPanel SnapcastAwayPanel(const std::string& server, bool local);
// The status line meanwhile.
std::string SnapcastAwayStatus(bool local);

// The panel's lines in one, for standard error.
std::string PanelText(const InfoPanel& panel);

// A title that could not be started, with the sound layer's reason: its
// error code (kSoundErrorNone: it opened but holds no audio to play) and the
// words of the library that found it (FSOUND_GetErrorReason), if any.
InfoPanel UnplayablePanel(const std::string& fileName, int soundError,
                          const std::string& soundReason);

} // namespace zarnu
