#include "ToolSupport.h"

#include "common/LoadSave.h"

#include "util/File.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace zarnu::tool {

namespace {

[[noreturn]] void Fail(const char* what, const std::string& fileName, int error) {
    throw std::runtime_error(std::string(what) + " " + fileName + ": " + std::strerror(error));
}

// The library loader opens a regular file for reading; so does this test.
void CheckOpenable(const std::string& fileName) {
    std::error_code refused;
    if (!OpenRegularFile(fileName, FileAccess::ReadOnly, refused).IsOpen())
        throw std::runtime_error("cannot open " + fileName + ": " + refused.message());
}

} // namespace

void ExpectArgs(const std::vector<std::string>& args, std::size_t min, std::size_t max,
                const std::string& usage) {
    if (args.size() < min || args.size() > max)
        throw UsageError("usage: zarnu-tool " + usage);
}

TPlaylist LoadLibrary(const std::string& fileName) {
    CheckOpenable(fileName);
    TPlaylist list;
    list.LoadFromFile(fileName);
    return list;
}

InstanceLock LockLibrary(const std::string& fileName) {
    InstanceLock lock;
    if (lock.Acquire(LockFileBeside(fileName)) == InstanceLock::Result::Busy)
        throw std::runtime_error("the jukebox is running with " + fileName +
                                 " and would overwrite what is written now; close it first");
    return lock;
}

void CheckWritable(const std::string& fileName) {
    if (const std::error_code refused = CheckReplaceable(fileName))
        Fail("cannot write", fileName, refused.value());
}

void SaveLibrary(const TPlaylist& list, const std::string& fileName) {
    CheckWritable(fileName);
    list.SaveToFile(fileName);
}

std::string ReadInputFile(const std::string& fileName) {
    if (fileName == "-") {
        std::ostringstream text;
        text << std::cin.rdbuf();
        return text.str();
    }
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        Fail("cannot open", fileName, errno);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        Fail("cannot read", fileName, errno);
    return text;
}

} // namespace zarnu::tool
