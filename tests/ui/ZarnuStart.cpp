// The jukebox's command line, on the real program: the working folder from
// an argument or from --user-data, and --help and --version without a window.
#include "fixtures/Fixtures.h"
#include "library/Playlist.h"
#include "player/support/PlayerTesting.h"
#include "ui/StartOptions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

namespace zarnu {
namespace {

// Resolved against the folder of the test binary, so it needs a living QCoreApplication and a test
// binary one level below the build folder: from build/tests it gives build/tests/../src/ui/zarnu.
QString ZarnuProgram() {
    return QCoreApplication::applicationDirPath() + "/../src/ui/zarnu";
}

// What one run left behind. RunZarnu fills it by position, so the order of the fields matters.
struct Finished {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs zarnu in `cwd` with `args` until it ends by itself (or SIGTERM after
// `runMs` when it is still running then).
Finished RunZarnu(const std::string& cwd, const QStringList& args, const QProcessEnvironment& env,
                  int runMs) {
    // The environment and working folder are set on the child alone and must be set before
    // start(); the test process keeps its own.
    QProcess zarnu;
    zarnu.setProcessEnvironment(env);
    zarnu.setWorkingDirectory(QString::fromStdString(cwd));
    zarnu.start(ZarnuProgram(), args);
    EXPECT_TRUE(zarnu.waitForStarted(10000));
    // False here means the program is still running after runMs, the usual case for a jukebox that
    // started properly.
    if (!zarnu.waitForFinished(runMs)) {
        ::kill(static_cast<pid_t>(zarnu.processId()), SIGTERM);
        // Wait again after the signal: the exit code and the rest of the output are complete only
        // once the process has ended.
        EXPECT_TRUE(zarnu.waitForFinished(10000));
    }
    // A process killed by a signal reports CrashExit, so this holds after SIGTERM only if the
    // program catches it and exits in order. The exit code below means something only then.
    EXPECT_EQ(zarnu.exitStatus(), QProcess::NormalExit);
    return {zarnu.exitCode(), zarnu.readAllStandardOutput().toStdString(),
            zarnu.readAllStandardError().toStdString()};
}

QProcessEnvironment JukeboxEnvironment() {
    // Starts from the inherited environment, so PATH, HOME and the like stay; the two entries
    // replace inherited values.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "dummy");
    return env;
}

// A working folder with a configuration that plays one short title silently.
void WriteJukeboxFolder(const fixtures::TempDir& music, const std::string& folder) {
    // Accepts a folder that already exists, such as a TempDir or one the program made itself.
    std::filesystem::create_directories(folder);
    // The stream is flushed and closed when the function returns, so a run started afterwards
    // reads the whole file.
    std::ofstream ini(folder + "/zarnu.ini");
    ini << "[zarnu]\nFadeout=0\nSoundOutput=0\n[IncludeDirs]\nn=1\n1=" << music.path() << "\n";
}

// Counts what the program wrote, so call it after RunZarnu has returned.
int SavedTitles(const std::string& folder) {
    TPlaylist saved;
    saved.LoadFromFile(folder + "/zarnu.pl");
    return saved.Count();
}

TEST(ZarnuStart, HelpAndVersionAnswerOnStandardOutputWithoutADisplay) {
    ASSERT_TRUE(QFileInfo(ZarnuProgram()).isExecutable()) << ZarnuProgram().toStdString();
    fixtures::TempDir cwd;
    // No display and no platform: a window could not open, so none may be tried.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited QT_QPA_PLATFORM such as offscreen would let a window open unnoticed, so it goes
    // along with the display variables.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    struct Case {
        QStringList args;
        std::string expected;
    };
    // The last case shows that --help wins when another option stands before it. The version cases
    // include the line end, so nothing may follow the number on its line.
    const Case cases[] = {
        {{"--help"}, "Aufruf: zarnu [ORDNER]"},
        {{"-h"}, "--user-data"},
        {{"--version"}, "zarnu " ZARNU_VERSION "\n"},
        {{"-v"}, "zarnu " ZARNU_VERSION "\n"},
        {{"--user-data", "--help"}, "Aufruf: zarnu [ORDNER]"},
    };
    for (const Case& c : cases) {
        const Finished run = RunZarnu(cwd.path(), c.args, env, 10000);
        EXPECT_EQ(run.exitCode, 0) << c.args.join(' ').toStdString() << run.err;
        EXPECT_NE(run.out.find(c.expected), std::string::npos)
            << c.args.join(' ').toStdString() << ": " << run.out;
        EXPECT_EQ(run.err, "") << c.args.join(' ').toStdString();
    }
    EXPECT_TRUE(std::filesystem::is_empty(cwd.path()));
}

TEST(ZarnuStart, HelpTellsTheKeysOfTheMainWindowInGerman) {
    fixtures::TempDir cwd;
    const Finished run = RunZarnu(cwd.path(), {"--help"}, JukeboxEnvironment(), 10000);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Each key with the menu entry it runs, on a line of its own.
    for (const char* key :
         {"Strg\\+F +Titel suchen", "F3 +Weitersuchen", "Strg\\+P +Einstellungen",
          "Strg\\+↑ +dafür stimmen", "Leertaste +Pause / Weiter", "F10, Alt\\+M +das Menü öffnen",
          "Eingabe +den gewählten Titel spielen", "Alt\\+F4 +Programm beenden"})
        EXPECT_TRUE(std::regex_search(run.out, std::regex(std::string("\n  ") + key + "\n")))
            << key << "\n"
            << run.out;
    // The search is case-sensitive and covers the whole text, so even a part of a longer word
    // counts.
    for (const char* english : {"usage", "Ctrl", "folder", "this help"})
        EXPECT_EQ(run.out.find(english), std::string::npos) << english << "\n" << run.out;
    EXPECT_NE(run.out.find("Gesamtstatistik"), std::string::npos);
    EXPECT_NE(run.out.find("zarnu(1)"), std::string::npos);
}

TEST(ZarnuStart, WrongCommandLinesEndWithAMessageAndTouchNothing) {
    fixtures::TempDir cwd;
    const std::string missing = cwd.file("missing");
    struct Case {
        QStringList args;
        std::string message;
    };
    // "a" and "b" name no existing folders, yet the message expected is about their number. The
    // empty string is an argument of its own, unlike no argument at all.
    const Case cases[] = {
        {{QString::fromStdString(missing)}, "cannot enter the folder " + missing},
        {{"--no-such-option"}, "unknown option '--no-such-option'"},
        {{"a", "b"}, "more than one folder"},
        {{"--user-data", QString::fromStdString(cwd.path())},
         "a FOLDER and --user-data exclude each other"},
        {{""}, "the folder name is empty"},
    };
    for (const Case& c : cases) {
        const Finished run = RunZarnu(cwd.path(), c.args, JukeboxEnvironment(), 10000);
        // Exit code 2 sets a refused command line apart from a jukebox that started and ended with
        // 0 on SIGTERM.
        EXPECT_EQ(run.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_NE(run.err.find("zarnu: " + c.message), std::string::npos) << run.err;
    }
    // The missing folder would lie in cwd, so this also shows that it was not created.
    EXPECT_TRUE(std::filesystem::is_empty(cwd.path()));
}

TEST(ZarnuStart, TheFolderArgumentIsTheWorkingFolder) {
    fixtures::TempDir music, cwd, work;
    test::WriteTones(music, 1, 0.3);
    WriteJukeboxFolder(music, work.path());
    // The jukebox does not end by itself, so the 1500 ms must suffice to start and scan one title
    // before SIGTERM ends it.
    const Finished run =
        RunZarnu(cwd.path(), {QString::fromStdString(work.path())}, JukeboxEnvironment(), 1500);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // One title proves both directions: zarnu.ini was read from the folder argument and zarnu.pl
    // was written there.
    EXPECT_EQ(SavedTitles(work.path()), 1);
    EXPECT_TRUE(std::filesystem::is_empty(cwd.path()));
}

TEST(ZarnuStart, UserDataIsCreatedBelowXdgDataHomeOrTheHomeFolder) {
    fixtures::TempDir music, cwd, root;
    test::WriteTones(music, 1, 0.3);
    struct Case {
        std::map<QString, std::string> env; // "" removes the variable
        std::string folder;
    };
    // Each case has a home of its own, so a folder left by an earlier case cannot satisfy a later
    // one.
    const Case cases[] = {
        {{{"XDG_DATA_HOME", root.file("data")}, {"HOME", root.file("home1")}},
         root.file("data/zarnu")},
        {{{"XDG_DATA_HOME", ""}, {"HOME", root.file("home2")}},
         root.file("home2/.local/share/zarnu")},
        // A relative XDG_DATA_HOME is invalid and ignored.
        {{{"XDG_DATA_HOME", "relative"}, {"HOME", root.file("home3")}},
         root.file("home3/.local/share/zarnu")},
    };
    for (const Case& c : cases) {
        // A fresh copy per case, so a variable removed for one is back for the next.
        QProcessEnvironment env = JukeboxEnvironment();
        for (const auto& [name, value] : c.env) {
            if (value.empty())
                env.remove(name);
            else
                env.insert(name, QString::fromStdString(value));
        }
        // A first start finds the folder missing: it is made, and empty, so
        // the library starts empty and is written there at the end.
        Finished run = RunZarnu(cwd.path(), {"--user-data"}, env, 1500);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // Must stop the test on failure: WriteJukeboxFolder below creates missing folders and
        // would hide that the program had not.
        ASSERT_TRUE(std::filesystem::is_directory(c.folder)) << c.folder;
        EXPECT_EQ(SavedTitles(c.folder), 0);
        // The next start reads the configuration put there.
        WriteJukeboxFolder(music, c.folder);
        run = RunZarnu(cwd.path(), {"--user-data"}, env, 1500);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // The count going from 0 to 1 shows that the second start used the configuration in this
        // very folder.
        EXPECT_EQ(SavedTitles(c.folder), 1) << c.folder;
    }
    // Had the relative XDG_DATA_HOME been used, its folder would have appeared here, below the
    // working folder.
    EXPECT_TRUE(std::filesystem::is_empty(cwd.path()));
}

} // namespace
} // namespace zarnu
