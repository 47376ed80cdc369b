#pragma once

#include <cstdint>
#include <string>

namespace zarnu {

// What the rebuild tells the window: the progress window advances once per
// accepted file, and the title list gets its rows anew at the end.
class IRebuildObserver {
public:
    virtual ~IRebuildObserver() = default;
    virtual void Step() = 0;
    virtual void RowsReset(std::int32_t count) = 0;
};

// Rebuilds MainPlaylist from IncludeDirs less ExcludeDirs, keeping the records
// of known files; CurItem becomes none and ViewOrder is rebuilt.
void UpdatePlaylist(IRebuildObserver* observer);

} // namespace zarnu
