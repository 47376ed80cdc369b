#pragma once

#include "fixtures/Fixtures.h"

#include <filesystem>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace zarnu::test {

// A temporary folder that the unprivileged child of RunUnprivileged can reach.
struct SharedTempDir : fixtures::TempDir {
    SharedTempDir() { std::filesystem::permissions(path(), std::filesystem::perms::all); }
};

// Runs check as a user without privileges: as root, permission bits do not
// stop anything, so a forked child drops to "nobody" first.
inline bool RunUnprivileged(const std::function<bool()>& check) {
    if (::geteuid() != 0)
        return check();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace zarnu::test
