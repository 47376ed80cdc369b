/*
 * Lets a test running as root be repeated without root's rights and reports the outcome in the
 * parent. The parent forks, and the child drops its rights and executes the same program with a
 * filter for the one test. The new process finds a pipe's descriptor number in its environment,
 * writes one byte to it and carries on with the test body. The parent waits for that byte and then
 * for the exit status, and needs both to call the run passed.
 */
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace zarnu::test {
namespace {

constexpr const char* kStartedFd = "ZARNU_UNPRIVILEGED_STARTED_FD";
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
// Apart from the 0 and 1 that a gtest program normally exits with, so the parent can tell which
// step failed.
constexpr int kCannotDrop = 125;
constexpr int kCannotStart = 126;

std::string ThisProgram() {
    char path[PATH_MAX];
    // readlink adds no closing zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

std::string CurrentTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// Only calls that are safe between fork and exec in a process with threads.
[[noreturn]] void StartAsNobody(char* const* argv, char* const* envp) {
    // The order matters: after setuid the process may no longer change its groups.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0)
        ::_exit(kCannotDrop);
    ::execve(argv[0], argv, envp);
    ::_exit(kCannotStart);
}

// Tells the parent that the test has begun here, so that a filter matching no
// test cannot pass for a passed test.
bool ReportStartToParent() {
    const char* fd = std::getenv(kStartedFd);
    if (fd == nullptr)
        return false;
    const int out = std::atoi(fd);
    [[maybe_unused]] const ssize_t written = ::write(out, "1", 1);
    ::close(out);
    return true;
}

} // namespace

bool RanAsUnprivilegedUser() {
    if (ReportStartToParent() || ::geteuid() != 0)
        return false;

    int started[2];
    if (::pipe2(started, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot create a pipe";
        return true;
    }
    ::fcntl(started[1], F_SETFD, 0); // the child keeps the writing end across exec

    // Every string and array is built before the fork, since the child must not allocate: another
    // thread may have held the heap's lock.
    std::string program = ThisProgram();
    std::string filter = "--gtest_filter=" + CurrentTestName();
    std::vector<char*> argv = {program.data(), filter.data(), nullptr};
    std::string startedFd = std::string(kStartedFd) + "=" + std::to_string(started[1]);
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e)
        envp.push_back(*e);
    envp.push_back(startedFd.data());
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0)
        StartAsNobody(argv.data(), envp.data());
    ::close(started[1]);
    if (child < 0) {
        ::close(started[0]);
        ADD_FAILURE() << "cannot fork";
        return true;
    }
    // If the child ends without writing, the read returns 0, because the parent has closed its own
    // writing end.
    char byte = 0;
    ssize_t got;
    do
        got = ::read(started[0], &byte, 1);
    while (got < 0 && errno == EINTR);
    ::close(started[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    // The two exit codes come first, as in both cases the byte is missing too and the general
    // message would hide the cause.
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDrop)
        ADD_FAILURE() << "cannot become the user nobody";
    else if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotStart)
        ADD_FAILURE() << "the user nobody cannot start " << program
                      << ": the build folder must be reachable for every user";
    else if (got != 1)
        ADD_FAILURE() << "the test did not start as the user nobody";
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "failed as the user nobody (see its output above)";
    return true;
}

} // namespace zarnu::test
