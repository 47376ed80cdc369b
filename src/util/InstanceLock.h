#pragma once

#include "util/UniqueFd.h"

#include <string>

namespace zarnu {

// An exclusive lock on a lock file (flock), held from Acquire to the end of
// the object's life and let go by the system when the process ends, however
// it ends. One process at a time may write the files of a folder this way.
class InstanceLock {
  public:
    enum class Result {
        Acquired,
        Busy,        // another process holds it
        Unavailable, // the lock file cannot be opened or created (a read-only folder)
    };

    // Takes the lock without waiting. The lock file is created when missing
    // (and never written or removed); a Busy attempt changes nothing.
    Result Acquire(const std::string& lockFile);
    bool Held() const { return fd_.IsOpen(); }

  private:
    UniqueFd fd_;
};

} // namespace zarnu
