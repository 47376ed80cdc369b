#pragma once

#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "player/SettingsHost.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarnu {

// What the settings dialog holds when "O&K" is pressed: its working copies
// and the two flags gathered while it was open.
struct SettingsEdits {
    std::vector<std::string> includeDirs;
    std::vector<std::string> excludeDirs;
    std::string titleTemplate;
    std::int32_t maxVotings = 1;
    std::uint8_t fadeout = 0;
    bool normalize = true;
    std::int32_t crossfade = 0;             // seconds
    std::string soundDevice;                // text of the selected device, empty when none
    std::string rateText;                   // the rate as typed or chosen
    int outputCode = -1;                    // SoundOutput code of the selected output system
    std::string snapHost = DefaultSnapHost; // the Snapcast output's server
    std::int32_t snapPort = DefaultSnapPort;
    std::int32_t snapControlPort = DefaultSnapControlPort;
    bool rebuildNeeded = false; // a folder was added or removed
    bool soundChanged = false;  // a sound control was changed by the user
    // The page "Gäste".
    bool guestVoting = false;
    std::int32_t guestPort = DefaultGuestPort;
    std::int32_t guestQuorum = DefaultGuestQuorum;
    bool guestWishes = true;
    std::string guestHost;
    std::string guestToken; // renewed by its button, else the one in use
};

struct TakeOverResult {
    bool rebuilt = false;
    bool soundRestarted = false;
    // Set when the configuration file could not be written: names the file
    // and the reason. The new settings then hold in memory only.
    std::optional<std::string> saveError;
};

// Mixing rate from the rate text: a whole number from 8000 to 65536, anything
// else (including a text that is no number) gives 44100.
std::int32_t ParseSoundRate(std::string_view text) noexcept;

// Takes the edits over into the settings: folder lists, template, vote limit
// and fade-out; rebuilds the library and draws a new title when the folders or
// the template changed; writes the configuration file; restarts the sound
// library and the current title when a sound setting changed; tells the host
// when a guest setting changed. A failed write does not stop the sound
// restart, so the music goes on.
TakeOverResult TakeOverSettings(JukeboxState& state, const SettingsEdits& edits,
                                ISettingsHost& host,
                                const std::string& configFile = ConfigFileName);

} // namespace zarnu
