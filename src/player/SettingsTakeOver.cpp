#include "player/SettingsTakeOver.h"

#include "common/JukeboxState.h"
#include "sound/Sound.h"
#include "update/FolderMatch.h"

#include <algorithm>

#include <charconv>
#include <exception>

namespace zarnu {

namespace {

constexpr std::int32_t MinSoundRate = 8000;
constexpr std::int32_t MaxSoundRate = 65536;
constexpr std::int32_t FallbackSoundRate = 44100;

std::string_view TrimBlanks(std::string_view text) noexcept {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The whole text as a decimal number with an optional sign; 0 otherwise.
std::int32_t WholeNumberOrZero(std::string_view text) noexcept {
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return 0;
        }
    }
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || ptr != end) {
        return 0;
    }
    return value;
}

// What the user gave up: include folders no longer listed, exclusions new to
// the list (letter case as the walk compares them).
ReleasedFolders ReleasedBy(const JukeboxSettings& state, const SettingsEdits& edits) {
    ReleasedFolders released;
    for (const std::string& folder : state.IncludeDirs)
        if (std::find(edits.includeDirs.begin(), edits.includeDirs.end(), folder) ==
            edits.includeDirs.end())
            released.includes.push_back(folder);
    for (const std::string& folder : edits.excludeDirs)
        if (std::none_of(state.ExcludeDirs.begin(), state.ExcludeDirs.end(),
                         [&](const std::string& old) { return SameIgnoringCase(old, folder); }))
            released.exclusions.push_back(folder);
    return released;
}

} // namespace

std::int32_t ParseSoundRate(std::string_view text) noexcept {
    const std::int32_t rate = WholeNumberOrZero(text);
    return rate < MinSoundRate || rate > MaxSoundRate ? FallbackSoundRate : rate;
}

TakeOverResult TakeOverSettings(JukeboxState& state, const SettingsEdits& edits,
                                ISettingsHost& host, const std::string& configFile) {
    host.FinishTitleReads();
    TakeOverResult result;
    bool rebuildNeeded = edits.rebuildNeeded;
    const ReleasedFolders released = ReleasedBy(state, edits);

    state.IncludeDirs = edits.includeDirs;
    state.ExcludeDirs = edits.excludeDirs;
    if (edits.titleTemplate != state.TitleTemplate) {
        state.TitleTemplate = edits.titleTemplate;
        rebuildNeeded = true;
    }
    state.MaxVotings = edits.maxVotings;
    state.Fadeout = edits.fadeout;
    state.Crossfade = std::clamp(edits.crossfade, 0, MaxCrossfade);
    if (edits.normalize != state.Normalize) {
        state.Normalize = edits.normalize;
        host.ApplyLevelling();
    }
    // A code made while the votes are off changes nothing that runs.
    const bool guestsChanged =
        edits.guestVoting != state.GuestVoting || edits.guestPort != state.GuestPort ||
        edits.guestQuorum != state.GuestQuorum || edits.guestHost != state.GuestHost ||
        edits.guestWishes != state.GuestWishesOn ||
        (edits.guestVoting && edits.guestToken != state.GuestToken);
    state.GuestVoting = edits.guestVoting;
    state.GuestPort = edits.guestPort;
    state.GuestQuorum = edits.guestQuorum;
    state.GuestWishesOn = edits.guestWishes;
    state.GuestHost = edits.guestHost;
    state.GuestToken = edits.guestToken;

    if (rebuildNeeded) {
        // The rebuild leaves no current title; PlayNext starts a new one
        // unless the new library is empty.
        host.RebuildLibrary(released);
        host.PlayNext();
        result.rebuilt = true;
    }

    if (edits.soundChanged) {
        if (state.CurStream != 0) {
            FSOUND_Stream_Close(state.CurStream);
            state.CurStream = 0;
        }
        state.SoundDevice = edits.soundDevice;
        state.SoundRate = ParseSoundRate(edits.rateText);
        state.SoundOutput = edits.outputCode;
        state.SnapHost = edits.snapHost.empty() ? DefaultSnapHost : edits.snapHost;
        state.SnapPort = edits.snapPort;
    }
    // The rooms' list reads it when the dialog opens; the sound needs no restart.
    state.SnapControlPort = edits.snapControlPort;

    try {
        SaveSettings(state, configFile);
    } catch (const std::exception& error) {
        // Reported by the caller; the sound must still come back below.
        result.saveError = error.what();
    }

    if (edits.soundChanged) {
        // The title drawn after a rebuild may still be reading.
        host.FinishTitleReads();
        FSOUND_Close();
        host.InitSound();
        if (state.CurItem != nullptr) {
            host.PlayTitle(state.CurItem->Index);
        }
        result.soundRestarted = true;
    }
    if (guestsChanged)
        host.GuestSettingsChanged();
    host.SettingsTakenOver();
    return result;
}

} // namespace zarnu
