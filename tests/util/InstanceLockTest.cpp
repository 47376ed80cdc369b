// The instance lock: taken once, refused while held elsewhere, and where its
// file cannot be created, taken on the stand-in.
#include "util/InstanceLock.h"

#include "fixtures/Fixtures.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace zarnu {
namespace {

using fixtures::TempDir;
using fixtures::WriteBytes;
using Result = InstanceLock::Result;

TEST(InstanceLock, OneHolderAtATimeAndTheHolderKeepsIt) {
    TempDir dir;
    // Both objects live in one process, so they must exclude each other even there. POSIX record
    // locks, which belong to the process, would let the second one in.
    InstanceLock first, second;
    EXPECT_EQ(first.Acquire(dir.file("zarnu.lock")), Result::Acquired);
    EXPECT_EQ(first.Acquire(dir.file("zarnu.lock")), Result::Acquired) << "held already";
    EXPECT_EQ(second.Acquire(dir.file("zarnu.lock")), Result::Busy);
    EXPECT_EQ(second.Failure(), std::errc::operation_would_block);
    // Replacing the holder by an empty lock releases the file. The next success must also clear
    // the failure that second kept from being refused.
    first = InstanceLock();
    EXPECT_EQ(second.Acquire(dir.file("zarnu.lock")), Result::Acquired);
    EXPECT_FALSE(second.Failure());
}

TEST(InstanceLock, AFolderThatMayNotBeWrittenLocksTheStandInButNeverPastALockFile) {
    // Root passes over permission bits, and the refusals below would not happen.
    ZARNU_RUN_UNPRIVILEGED();
    TempDir dir;
    WriteBytes(dir.file("zarnu.pl"), "");
    std::filesystem::create_directory(dir.file("other"));
    WriteBytes(dir.file("other/zarnu.pl"), "");
    WriteBytes(dir.file("other/zarnu.lock"), "");
    ::chmod(dir.file("other/zarnu.lock").c_str(), 0000); // another user's
    ::chmod(dir.path().c_str(), 0555);
    {
        InstanceLock first, second, none;
        // The folder is read-only, so zarnu.lock cannot be created and the lock goes to zarnu.pl.
        // The second object meets the first there and is busy.
        EXPECT_EQ(first.Acquire(dir.file("zarnu.lock"), dir.file("zarnu.pl")), Result::Acquired);
        EXPECT_EQ(second.Acquire(dir.file("zarnu.lock"), dir.file("zarnu.pl")), Result::Busy);
        EXPECT_EQ(none.Acquire(dir.file("zarnu.lock")), Result::Unavailable);
        EXPECT_EQ(none.Failure(), std::errc::permission_denied);
        EXPECT_EQ(none.Acquire(dir.file("zarnu.lock"), dir.file("absent.pl")), Result::Unavailable);
    }
    InstanceLock blocked;
    // Here the lock file exists but cannot be opened. Its neighbour zarnu.pl could be locked, yet
    // that would miss a holder of the real lock file, so the answer is Unavailable.
    EXPECT_EQ(blocked.Acquire(dir.file("other/zarnu.lock"), dir.file("other/zarnu.pl")),
              Result::Unavailable);
    EXPECT_EQ(blocked.Failure(), std::errc::permission_denied);
    EXPECT_FALSE(blocked.Held());
    ::chmod(dir.path().c_str(), 0755);
}

} // namespace
} // namespace zarnu
