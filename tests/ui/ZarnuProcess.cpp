// The jukebox program itself in a working folder of its own: a SIGTERM (a
// logout, a shutdown, a kill) still writes the votes of the session; a start
// that fails is reported and ends with status 1.
#include "common/LoadSave.h"
#include "fixtures/Fixtures.h"
#include "info/ReaderVersion.h"
#include "library/Playlist.h"
#include "player/support/PlayerTesting.h"
#include "update/support/FailingFs.h"
#include "util/InstanceLock.h"
#include "util/TextCodec.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarnu {
namespace {

QString ZarnuProgram() {
    return QCoreApplication::applicationDirPath() + "/../src/ui/zarnu";
}

// The program on the offscreen platform with the silent sound, in this working folder.
void PrepareIn(QProcess& zarnu, const fixtures::TempDir& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "dummy");
    zarnu.setProcessEnvironment(env);
    zarnu.setWorkingDirectory(QString::fromStdString(dir.path()));
}

bool StartIn(QProcess& zarnu, const fixtures::TempDir& dir) {
    PrepareIn(zarnu, dir);
    zarnu.start(ZarnuProgram(), {});
    return zarnu.waitForStarted(10000);
}

TEST(ZarnuProcess, SigtermWritesTheLibraryWithTheRunsOfTheSession) {
    ASSERT_TRUE(QFileInfo(ZarnuProgram()).isExecutable()) << ZarnuProgram().toStdString();
    fixtures::TempDir dir;
    // Short titles, so that runs end (each with its vote of 0) while we wait.
    test::WriteTones(dir, 2, 0.3);
    {
        std::ofstream ini(dir.file("zarnu.ini"));
        ini << "[zarnu]\nFadeout=1\nSoundOutput=0\n[IncludeDirs]\nn=1\n1=" << dir.path() << "\n";
    }
    QProcess zarnu;
    ASSERT_TRUE(StartIn(zarnu, dir));

    // Wait until a few runs have certainly ended, the start-up included.
    zarnu.waitForFinished(2500);
    ASSERT_EQ(zarnu.state(), QProcess::Running) << zarnu.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(zarnu.processId()), SIGTERM);
    ASSERT_TRUE(zarnu.waitForFinished(10000));
    EXPECT_EQ(zarnu.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zarnu.exitCode(), 0);

    TPlaylist saved;
    saved.LoadFromFile(dir.file("zarnu.pl"));
    ASSERT_EQ(saved.Count(), 2);
    std::int32_t plays = 0;
    for (std::int32_t i = 0; i < saved.Count(); ++i)
        plays += saved.GetItem(i)->Plays;
    EXPECT_GE(plays, 2);
}

// A file size limit, inherited by the program, makes every save fail as a full disk would.
TEST(ZarnuProcess, AMusicFolderFailingWithAnIoErrorKeepsEveryVote) {
    ASSERT_TRUE(QFileInfo(ZarnuProgram()).isExecutable()) << ZarnuProgram().toStdString();
    ASSERT_FALSE(test::FailingFsLibrary().empty());
    fixtures::TempDir dir;
    test::WriteTones(dir, 2, 5.0);
    const std::string disk = dir.file("disk");
    std::filesystem::create_directory(disk);
    TPlaylist last;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
        fixtures::WriteBytes(disk + "/" + name, "x");
        TPlaylistItem item;
        InitItem(item);
        item.FileName = disk + "/" + name;
        item.Rating = 5;
        item.Plays = 2;
        last.AddItem(item);
    }
    last.SaveToFile(dir.file("zarnu.pl"));
    {
        std::ofstream ini(dir.file("zarnu.ini"));
        ini << "[zarnu]\nFadeout=0\nSoundOutput=0\n[IncludeDirs]\nn=2\n1=" << dir.path()
            << "\n2=" << disk << "\n";
    }
    QProcess zarnu;
    PrepareIn(zarnu, dir);
    QProcessEnvironment env = zarnu.processEnvironment();
    for (const std::string& setting : test::FailingFsEnvironment({"stat", disk, EIO})) {
        const std::size_t eq = setting.find('=');
        env.insert(QString::fromStdString(setting.substr(0, eq)),
                   QString::fromStdString(setting.substr(eq + 1)));
    }
    zarnu.setProcessEnvironment(env);
    zarnu.start(ZarnuProgram(), {});
    ASSERT_TRUE(zarnu.waitForStarted(10000));
    zarnu.waitForFinished(1500);
    ASSERT_EQ(zarnu.state(), QProcess::Running) << zarnu.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(zarnu.processId()), SIGTERM);
    ASSERT_TRUE(zarnu.waitForFinished(10000));
    EXPECT_EQ(zarnu.exitCode(), 0) << zarnu.readAllStandardError().toStdString();

    TPlaylist saved;
    saved.LoadFromFile(dir.file("zarnu.pl"));
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
        const TPlaylistItem* item = saved.GetItem(saved.FindItem(disk + "/" + name));
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->Rating, 5) << name;
        EXPECT_EQ(item->Plays, 2) << name;
    }
}

TEST(ZarnuProcess, ASaveThatFailsAtTheEndGivesStatusOne) {
    ASSERT_TRUE(QFileInfo(ZarnuProgram()).isExecutable()) << ZarnuProgram().toStdString();
    fixtures::TempDir dir;
    test::WriteTones(dir, 2, 5.0);
    {
        std::ofstream ini(dir.file("zarnu.ini"));
        ini << "[zarnu]\nFadeout=0\nSoundOutput=0\n[IncludeDirs]\nn=1\n1=" << dir.path() << "\n";
    }
    QProcess zarnu;
    PrepareIn(zarnu, dir);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    zarnu.start(ZarnuProgram(), {});
    const bool started = zarnu.waitForStarted(10000);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_TRUE(started);

    zarnu.waitForFinished(1500);
    ASSERT_EQ(zarnu.state(), QProcess::Running) << zarnu.readAllStandardError().toStdString();
    // A signal ends it without a box, but not with success.
    ::kill(static_cast<pid_t>(zarnu.processId()), SIGTERM);
    ASSERT_TRUE(zarnu.waitForFinished(10000));
    EXPECT_EQ(zarnu.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zarnu.exitCode(), 1) << zarnu.readAllStandardError().toStdString();
}

// The limit in its plain form: SIGXFSZ in its default action, which ends a
// program that does not ignore it at its first write beyond the limit.
TEST(ZarnuProcess, AFileSizeLimitFailsTheSavesWithoutEndingTheProgram) {
    ASSERT_TRUE(QFileInfo(ZarnuProgram()).isExecutable()) << ZarnuProgram().toStdString();
    fixtures::TempDir dir;
    test::WriteTones(dir, 2, 5.0);
    {
        std::ofstream ini(dir.file("zarnu.ini"));
        ini << "[zarnu]\nFadeout=0\nSoundOutput=0\n[IncludeDirs]\nn=1\n1=" << dir.path() << "\n";
    }
    QProcess zarnu;
    PrepareIn(zarnu, dir);
    zarnu.setChildProcessModifier([] {
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    zarnu.start(ZarnuProgram(), {});
    ASSERT_TRUE(zarnu.waitForStarted(10000));

    // The save after the start's rebuild has failed by now.
    zarnu.waitForFinished(1500);
    ASSERT_EQ(zarnu.state(), QProcess::Running) << zarnu.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(zarnu.processId()), SIGTERM);
    ASSERT_TRUE(zarnu.waitForFinished(10000));
    EXPECT_EQ(zarnu.exitStatus(), QProcess::NormalExit);
    const std::string told = zarnu.readAllStandardError().toStdString();
    EXPECT_EQ(zarnu.exitCode(), 1) << told;
    EXPECT_NE(told.find("zarnu: cannot write zarnu.pl"), std::string::npos) << told;
    EXPECT_FALSE(std::filesystem::exists(dir.file("zarnu.pl")));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".zarnu.pl.tmp"), std::string::npos)
            << entry.path();
}

// Whether the process catches the signal: its handler is in place.
bool Catches(qint64 pid, int number) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (number - 1)) & 1;
    }
    return false;
}

// The sound output opens its file during the start, after the library file
// is read and before the rebuild; on a FIFO that open waits for a reader,
// which holds the start right there while the signal comes.
TEST(ZarnuProcess, ASignalDuringTheStartEndsItWithTheLibraryIntact) {
    ASSERT_TRUE(QFileInfo(ZarnuProgram()).isExecutable()) << ZarnuProgram().toStdString();
    fixtures::TempDir dir;
    const std::vector<std::string> files = test::WriteTones(dir, 3, 5.0);
    {
        std::ofstream ini(dir.file("zarnu.ini"));
        ini << "[zarnu]\nFadeout=1\nSoundOutput=-1\n[IncludeDirs]\nn=1\n1=" << dir.path() << "\n";
    }
    const std::int32_t ratings[] = {4, -1, NotRated};
    const std::int32_t plays[] = {2, 1, 0};
    {
        TPlaylist before;
        for (std::size_t i = 0; i < files.size(); ++i) {
            TPlaylistItem item;
            InitItem(item);
            item.FileName = files[i];
            item.Title = "Titel " + std::to_string(i);
            item.Rating = ratings[i];
            item.Plays = plays[i];
            before.AddItem(item);
        }
        before.SaveToFile(dir.file("zarnu.pl"));
    }
    const std::string fifo = dir.file("sound.raw");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    QProcess zarnu;
    PrepareIn(zarnu, dir);
    QProcessEnvironment env = zarnu.processEnvironment();
    env.insert("SDL_AUDIODRIVER", "disk");
    env.insert("SDL_DISKAUDIOFILE", QString::fromStdString(fifo));
    zarnu.setProcessEnvironment(env);
    zarnu.start(ZarnuProgram(), {});
    ASSERT_TRUE(zarnu.waitForStarted(10000));
    for (int i = 0; i < 1000 && !Catches(zarnu.processId(), SIGTERM); ++i)
        zarnu.waitForFinished(10);
    ASSERT_TRUE(Catches(zarnu.processId(), SIGTERM));
    ::kill(static_cast<pid_t>(zarnu.processId()), SIGTERM);

    // Only now can the output open, and the start go on.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        char buffer[65536];
        while (fd >= 0 && !done) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 20) > 0 && ::read(fd, buffer, sizeof buffer) <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (fd >= 0)
            ::close(fd);
    });
    const bool ended = zarnu.waitForFinished(10000);
    if (!ended) {
        zarnu.kill();
        zarnu.waitForFinished(10000);
    }
    done = true;
    reader.join();
    const std::string told = zarnu.readAllStandardError().toStdString();
    ASSERT_TRUE(ended) << "played on after the signal\n" << told;
    EXPECT_EQ(zarnu.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zarnu.exitCode(), 0) << told;

    TPlaylist saved;
    saved.LoadFromFile(dir.file("zarnu.pl"));
    ASSERT_EQ(saved.Count(), 3);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const TPlaylistItem* item = saved.GetItem(saved.FindItem(files[i]));
        ASSERT_NE(item, nullptr) << files[i];
        EXPECT_EQ(item->Title, "Titel " + std::to_string(i));
        EXPECT_EQ(item->Rating, ratings[i]);
        EXPECT_EQ(item->Plays, plays[i]);
    }
}

TEST(ZarnuProcess, ALibraryFileThatCannotBeReadIsReportedAndEndsWithStatusOne) {
    ASSERT_TRUE(QFileInfo(ZarnuProgram()).isExecutable()) << ZarnuProgram().toStdString();
    fixtures::TempDir dir;
    std::ofstream(dir.file("zarnu.ini")) << "[zarnu]\nSoundOutput=0\n";
    // A regular file whose reading fails (EIO at address 0), as on a failing disk.
    std::filesystem::create_symlink("/proc/self/mem", dir.file("zarnu.pl"));
    QProcess zarnu;
    ASSERT_TRUE(StartIn(zarnu, dir));

    zarnu.setReadChannel(QProcess::StandardError);
    QByteArray told;
    // The reason in the language of the environment, which the program shares.
    const QByteArray reason =
        QByteArray("\nzarnu: cannot read zarnu.pl: ") + std::strerror(EIO) + "\n";
    while (!("\n" + told).contains(reason) && zarnu.waitForReadyRead(10000))
        told += zarnu.readAllStandardError();
    EXPECT_TRUE(("\n" + told).contains(reason)) << told.toStdString();
    // The message box waits for its button (or a signal).
    EXPECT_FALSE(zarnu.waitForFinished(500));
    ASSERT_EQ(zarnu.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(zarnu.processId()), SIGTERM);
    ASSERT_TRUE(zarnu.waitForFinished(10000));
    EXPECT_EQ(zarnu.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zarnu.exitCode(), 1);
}

TEST(ZarnuProcess, ASecondStartInTheSameFolderSaysSoAndTouchesNothing) {
    ASSERT_TRUE(QFileInfo(ZarnuProgram()).isExecutable()) << ZarnuProgram().toStdString();
    fixtures::TempDir dir;
    fixtures::WriteBytes(dir.file("zarnu.pl"), std::string("\0\0\0\0", 4));
    const auto before = std::filesystem::last_write_time(dir.file("zarnu.pl"));
    // The first jukebox of the folder, as far as the lock goes.
    InstanceLock first;
    ASSERT_EQ(first.Acquire(dir.file("zarnu.lock")), InstanceLock::Result::Acquired);

    QProcess zarnu;
    ASSERT_TRUE(StartIn(zarnu, dir));
    zarnu.setReadChannel(QProcess::StandardError);
    QByteArray told;
    const QByteArray reason = "zarnu: Zarnu l\xC3\xA4uft in diesem Ordner bereits.\n";
    while (!told.contains(reason) && zarnu.waitForReadyRead(10000))
        told += zarnu.readAllStandardError();
    EXPECT_TRUE(told.contains(reason)) << told.toStdString();
    // The message box waits for its button (or a signal).
    EXPECT_FALSE(zarnu.waitForFinished(300));
    ::kill(static_cast<pid_t>(zarnu.processId()), SIGTERM);
    ASSERT_TRUE(zarnu.waitForFinished(10000));
    EXPECT_EQ(zarnu.exitCode(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("zarnu.ini")));
    EXPECT_EQ(std::filesystem::last_write_time(dir.file("zarnu.pl")), before);
    EXPECT_EQ(fixtures::ReadBytes(dir.file("zarnu.pl")), std::string("\0\0\0\0", 4));
}

// A settings file from Notepad on Windows: UTF-16 after its byte order mark.
// The window plays the library of its folders, and what the start records in
// it (the section Library, after the first save) leaves every other byte.
TEST(ZarnuProcess, AUtf16SettingsFileGivesItsLibraryAndKeepsItsContent) {
    ASSERT_TRUE(QFileInfo(ZarnuProgram()).isExecutable()) << ZarnuProgram().toStdString();
    fixtures::TempDir dir;
    test::WriteTones(dir, 2, 5.0);
    const std::string text = "; Party im Keller\r\n[zarnu]\r\nSoundOutput=0\r\nFadeout=0\r\n"
                             "GuestToken=Tanz4711\r\n[Fremd]\r\nFarbe=blau\r\n"
                             "[IncludeDirs]\r\nn=1\r\n1=" +
                             dir.path() + "\r\n";
    const std::string before = "\xFF\xFE" + Utf8ToUtf16(text, ByteOrder::LittleEndian);
    fixtures::WriteBytes(dir.file("zarnu.ini"), before);
    QProcess zarnu;
    ASSERT_TRUE(StartIn(zarnu, dir));
    for (int i = 0; i < 100 && fixtures::ReadBytes(dir.file("zarnu.ini")) == before; ++i)
        zarnu.waitForFinished(100);
    ASSERT_EQ(zarnu.state(), QProcess::Running) << zarnu.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(zarnu.processId()), SIGTERM);
    ASSERT_TRUE(zarnu.waitForFinished(10000));
    EXPECT_EQ(zarnu.exitCode(), 0) << zarnu.readAllStandardError().toStdString();

    TPlaylist saved;
    saved.LoadFromFile(dir.file("zarnu.pl"));
    EXPECT_EQ(saved.Count(), 2);
    const std::string after = fixtures::ReadBytes(dir.file("zarnu.ini"));
    ASSERT_EQ(after.substr(0, before.size()), before);
    const std::string added = Utf16ToUtf8(after.substr(before.size()), ByteOrder::LittleEndian);
    EXPECT_EQ(added, std::string("\r\n[Library]\r\nTemplate=") + DefaultTitleTemplate +
                         "\r\nReader=" + std::to_string(kTitleReaderVersion) + "\r\n\r\n");
}

} // namespace
} // namespace zarnu
