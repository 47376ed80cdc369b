#pragma once

#include "util/UniqueFd.h"

#include <string>
#include <system_error>

namespace zarnu {

// An exclusive lock on a lock file (flock), held from Acquire to the end of
// the object's life and let go by the system when the process ends, however
// it ends. One process at a time may write the files of a folder this way.
class InstanceLock {
  public:
    enum class Result {
        Acquired,
        Busy,        // another process holds it
        Unavailable, // the lock file cannot be opened, or flock refuses it (ENOLCK, EOPNOTSUPP)
    };

    // Takes the lock without waiting. The lock file is created when missing
    // (and never written or removed); a Busy attempt changes nothing. Where
    // the lock file is missing and cannot be created (a folder that may not
    // be written), standIn is locked instead when it exists: in such a folder
    // no file is ever replaced, so every writer meets the same inode there.
    Result Acquire(const std::string& lockFile, const std::string& standIn = {});
    bool Held() const { return fd_.IsOpen(); }
    // Why the last Acquire did not take the lock (EWOULDBLOCK for Busy), or no error.
    std::error_code Failure() const { return failure_; }

  private:
    UniqueFd fd_;
    std::error_code failure_;
};

} // namespace zarnu
