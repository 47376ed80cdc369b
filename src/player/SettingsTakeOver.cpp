#include "player/SettingsTakeOver.h"

#include "common/Globals.h"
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
ReleasedFolders ReleasedBy(const SettingsEdits& edits) {
    ReleasedFolders released;
    for (const std::string& folder : IncludeDirs)
        if (std::find(edits.includeDirs.begin(), edits.includeDirs.end(), folder) ==
            edits.includeDirs.end())
            released.includes.push_back(folder);
    for (const std::string& folder : edits.excludeDirs)
        if (std::none_of(ExcludeDirs.begin(), ExcludeDirs.end(),
                         [&](const std::string& old) { return SameIgnoringCase(old, folder); }))
            released.exclusions.push_back(folder);
    return released;
}

} // namespace

std::int32_t ParseSoundRate(std::string_view text) noexcept {
    const std::int32_t rate = WholeNumberOrZero(text);
    return rate < MinSoundRate || rate > MaxSoundRate ? FallbackSoundRate : rate;
}

TakeOverResult TakeOverSettings(const SettingsEdits& edits, ISettingsHost& host,
                                const std::string& configFile) {
    host.FinishTitleReads();
    TakeOverResult result;
    bool rebuildNeeded = edits.rebuildNeeded;
    const ReleasedFolders released = ReleasedBy(edits);

    IncludeDirs = edits.includeDirs;
    ExcludeDirs = edits.excludeDirs;
    if (edits.titleTemplate != TitleTemplate) {
        TitleTemplate = edits.titleTemplate;
        rebuildNeeded = true;
    }
    MaxVotings = edits.maxVotings;
    Fadeout = edits.fadeout;
    Crossfade = std::clamp(edits.crossfade, 0, MaxCrossfade);
    if (edits.normalize != Normalize) {
        Normalize = edits.normalize;
        host.ApplyLevelling();
    }
    // A code made while the votes are off changes nothing that runs.
    const bool guestsChanged = edits.guestVoting != GuestVoting || edits.guestPort != GuestPort ||
                               edits.guestQuorum != GuestQuorum || edits.guestHost != GuestHost ||
                               edits.guestWishes != GuestWishesOn ||
                               (edits.guestVoting && edits.guestToken != GuestToken);
    GuestVoting = edits.guestVoting;
    GuestPort = edits.guestPort;
    GuestQuorum = edits.guestQuorum;
    GuestWishesOn = edits.guestWishes;
    GuestHost = edits.guestHost;
    GuestToken = edits.guestToken;

    if (rebuildNeeded) {
        // The rebuild leaves no current title; PlayNext starts a new one
        // unless the new library is empty.
        host.RebuildLibrary(released);
        host.PlayNext();
        result.rebuilt = true;
    }

    if (edits.soundChanged) {
        if (CurStream != 0) {
            FSOUND_Stream_Close(CurStream);
            CurStream = 0;
        }
        SoundDevice = edits.soundDevice;
        SoundRate = ParseSoundRate(edits.rateText);
        SoundOutput = edits.outputCode;
        SnapHost = edits.snapHost.empty() ? DefaultSnapHost : edits.snapHost;
        SnapPort = edits.snapPort;
    }
    // The rooms' list reads it when the dialog opens; the sound needs no restart.
    SnapControlPort = edits.snapControlPort;

    try {
        SaveSettings(configFile);
    } catch (const std::exception& error) {
        // Reported by the caller; the sound must still come back below.
        result.saveError = error.what();
    }

    if (edits.soundChanged) {
        // The title drawn after a rebuild may still be reading.
        host.FinishTitleReads();
        FSOUND_Close();
        host.InitSound();
        if (CurItem != nullptr) {
            host.PlayTitle(CurItem->Index);
        }
        result.soundRestarted = true;
    }
    if (guestsChanged)
        host.GuestSettingsChanged();
    host.SettingsTakenOver();
    return result;
}

} // namespace zarnu
