/*
 * Tests opening, reading and replacing files by path, and the handle that owns a descriptor. The
 * FileTest cases share a scratch folder with a regular file, a FIFO and a link to that FIFO.
 * Checks that might block run in a forked child, whose exit code carries the verdict back to the
 * test. The descriptor test needs no files and works on the two ends of a pipe.
 */
#include "util/File.h"

#include "fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zarnu {
namespace {

using fixtures::ReadBytes;
using fixtures::TempDir;
using fixtures::WriteBytes;

// Runs check in a child that a watchdog ends, so a call that blocks fails
// the test instead of hanging it.
bool ReturnsTrueWithoutBlocking(const std::function<bool()>& check) {
    const pid_t child = ::fork();
    // The child leaves through _exit, so it runs neither the rest of the test nor the fixture's
    // cleanup on its copy of the objects. An EXPECT inside check would be recorded in the child
    // only; that is why check answers with a bool.
    if (child == 0) {
        ::alarm(20);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by the alarm has not exited normally, so a blocked call gives false after 20
    // seconds.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class FileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(WriteBytes(regular_, "content"));
        // Nobody opens the FIFO's other end, so a plain blocking open for reading would wait
        // forever.
        ASSERT_EQ(::mkfifo(fifo_.c_str(), 0644), 0);
        std::filesystem::create_symlink(fifo_, fifoLink_);
    }

    // Must stay the first member: members are initialised in the order of their declaration, and
    // the paths below are built from it.
    TempDir dir_;
    const std::string regular_ = dir_.file("regular.mp3");
    const std::string fifo_ = dir_.file("fifo.mp3");
    const std::string fifoLink_ = dir_.file("link.mp3");
};

TEST_F(FileTest, OnlyRegularFilesOpenAndNothingWaitsForAWriter) {
    struct Case {
        std::string path;
        FileAccess access;
        std::error_code expected;
    };
    const Case cases[] = {
        {regular_, FileAccess::ReadOnly, {}},
        {regular_, FileAccess::ReadWrite, {}},
        {fifo_, FileAccess::ReadOnly, FileErrc::NotRegularFile},
        {fifo_, FileAccess::ReadWrite, FileErrc::NotRegularFile},
        {fifoLink_, FileAccess::ReadOnly, FileErrc::NotRegularFile},
        {"/dev/null", FileAccess::ReadOnly, FileErrc::NotRegularFile},
        {dir_.path(), FileAccess::ReadOnly, std::make_error_code(std::errc::is_a_directory)},
        {dir_.file("missing"), FileAccess::ReadOnly,
         std::make_error_code(std::errc::no_such_file_or_directory)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_TRUE(ReturnsTrueWithoutBlocking([&] {
            // Starts with an error on purpose: for a regular file the expected code is empty, so a
            // successful open has to clear it.
            std::error_code error = std::make_error_code(std::errc::io_error);
            const UniqueFd fd = OpenRegularFile(c.path, c.access, error);
            // The descriptor must be open exactly when no error is expected; a refusal that still
            // hands out a descriptor fails the case.
            if (error != c.expected || fd.IsOpen() != !c.expected)
                return false;
            // An opened file reads as usual: the flag that kept the open from waiting is gone.
            return !fd.IsOpen() || (::fcntl(fd.Get(), F_GETFL) & O_NONBLOCK) == 0;
        }));
    }
}

// The limit is inclusive: "content" has 7 bytes, so 7 reads it and 6 is too large.
TEST_F(FileTest, ReadingNamesTheFileAndTheReason) {
    EXPECT_EQ(ReadWholeFile(regular_), "content");
    EXPECT_EQ(ReadWholeFile(regular_, 7), "content");
    struct Case {
        std::string path;
        std::size_t limit;
        std::string message;
    };
    const Case cases[] = {
        {regular_, 6, "cannot read " + regular_ + ": File too large"},
        // Its size says 0 bytes: the limit holds for what is read.
        {"/proc/self/status", 10, "cannot read /proc/self/status: File too large"},
        {fifo_, kNoSizeLimit, "cannot open " + fifo_ + ": not a regular file"},
        {dir_.path(), kNoSizeLimit, "cannot open " + dir_.path() + ": Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_TRUE(ReturnsTrueWithoutBlocking([&] {
            try {
                ReadWholeFile(c.path, c.limit);
            } catch (const FileError& error) {
                // The path must come back as it was passed in, and the message must match to the
                // letter, including the system's text for the error.
                return error.what() == c.message && error.Path() == c.path;
            }
            // Reached when nothing was thrown: every case in the table has to be refused.
            return false;
        }));
    }
}

// A refusal is an answer of the one variant and an exception of the other;
// neither leaves anything behind.
TEST_F(FileTest, ReplacingReportsOrThrowsARefusal) {
    const std::string missing = dir_.file("no-folder/zarnu.pl");
    EXPECT_EQ(TryReplaceFileContent(missing, "new"), std::errc::no_such_file_or_directory);
    EXPECT_EQ(TryReplaceFileContent(fifo_, "new"), std::errc::invalid_argument);
    try {
        ReplaceFileContentOrThrow(missing, "new");
        ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
        EXPECT_STREQ(error.what(),
                     ("cannot write " + missing + ": No such file or directory").c_str());
    }
    EXPECT_NO_THROW(ReplaceFileContentOrThrow(regular_, "new"));
    EXPECT_EQ(ReadBytes(regular_), "new");
    // The three entries are those made by SetUp. A temporary file left by a refused or a finished
    // replacement would make it four.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                            std::filesystem::directory_iterator()),
              3);
}

TEST(UniqueFd, ClosesWhatItOwnsAndOnlyThat) {
    // F_GETFD fails on a closed number. The answer holds only as long as nothing else opens a
    // descriptor in between, since the system hands out free numbers again.
    const auto isOpen = [](int fd) { return ::fcntl(fd, F_GETFD) != -1; };
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    {
        UniqueFd a(pipeFds[0]);
        UniqueFd b(pipeFds[1]);
        b = std::move(a); // closes the write end
        EXPECT_FALSE(isOpen(pipeFds[1]));
        EXPECT_TRUE(isOpen(pipeFds[0]));
        EXPECT_FALSE(a.IsOpen());
        // Release gives the number up without closing it, so the read end must outlive both
        // handles at the end of this block.
        const int released = b.Release();
        EXPECT_EQ(released, pipeFds[0]);
    }
    EXPECT_TRUE(isOpen(pipeFds[0]));
    UniqueFd c(pipeFds[0]);
    EXPECT_EQ(c.Close(), 0);
    EXPECT_FALSE(isOpen(pipeFds[0]));
    // The number is already closed here: Close returns the error number itself, not -1.
    EXPECT_EQ(UniqueFd(pipeFds[0]).Close(), EBADF);
}

} // namespace
} // namespace zarnu
