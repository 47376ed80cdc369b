// The library file on the real program: a kill in the middle of a save in
// place loses no vote, a damaged file is kept beside it before it is written,
// and a file that cannot be read, or a folder whose lock cannot be taken, is
// not written, with a word why.
#include "fixtures/Fixtures.h"
#include "library/Playlist.h"
#include "library/SafetyCopy.h"
#include "player/support/PlayerTesting.h"
#include "support/ScopedEnv.h"
#include "support/Unprivileged.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace zarnu {
namespace {

namespace fs = std::filesystem;

QString ZarnuProgram() {
    return QCoreApplication::applicationDirPath() + "/../src/ui/zarnu";
}

// Path -> (Rating, Plays) of every entry, the titles kept aside included.
using Votes = std::map<std::string, std::pair<std::int32_t, std::int32_t>>;

Votes VotesOf(const TPlaylist& list) {
    Votes votes;
    for (std::int32_t i = 0; i < list.Count(); ++i)
        votes[list.GetItem(i)->FileName] = {list.GetItem(i)->Rating, list.GetItem(i)->Plays};
    return votes;
}

// What the library file holds, read as the jukebox reads it at its start.
Votes LoadedVotes(const std::string& file, const std::string& stateHome) {
    const test::ScopedEnv state("XDG_STATE_HOME", stateHome);
    TPlaylist list;
    list.LoadFromFile(file);
    return VotesOf(list);
}

struct Finished {
    bool killed = false; // ended by a signal
    int exitCode = -1;
    std::string err;
};

// A working folder whose library knows three titles of the music folder and
// sixty of a drive that is not there, each with votes, and a state folder.
class JukeboxFolder {
  public:
    JukeboxFolder() {
        tones_ = test::WriteTones(music, 3, 20.0);
        std::ofstream(work.file("zarnu.ini"))
            << "[zarnu]\nFadeout=0\nSoundOutput=0\n[IncludeDirs]\nn=1\n1=" << music.path() << "\n";
        TPlaylist list;
        for (std::size_t i = 0; i < tones_.size() + 60; ++i) {
            TPlaylistItem item;
            InitItem(item);
            item.FileName =
                i < tones_.size() ? tones_[i] : "/gone/drive/Titel " + std::to_string(i) + ".mp3";
            item.Title = "alt"; // a rebuild gives other titles: any save changes the file
            item.Rating = static_cast<std::int32_t>(i) - 30;
            item.Plays = static_cast<std::int32_t>(i) + 1;
            list.AddItem(item);
        }
        votes = VotesOf(list);
        bytes = list.SaveToData();
        WriteLibrary();
    }

    std::string Library() const { return work.file("zarnu.pl"); }
    // The library as the test wrote it, in a folder that may be written again.
    void WriteLibrary() const {
        ::chmod(work.path().c_str(), 0755);
        ::chmod(Library().c_str(), 0644);
        fixtures::WriteBytes(Library(), bytes);
    }

    // Runs the jukebox here until it ends by itself or, after runMs, by SIGTERM.
    Finished Run(const std::map<QString, QString>& extra, int runMs,
                 const std::function<void(QProcess&)>& whileRunning = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("SDL_AUDIODRIVER", "dummy");
        env.insert("XDG_STATE_HOME", QString::fromStdString(state.path()));
        for (const auto& [name, value] : extra)
            env.insert(name, value);
        QProcess zarnu;
        zarnu.setProcessEnvironment(env);
        zarnu.setWorkingDirectory(QString::fromStdString(work.path()));
        zarnu.start(ZarnuProgram(), {});
        EXPECT_TRUE(zarnu.waitForStarted(10000));
        if (whileRunning)
            whileRunning(zarnu);
        if (!zarnu.waitForFinished(runMs)) {
            ::kill(static_cast<pid_t>(zarnu.processId()), SIGTERM);
            EXPECT_TRUE(zarnu.waitForFinished(10000));
        }
        return {zarnu.exitStatus() == QProcess::CrashExit, zarnu.exitCode(),
                zarnu.readAllStandardError().toStdString()};
    }

    fixtures::TempDir music, work, state;
    Votes votes;
    std::string bytes;

  private:
    std::vector<std::string> tones_;
};

// The preloaded library that cuts writes and fails locks, with what it does.
std::map<QString, QString> Preloaded(std::map<QString, QString> settings) {
    QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    // A sanitized program wants its runtime first; the preloaded one is plain.
    asan += QString::fromLatin1(asan.isEmpty() ? "" : ":") + "verify_asan_link_order=0";
    settings["LD_PRELOAD"] = ZARNU_KILL_WHILE_WRITING;
    settings["ASAN_OPTIONS"] = asan;
    return settings;
}

std::map<QString, QString> KillWhileWriting(const std::string& path, std::size_t after) {
    return Preloaded({{"ZARNU_KILL_PATH", QString::fromStdString(path)},
                      {"ZARNU_KILL_AFTER", QString::number(after)}});
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::size_t TemporaryFilesIn(const std::string& folder) {
    std::size_t n = 0;
    if (fs::is_directory(folder)) {
        for (const auto& entry : fs::directory_iterator(folder))
            n += Contains(entry.path().filename().string(), ".tmp-") ? 1 : 0;
    }
    return n;
}

TEST(ZarnuLibraryFile, AKillDuringASaveInPlaceLosesNoVote) {
    ZARNU_RUN_UNPRIVILEGED();
    ASSERT_TRUE(QFileInfo(ZarnuProgram()).isExecutable()) << ZarnuProgram().toStdString();
    JukeboxFolder folder;
    const std::string library = fs::canonical(folder.Library()).string();
    const std::string copies = folder.state.file("zarnu");
    const std::size_t size = folder.bytes.size();
    ASSERT_GT(size, 3000u);
    struct Point {
        std::string where; // the start of the paths whose writing is cut
        std::size_t after; // bytes that reach them
    };
    // Into the library file in place (truncated, then written), and into the copy before it.
    const Point points[] = {
        {library, 0},        {library, 1},          {library, 4},      {library, 999},
        {library, size / 2}, {library, size - 300}, {copies + "/", 0}, {copies + "/", size / 2}};
    for (const Point& point : points) {
        SCOPED_TRACE(point.where + " after " + std::to_string(point.after));
        folder.WriteLibrary();
        fs::remove_all(copies);
        // The folder may not be written, the file may: it is written in place.
        ::chmod(folder.work.path().c_str(), 0555);

        const Finished cut = folder.Run(KillWhileWriting(point.where, point.after), 20000);
        ASSERT_TRUE(cut.killed) << "no write was cut: " << cut.err;
        if (point.where == library) {
            EXPECT_EQ(fs::file_size(library), point.after) << "cut in the save in place";
        }
        EXPECT_EQ(LoadedVotes(library, folder.state.path()), folder.votes);

        // The next start takes what was saved whole and saves it whole again.
        const Finished next = folder.Run({}, 1500);
        EXPECT_FALSE(next.killed);
        EXPECT_EQ(next.exitCode, 0) << next.err;
        const fixtures::TempDir noCopies;
        EXPECT_EQ(LoadedVotes(library, noCopies.path()), folder.votes) << "the file itself";
        EXPECT_EQ(TemporaryFilesIn(copies), 0u) << "a killed copy's temporary file is removed";
    }
    ::chmod(folder.work.path().c_str(), 0755);
}

TEST(ZarnuLibraryFile, ADamagedLibraryIsKeptBesideItBeforeItIsWritten) {
    ASSERT_TRUE(QFileInfo(ZarnuProgram()).isExecutable()) << ZarnuProgram().toStdString();
    JukeboxFolder folder;
    // The count word promises ten titles more than the file holds.
    std::string damaged = folder.bytes;
    const auto count = static_cast<unsigned char>(damaged[0]) + 10;
    damaged[0] = static_cast<char>(count);
    fixtures::WriteBytes(folder.Library(), damaged);

    const Finished run = folder.Run({}, 1500);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fixtures::ReadBytes(folder.Library() + ".damaged") == damaged) << "not kept";
    EXPECT_EQ(LoadedVotes(folder.Library(), folder.state.path()), folder.votes);
    EXPECT_TRUE(fixtures::ReadBytes(folder.Library()) != damaged) << "written";
}

// The library file damaged by someone else while the jukebox runs: what the
// jukebox holds is written whole again when it ends, no vote lost.
TEST(ZarnuLibraryFile, ALibraryDamagedWhileTheJukeboxRunsLosesNoVote) {
    ASSERT_TRUE(QFileInfo(ZarnuProgram()).isExecutable()) << ZarnuProgram().toStdString();
    JukeboxFolder folder;
    const std::string damaged[] = {std::string(), folder.bytes.substr(0, folder.bytes.size() / 2),
                                   std::string(4000, '\xff')};
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes.size());
        folder.WriteLibrary();
        const Finished run = folder.Run({}, 2500, [&](QProcess& zarnu) {
            zarnu.waitForFinished(1000); // it has started and read the file
            fixtures::WriteBytes(folder.Library(), bytes);
        });
        EXPECT_FALSE(run.killed);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(LoadedVotes(folder.Library(), folder.state.path()), folder.votes);
    }
}

TEST(ZarnuLibraryFile, ALibraryFileThatCannotBeReadIsNeverWritten) {
    ZARNU_RUN_UNPRIVILEGED();
    ASSERT_TRUE(QFileInfo(ZarnuProgram()).isExecutable()) << ZarnuProgram().toStdString();
    JukeboxFolder folder;
    ::chmod(folder.Library().c_str(), 0200); // write-only

    const Finished run = folder.Run({}, 2000);
    EXPECT_FALSE(run.killed);
    EXPECT_EQ(run.exitCode, 1) << "the votes of the session are not saved";
    EXPECT_TRUE(Contains(run.err, "zarnu: zarnu.pl ist nicht lesbar (")) << run.err;
    EXPECT_TRUE(Contains(run.err, "wird nicht überschrieben")) << run.err;
    ::chmod(folder.Library().c_str(), 0644);
    EXPECT_TRUE(fixtures::ReadBytes(folder.Library()) == folder.bytes) << "written over";
}

TEST(ZarnuLibraryFile, WithoutTheFoldersLockNothingIsWrittenUntilItIsTaken) {
    ZARNU_RUN_UNPRIVILEGED();
    ASSERT_TRUE(QFileInfo(ZarnuProgram()).isExecutable()) << ZarnuProgram().toStdString();
    struct Case {
        std::string what;
        std::map<QString, QString> env;
        mode_t lockMode;    // of a zarnu.lock there before the start
        bool lockComesBack; // made readable while the jukebox runs
    };
    const Case cases[] = {
        // Another user's lock file, which this one may not open.
        {"unreadable lock file", {}, 0000, false},
        {"unreadable lock file, readable later", {}, 0000, true},
        // A file system without locks.
        {"flock fails", Preloaded({{"ZARNU_FLOCK_FAILS", "1"}}), 0644, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JukeboxFolder folder;
        const std::string lock = folder.work.file("zarnu.lock");
        fixtures::WriteBytes(lock, "");
        ::chmod(lock.c_str(), c.lockMode);

        const std::string reason = "zarnu: zarnu.lock kann nicht gesperrt werden (";
        std::string told;
        const Finished run = folder.Run(c.env, 2000, [&](QProcess& zarnu) {
            // The start says so before it shows the window.
            zarnu.setReadChannel(QProcess::StandardError);
            while (!Contains(told, reason) && zarnu.waitForReadyRead(10000))
                told += zarnu.readAllStandardError().toStdString();
            if (c.lockComesBack)
                ::chmod(lock.c_str(), 0644);
        });
        told += run.err;
        EXPECT_TRUE(Contains(told, reason)) << told;
        if (c.lockComesBack) {
            // The save at the end takes the lock and writes.
            EXPECT_EQ(run.exitCode, 0) << told;
            EXPECT_TRUE(fixtures::ReadBytes(folder.Library()) != folder.bytes) << "not written";
            EXPECT_EQ(LoadedVotes(folder.Library(), folder.state.path()), folder.votes);
        } else {
            EXPECT_EQ(run.exitCode, 1) << told;
            EXPECT_TRUE(fixtures::ReadBytes(folder.Library()) == folder.bytes) << "written";
        }
    }
}

} // namespace
} // namespace zarnu
