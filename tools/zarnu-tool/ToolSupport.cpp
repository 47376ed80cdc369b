/*
 * Gives the commands one way to load, lock and save a library file, in which failures become
 * exceptions with a message that names the file. Trouble that does not stop the work, such as a
 * copy that could not be kept, goes to standard error instead. A command that writes takes
 * LockLibrary first and holds the result until SaveLibrary has returned, since SaveLibrary neither
 * takes nor checks the lock.
 */
#include "ToolSupport.h"

#include "common/LoadSave.h"

#include "library/DamagedCopy.h"
#include "library/SafetyCopy.h"
#include "util/ErrorText.h"
#include "util/File.h"

#include <cerrno>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace zarnu::tool {

namespace {

// Takes the error number as an argument, so that errno is read at the call, before building the
// message can change it.
[[noreturn]] void Fail(const char* what, const std::string& fileName, int error) {
    throw std::runtime_error(std::string(what) + " " + fileName + ": " + ErrorText(error));
}

// The library loader opens a regular file for reading; so does this test.
void CheckOpenable(const std::string& fileName) {
    std::error_code refused;
    if (!OpenRegularFile(fileName, FileAccess::ReadOnly, refused).IsOpen())
        throw std::runtime_error("cannot open " + fileName + ": " + refused.message());
}

// Only a warning, because the list was loaded all the same. Standard error keeps it apart from
// what a command prints as its result.
void TellSafetyCopy(const TPlaylist& list, const std::string& fileName) {
    if (list.LoadedSafetyCopy())
        std::cerr << "zarnu-tool: " << fileName << " is cut short; its copy "
                  << SafetyCopyPath(fileName) << " was loaded\n";
}

// The damaged file goes out of the way before it is overwritten, as the jukebox keeps it.
void KeepIfDamaged(const std::string& fileName) {
    std::error_code refused;
    UniqueFd fd = OpenRegularFile(fileName, FileAccess::ReadOnly, refused);
    // SaveLibrary has run CheckWritable by now, which throws for a file that is there but cannot
    // be read. What is left here is normally a file that does not exist yet, with nothing to keep.
    if (!fd.IsOpen())
        return;
    // Loads what is on the disk now, not the list about to be saved, just to learn whether it is
    // damaged.
    TPlaylist now;
    now.LoadFromData(ReadAllAndClose(std::move(fd), fileName));
    if (!now.LoadDamaged())
        return;
    // A failure is reported but does not stop the save.
    if (const std::error_code error = KeepDamagedCopy(fileName))
        std::cerr << "zarnu-tool: cannot keep " << DamagedCopyName(fileName) << ": "
                  << error.message() << '\n';
}

} // namespace

std::string UsageText(const std::string& usage) {
    return "Aufruf: zarnu-tool " + usage;
}

void ExpectArgs(const std::vector<std::string>& args, std::size_t min, std::size_t max,
                const std::string& usage) {
    if (args.size() < min || args.size() > max)
        throw UsageError(UsageText(usage));
}

TPlaylist LoadLibrary(const std::string& fileName) {
    CheckOpenable(fileName);
    TPlaylist list;
    list.LoadFromFile(fileName);
    TellSafetyCopy(list, fileName);
    return list;
}

void LoadLibraryToWrite(TPlaylist& list, const std::string& fileName) {
    // Does without CheckOpenable, which would throw for a missing file too, while here that is a
    // valid start with an empty list. LoadRefused tells the two cases apart.
    list.LoadFromFile(fileName);
    if (const std::error_code refused = list.LoadRefused())
        throw std::runtime_error("cannot read " + fileName + ": " + refused.message() +
                                 "; it is not written over");
    TellSafetyCopy(list, fileName);
}

InstanceLock LockLibrary(const std::string& fileName) {
    InstanceLock lock;
    const std::string lockFile = LockFileBeside(fileName);
    // The lock passes to the caller, who must keep it in a variable: a dropped result gives the
    // lock up at once. Unavailable leaves the switch and always ends in one of the two exceptions
    // below it.
    switch (lock.Acquire(lockFile, fileName)) {
    case InstanceLock::Result::Acquired:
        return lock;
    case InstanceLock::Result::Busy:
        throw std::runtime_error("the jukebox is running with " + fileName +
                                 " and would overwrite what is written now; close it first");
    case InstanceLock::Result::Unavailable:
        break;
    }
    CheckWritable(fileName); // a file that cannot be written at all says so first
    throw std::runtime_error("cannot lock " + lockFile + ": " + lock.Failure().message() +
                             "; without the lock a jukebox might overwrite " + fileName +
                             " at the same time, so nothing is written");
}

void CheckWritable(const std::string& fileName) {
    if (const std::error_code refused = CheckReplaceable(fileName))
        Fail("cannot write", fileName, refused.value());
    std::error_code unread;
    // The file must be readable even though it is about to be replaced, because KeepIfDamaged
    // could not look at it otherwise. Only a file that does not exist is let through, so that a
    // new library can be created.
    if (!OpenRegularFile(fileName, FileAccess::ReadOnly, unread).IsOpen() &&
        unread != std::errc::no_such_file_or_directory)
        throw std::runtime_error("cannot read " + fileName + ": " + unread.message() +
                                 "; it is not written over");
}

void SaveLibrary(const TPlaylist& list, const std::string& fileName) {
    // The order matters. The check comes first, so that nothing is set aside for a save that
    // cannot happen, and the damaged file must be kept while the old content is still there.
    CheckWritable(fileName);
    KeepIfDamaged(fileName);
    std::error_code copyFailure;
    const bool saved = TPlaylist::SaveDataToFile(fileName, list.SaveToData(), &copyFailure);
    // A failed safety copy is told apart from a failed save: it gives a warning, and the library
    // may still have been written. It is printed before the throw, so that both messages appear
    // when both went wrong.
    if (copyFailure)
        std::cerr << "zarnu-tool: cannot keep a copy of " << fileName << " in "
                  << SafetyCopyPath(fileName) << ": " << copyFailure.message() << '\n';
    if (!saved)
        throw std::runtime_error("cannot write " + fileName);
}

std::string ReadInputFile(const std::string& fileName) {
    if (fileName == "-") {
        std::ostringstream text;
        // Empty input sets the fail state of text, but str() still returns an empty string, so it
        // is no error here.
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
