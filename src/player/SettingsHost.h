#pragma once

#include "update/ReleasedFolders.h"

#include <cstdint>
#include <string>

namespace zarnu {

// What the settings dialog asks of the main window when "O&K" takes edits over.
class ISettingsHost {
  public:
    virtual ~ISettingsHost() = default;
    // UpdatePlaylist behind the progress window; the titles below the released
    // folders may go.
    virtual void RebuildLibrary(const ReleasedFolders& released) = 0;
    virtual void PlayNext() = 0;  // draw and start a new title
    virtual void InitSound() = 0; // start the sound library from the settings
    virtual void PlayTitle(std::int32_t index) = 0;
    // Waits for the titles' files being read, which read the settings, and
    // applies what they found (a window that reads none ignores it).
    virtual void FinishTitleReads() {}
    // The edits are taken over: work held back for them may go on.
    virtual void SettingsTakenOver() {}
    // The guests' server follows its settings (a window without one ignores it).
    virtual void GuestSettingsChanged() {}
    // Normalize changed: the current title follows at once.
    virtual void ApplyLevelling() {}
    // Why the guests' server does not run although it should; empty otherwise.
    virtual std::string GuestServerError() const { return {}; }
};

} // namespace zarnu
