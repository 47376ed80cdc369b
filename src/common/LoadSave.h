#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace zarnu {

struct JukeboxSettings;
struct JukeboxState;

inline constexpr const char* ConfigFileName = "zarnu.ini";
inline constexpr const char* LibraryFileName = "zarnu.pl";
inline constexpr const char* LockFileName = "zarnu.lock";
inline constexpr std::int32_t DefaultGuestPort = 8765;
// The snapserver's TCP stream source the Snapcast output sends to.
inline constexpr const char* DefaultSnapHost = "localhost";
inline constexpr std::int32_t DefaultSnapPort = 4953;
inline constexpr std::int32_t DefaultSnapControlPort = 1705;
inline constexpr std::int32_t DefaultGuestQuorum = 2;

// The title template used when the configuration names none.
inline constexpr const char* DefaultTitleTemplate = "$artist \u2013 $title $comment";

// The configuration file: sections of key=value lines, section and key names
// matched ignoring the case of A-Z. It is read as UTF-16 after a byte order
// mark, else as UTF-8, or as code page 1252 when its content is not valid
// UTF-8 (a file written on Windows); lines may end in LF, CR LF or CR.
// SaveSettings writes it whole, with LF line ends, in UTF-16 with its mark
// when it was UTF-16 and in UTF-8 otherwise (keeping a UTF-8 mark). Unknown
// sections and keys survive that save; comments, empty lines and lines
// without "=" do not. SaveLibraryBuild and SaveGuestToken change only their
// keys' lines, in the file's own encoding and line ends. A line break inside
// a value is written as a blank, so a value can never add lines of its own.

// A settings file larger than this is no settings file; it is not read.
inline constexpr std::size_t kMaxSettingsFileSize = 1 << 20;

// Reads the settings, the folder lists and MainPlaylistBuild (section
// "Library", keys Template and Reader; none unless both are there); a missing
// file gives the defaults. A file that cannot be read, is no regular file (a
// FIFO, a device) or is larger than kMaxSettingsFileSize is not used: the
// defaults hold, and the result says why in the window's words.
std::optional<std::string> LoadSettings(JukeboxState& state,
                                        const std::string& fileName = ConfigFileName);
// Writes them atomically, keeping unknown sections and keys and the section
// "Library" as the file has it; a file that LoadSettings would not use is
// replaced by the settings alone. Throws FileError naming the file and the
// reason when it cannot be written.
void SaveSettings(const JukeboxSettings& settings, const std::string& fileName = ConfigFileName);

// Writes GuestToken alone (a new access code must outlive the session at once,
// while the other settings wait for the settings dialog), in place as
// SaveLibraryBuild does. Throws as SaveSettings.
void SaveGuestToken(const JukeboxSettings& settings, const std::string& fileName = ConfigFileName);
// Writes Volume alone, in place as SaveGuestToken does: the keys and the
// desktop change it without the settings dialog.
void SaveVolume(const JukeboxSettings& settings, const std::string& fileName = ConfigFileName);

// Records in the section "Library" what the library file was read with, once
// that file is written: a library file is never newer than its record says,
// so a failure in between only costs a full read. Changes only the lines of
// the two keys (or adds them), every other byte kept. Leaves the file
// untouched when it holds these values already, is one LoadSettings would
// not use, or cannot be changed so safely (bytes that do not decode to
// themselves again, a result that would read differently elsewhere); may be
// called from any thread (SaveSettings waits for it). Throws
// std::runtime_error as SaveSettings does.
void SaveLibraryBuild(const std::string& fileName, const std::string& titleTemplate,
                      std::int32_t reader);
// The settings file beside a library file: in the same folder.
std::string ConfigFileBeside(const std::string& libraryFileName);
// The lock file beside a library file: whoever holds its lock alone writes
// the library file (the jukebox for its whole life, zarnu-tool while it writes).
std::string LockFileBeside(const std::string& libraryFileName);

// Why a file that exists is not used (it cannot be opened for reading, is no
// regular file, is too large), in the window's words: "NAME ist ...".
std::string UnusableFileText(const std::string& fileName, const std::error_code& error);

// The reading step of LoadSettings on a file's content, in any of the
// encodings above. Sets the settings, both lists
// and MainPlaylistBuild.
void LoadSettingsFromText(JukeboxState& state, std::string_view content);
// The content SaveSettings writes over a file that holds content now.
std::string SettingsFileText(const JukeboxSettings& settings, std::string_view content);

} // namespace zarnu
