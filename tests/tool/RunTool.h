#pragma once

#include "fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zarnu::test {

using fixtures::ReadBytes;
using fixtures::WriteBytes;

struct ToolResult {
    int status = -1; // exit status, -1 when it did not exit normally
    std::string out;
    std::string err;
};

// The zarnu-tool binary: ZARNU_TOOL when set, else the one built with the tests.
inline std::string ToolPath() {
    if (const char* path = std::getenv("ZARNU_TOOL"); path != nullptr && *path != '\0')
        return path;
#ifdef ZARNU_TOOL_BUILT
    return ZARNU_TOOL_BUILT;
#else
    return "";
#endif
}

#define ZARNU_REQUIRE_TOOL()                                                                       \
    do {                                                                                           \
        if (::zarnu::test::ToolPath().empty())                                                     \
            GTEST_SKIP() << "ZARNU_TOOL is not set: set it to the zarnu-tool binary";              \
    } while (false)

// Runs zarnu-tool with the arguments in the folder, standard input from the
// file input (none: /dev/null) and these NAME=VALUE settings added to the
// environment, and collects its output. A fileSizeLimit (bytes, RLIMIT_FSIZE)
// applies to the tool with SIGXFSZ in its default action.
inline ToolResult RunTool(const fixtures::TempDir& dir, const std::vector<std::string>& args,
                          const std::string& input = "", std::vector<std::string> env = {},
                          std::optional<rlim_t> fileSizeLimit = std::nullopt) {
    const std::string tool = ToolPath();
    const std::string outFile = dir.file(".tool-out");
    const std::string errFile = dir.file(".tool-err");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || ::chdir(dir.path().c_str()) != 0)
            ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        for (std::string& setting : env)
            ::putenv(setting.data());
        if (fileSizeLimit) {
            ::signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{*fileSizeLimit, *fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(127);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(tool.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(tool.c_str(), argv.data());
        ::_exit(127);
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    ToolResult result;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.out = ReadBytes(outFile);
    result.err = ReadBytes(errFile);
    ::unlink(outFile.c_str());
    ::unlink(errFile.c_str());
    return result;
}

} // namespace zarnu::test
