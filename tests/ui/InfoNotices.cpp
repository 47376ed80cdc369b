// What the information panel tells a user: the way to the folders on a first
// start, include folders that are missing, and titles that cannot be played.
#include "common/JukeboxState.h"
#include "common/Statistics.h"
#include "fixtures/Fixtures.h"
#include "library/Playlist.h"
#include "player/support/PlayerTesting.h"
#include "player/support/WorkingDirectory.h"
#include "support/Unprivileged.h"
#include "support/WindowTesting.h"
#include "ui/PlaylistForm.h"
#include "ui/SettingsForm.h"
#include "ui/StatusLine.h"
#include "ui/UpdateForm.h"
#include "util/InstanceLock.h"

#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

namespace zarnu::test {
namespace {

using namespace std::chrono_literals;

// A working folder with a zarnu.ini that includes these folders.
class StartFolder {
  public:
    explicit StartFolder(const std::vector<std::string>& includes) {
        std::ofstream ini(dir.file("zarnu.ini"));
        ini << "[zarnu]\nFadeout=0\nSoundOutput=0\n[IncludeDirs]\nn=" << includes.size() << "\n";
        for (std::size_t i = 0; i < includes.size(); ++i)
            ini << i + 1 << "=" << includes[i] << "\n";
        cwd.emplace(dir.path());
    }
    fixtures::TempDir dir;
    std::optional<WorkingDirectory> cwd; // left before dir goes
};

class InfoNoticesTest : public ::testing::Test {
  protected:
    JukeboxState state;

    // The window is made in the working folder and goes before it: its last
    // save must land there.
    void UseFolder(const std::vector<std::string>& includes) { folder.emplace(includes); }
    void Start() {
        form.emplace(state);
        form->FormCreate();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&*form));
        // The notices about the folders come with the rebuild behind the start.
        form->Player().WaitForBackgroundRebuild();
        QApplication::processEvents();
    }
    void ClickPanel() {
        QTest::mouseClick(form->MInfo->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QApplication::processEvents(); // the click is handled from the event loop
    }
    QString Memo() const { return form->MInfo->toPlainText(); }

    std::optional<StartFolder> folder;
    std::optional<TPlaylistForm> form;
};

TEST_F(InfoNoticesTest, AFirstStartShowsTheWayAndAClickOpensTheFolderPage) {
    UseFolder({});
    Start();
    EXPECT_EQ(form->GInfo->title(), QStringLiteral("Willkommen!"));
    EXPECT_TRUE(Memo().contains(QStringLiteral("Menü → Einstellungen → Playlist-Ordner")));
    EXPECT_TRUE(Memo().contains(QStringLiteral("Strg+P")));
    EXPECT_EQ(form->MInfo->lineWrapMode(), QPlainTextEdit::WidgetWidth);

    TSettingsForm settings(state, *form, &*form);
    SettingsForm = &settings;
    QWidget* page = nullptr;
    ModalCloser closer([&](QWidget* modal) {
        page = static_cast<TSettingsForm*>(modal)->Pager->currentWidget();
        static_cast<QDialog*>(modal)->reject();
    });
    ClickPanel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closer.titles.empty(); }, 2000));
    EXPECT_EQ(closer.titles, std::vector<std::string>{"zarnu::Einstellungen"});
    EXPECT_EQ(page, settings.PDirs);
    SettingsForm = nullptr;
}

TEST_F(InfoNoticesTest, CtrlPOpensTheFolderPageTheWelcomeNamesWhileNoFolderIsSet) {
    fixtures::TempDir music;
    WriteTones(music, 1, 2.0);
    struct Case {
        std::vector<std::string> includes;
        bool folderPage;
    };
    const Case cases[] = {{{}, true}, {{music.path()}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.includes.size());
        UseFolder(c.includes);
        Start();
        {
            TSettingsForm settings(state, *form, &*form);
            SettingsForm = &settings;
            settings.Pager->setCurrentWidget(settings.PMisc);
            QWidget* page = nullptr;
            ModalCloser closer([&](QWidget* modal) {
                page = static_cast<TSettingsForm*>(modal)->Pager->currentWidget();
                static_cast<QDialog*>(modal)->reject();
            });
            form->LList->setFocus();
            QTest::keyClick(form->LList, Qt::Key_P, Qt::ControlModifier);
            EXPECT_EQ(closer.titles, std::vector<std::string>{"zarnu::Einstellungen"});
            EXPECT_EQ(page, c.folderPage ? settings.PDirs : settings.PMisc);
            SettingsForm = nullptr;
        }
        form.reset();
        folder.reset();
    }
}

TEST_F(InfoNoticesTest, AMissingIncludeFolderIsNamedAndItsTitlesCountedAsKept) {
    fixtures::TempDir music;
    const std::vector<std::string> tones = WriteTones(music, 2, 2.0);
    const std::string missing = music.file("usb-stick");
    UseFolder({music.path(), missing});
    {
        // The last session knew a title on the stick.
        TPlaylist last;
        TPlaylistItem item;
        InitItem(item);
        item.FileName = missing + "/lied.mp3";
        item.Title = "Lied";
        item.Length = 180000;
        last.AddItem(item);
        last.SaveToFile(folder->dir.file("zarnu.pl"));
    }
    Start();
    ASSERT_NE(state.CurStream, 0u) << "the jukebox plays what it has";
    EXPECT_EQ(Memo(), QString::fromStdString("Nicht gefunden: " + missing +
                                             " – die Titel bleiben erhalten"));
    EXPECT_TRUE(form->Stats->text().endsWith(QStringLiteral(" (1 aufbewahrt)")))
        << form->Stats->text().toStdString();

    ClickPanel();
    EXPECT_EQ(form->GInfo->title(), QStringLiteral("Datei-Informationen"));
    EXPECT_FALSE(Memo().contains(QStringLiteral("Nicht gefunden")));
}

TEST_F(InfoNoticesTest, AFolderThatCannotBeReadIsNamedWithTheReasonAndItsTitlesKept) {
    ZARNU_RUN_UNPRIVILEGED();
    fixtures::TempDir music;
    WriteTones(music, 2, 2.0);
    const std::string locked = music.file("locked");
    std::filesystem::create_directory(locked);
    fixtures::WriteBytes(locked + "/lied.mp3", "x");
    UseFolder({music.path()});
    {
        TPlaylist last;
        TPlaylistItem item;
        InitItem(item);
        item.FileName = locked + "/lied.mp3";
        item.Title = "Lied";
        item.Rating = 7;
        last.AddItem(item);
        last.SaveToFile(folder->dir.file("zarnu.pl"));
    }
    // Listed, but no entry's information can be read.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read);
    Start();
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    ASSERT_NE(state.CurStream, 0u) << "the jukebox plays what it has";
    EXPECT_EQ(form->GInfo->title(), QStringLiteral("Ordner nicht lesbar"));
    EXPECT_EQ(Memo(), QString::fromStdString("Nicht lesbar: " + locked +
                                             " (keine Berechtigung) – die Titel bleiben erhalten"));
    EXPECT_TRUE(form->Stats->text().endsWith(QStringLiteral(" (1 aufbewahrt)")))
        << form->Stats->text().toStdString();
}

TEST_F(InfoNoticesTest, ATitleThatCannotBePlayedShowsWithoutLengthAndTheReason) {
    fixtures::TempDir music;
    WriteTones(music, 2, 2.0);
    UseFolder({music.path()});
    Start();
    form->Player().SetRetryDelay(50ms);
    ASSERT_NE(state.CurItem, nullptr);
    TPlaylistItem* bad = state.CurItem;
    std::remove(bad->FileName.c_str());
    form->Player().PlayTitle(bad->Index);

    const QString title = QString::fromStdString(bad->Title);
    EXPECT_EQ(form->LTitle->text(), title);
    EXPECT_EQ(form->LTotal->text(), QStringLiteral("\u2014"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("zarnu :: ") + title);
    // The window's words first, then the system's own for the file.
    const QString why = QString::fromStdString(
        std::make_error_code(std::errc::no_such_file_or_directory).message());
    EXPECT_TRUE(Memo().startsWith(
        QStringLiteral("Datei kann nicht abgespielt werden\nDie Datei wurde nicht gefunden.\n"
                       "Datei kann nicht geöffnet werden: ") +
        why + QStringLiteral("\n")))
        << Memo().toStdString();
    // A moment later the next title starts and the panel shows its information.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return state.CurItem != bad && state.CurStream != 0; }, 2000));
    EXPECT_EQ(form->LTitle->text().toStdString(), state.CurItem->Title);
    EXPECT_FALSE(Memo().contains(QStringLiteral("nicht abgespielt")));
}

TEST_F(InfoNoticesTest, ALibraryFileThatCannotBeReadIsNamedAndNeverWritten) {
    ZARNU_RUN_UNPRIVILEGED();
    fixtures::TempDir music;
    WriteTones(music, 2, 2.0);
    UseFolder({music.path()});
    const std::string library = folder->dir.file("zarnu.pl");
    const std::string bytes(64, '\x01');
    fixtures::WriteBytes(library, bytes);
    ::chmod(library.c_str(), 0200);
    Start();
    ASSERT_NE(state.CurStream, 0u) << "the jukebox plays what it finds";
    EXPECT_EQ(form->GInfo->title(), QStringLiteral("Bibliothek nicht geladen"));
    EXPECT_TRUE(Memo().startsWith(QStringLiteral("zarnu.pl ist nicht lesbar (")))
        << Memo().toStdString();
    EXPECT_TRUE(Memo().contains(QStringLiteral("Die Datei wird nicht überschrieben")));
    form->Player().FlushSaves();
    form->Player().Tick();
    EXPECT_TRUE(form->Stats->text().startsWith(
        QStringLiteral("Speichern fehlgeschlagen: zarnu.pl ist nicht lesbar (")))
        << form->Stats->text().toStdString();
    EXPECT_FALSE(form->Player().SaveLibrary());
    form.reset(); // its last save too
    ::chmod(library.c_str(), 0644);
    EXPECT_TRUE(fixtures::ReadBytes(library) == bytes) << "written over";
}

TEST_F(InfoNoticesTest, WithoutTheFoldersLockTheLibraryIsWrittenOnlyOnceItIsTaken) {
    fixtures::TempDir music;
    WriteTones(music, 2, 2.0);
    UseFolder({music.path()});
    // Another jukebox holds the lock as the window starts.
    auto other = std::make_optional<InstanceLock>();
    ASSERT_EQ(other->Acquire("zarnu.lock"), InstanceLock::Result::Acquired);
    InstanceLock mine;
    ASSERT_EQ(mine.Acquire("zarnu.lock"), InstanceLock::Result::Busy);
    form.emplace(state);
    form->Player().GuardSaves(std::move(mine));
    form->FormCreate();
    form->show();
    EXPECT_EQ(form->GInfo->title(), QStringLiteral("Bibliothek nicht gesperrt"));
    EXPECT_TRUE(Memo().startsWith(QStringLiteral("zarnu.lock ist gesperrt")))
        << Memo().toStdString();
    form->Player().FlushSaves(); // the save after the start's rebuild
    form->Player().Tick();
    EXPECT_TRUE(form->Stats->text().startsWith(
        QStringLiteral("Speichern fehlgeschlagen: zarnu.lock ist gesperrt")))
        << form->Stats->text().toStdString();
    EXPECT_FALSE(std::filesystem::exists(folder->dir.file("zarnu.pl")));

    other.reset();
    EXPECT_TRUE(form->Player().SaveLibrary());
    EXPECT_TRUE(std::filesystem::exists(folder->dir.file("zarnu.pl")));
    form->Player().Tick();
    EXPECT_FALSE(form->Stats->text().startsWith(QStringLiteral("Speichern fehlgeschlagen")));
    // It stays taken: a second jukebox is kept out now.
    InstanceLock late;
    EXPECT_EQ(late.Acquire("zarnu.lock"), InstanceLock::Result::Busy);
}

// A start whose rebuild finds the library as the file holds it writes
// nothing; one whose file loaded with damage writes it anew at once.
TEST_F(InfoNoticesTest, AnUnchangedLibraryIsNotWrittenAgainAtTheStart) {
    fixtures::TempDir music;
    WriteTones(music, 2, 2.0);
    UseFolder({music.path()});
    Start();
    form->Player().FlushSaves();
    form.reset();
    const std::string library = folder->dir.file("zarnu.pl");
    const auto written = [&library] {
        struct stat st {};
        ::stat(library.c_str(), &st);
        return std::pair(st.st_ino, st.st_mtim.tv_sec);
    };
    const timespec old[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, library.c_str(), old, 0), 0);
    const auto before = written();

    Start();
    ASSERT_NE(state.CurStream, 0u) << "the kept library plays";
    form->Player().FlushSaves();
    EXPECT_EQ(written(), before) << "rewritten though nothing changed";
    form.reset();

    std::string bytes = fixtures::ReadBytes(library);
    bytes[0] = static_cast<char>(bytes[0] + 1); // a count word that does not match the entries
    fixtures::WriteBytes(library, bytes);
    ASSERT_EQ(::utimensat(AT_FDCWD, library.c_str(), old, 0), 0);
    const auto damaged = written();
    Start();
    form->Player().FlushSaves();
    EXPECT_NE(written(), damaged) << "a damaged file waits for the end of the session";
    EXPECT_TRUE(std::filesystem::exists(library + ".damaged"));
}

} // namespace
} // namespace zarnu::test

namespace zarnu::test {
namespace {

// The row of the list that shows the title with the path, -1 for none.
int RowOf(const JukeboxState& state, const std::string& path) {
    const std::int32_t position = state.MainPlaylist->FindItem(path);
    for (std::size_t row = 0; row < state.ViewOrder.size(); ++row)
        if (state.ViewOrder[row] == position)
            return static_cast<int>(row);
    return -1;
}

// With titles in the library file the jukebox plays before the folders are
// read; the rebuild's result then takes the library's place: the votes given
// meanwhile stay, the current title and the selected row stay, a new file
// joins, and a title whose file is gone is gone from the draws.
TEST_F(InfoNoticesTest, AStartWithALibraryPlaysFirstAndTakesTheRebuildInPlace) {
    fixtures::TempDir music;
    const std::vector<std::string> tones = WriteTones(music, 3, 2.0);
    UseFolder({music.path()});
    const std::string gone = music.file("weg.wav");
    SaveToneLibrary(folder->dir.file("zarnu.pl"), {tones[0], tones[1], gone});
    form.emplace(state);
    form->FormCreate();
    form->show();
    ASSERT_EQ(state.MainPlaylist->Count(), 3) << "the library file's titles, before the rebuild";
    if (form->Player().BackgroundRebuildRunning()) {
        EXPECT_TRUE(form->RebuildPie->isVisible()) << "the pie shows the rebuild under way";
    }
    EXPECT_GE(state.MainPlaylist->FindItem(gone), 0);
    // The rebuild is done but not taken in: that waits for the event loop.
    form->Player().WaitForBackgroundRebuild();
    // The first title's start is through (it selects its row); then one
    // that is there plays.
    form->Player().FinishTitleReads();
    form->Player().PlayTitle(state.MainPlaylist->FindItem(tones[0]));
    form->Player().FinishTitleReads();
    ASSERT_NE(state.CurStream, 0u);
    TPlaylistItem& voted = *state.MainPlaylist->GetItem(state.MainPlaylist->FindItem(tones[0]));
    voted.Rating = 9;
    voted.Plays = 4;
    form->LList->selectionModel()->select(form->LListRows->index(RowOf(state, tones[1])),
                                          QItemSelectionModel::ClearAndSelect);
    const std::string current = tones[0];

    for (int i = 0; i < 200 && state.MainPlaylist->FindItem(gone) >= 0; ++i)
        QTest::qWait(10);
    EXPECT_EQ(state.MainPlaylist->FindItem(gone), -1) << "the gone title is drawn no more";
    ASSERT_GE(state.MainPlaylist->FindItem(tones[2]), 0) << "the new file joined";
    EXPECT_EQ(state.MainPlaylist->Count(), 3);
    const TPlaylistItem& kept =
        *state.MainPlaylist->GetItem(state.MainPlaylist->FindItem(tones[0]));
    EXPECT_EQ(kept.Rating, 9) << "a vote given during the rebuild is kept";
    EXPECT_EQ(kept.Plays, 4);
    EXPECT_EQ(form->LListRows->rowCount(), 3);
    const QModelIndexList selected = form->LList->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().row(), RowOf(state, tones[1])) << "the selection follows its title";
    ASSERT_NE(state.CurItem, nullptr);
    EXPECT_EQ(state.CurItem->FileName, current) << "the current title stays current";
    EXPECT_EQ(state.CurItem, state.MainPlaylist->GetItem(state.CurItem->Index));
    for (int i = 0; i < 200 && state.CurStream == 0; ++i)
        QTest::qWait(10);
    EXPECT_NE(state.CurStream, 0u) << "it plays on";
    for (int i = 0; i < 50 && form->RebuildPie->isVisible(); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(form->RebuildPie->isVisible()) << "the pie goes with the rebuild";
}

} // namespace
} // namespace zarnu::test

namespace zarnu::test {
namespace {

// "Neu einlesen" reads the folders again behind the jukebox: a file copied in
// since joins, one removed leaves, and the title playing plays on.
TEST_F(InfoNoticesTest, ReadingAgainTakesInWhatChangedInTheFolders) {
    fixtures::TempDir music;
    const std::vector<std::string> tones = WriteTones(music, 2, 2.0);
    UseFolder({music.path()});
    Start();
    ASSERT_EQ(state.MainPlaylist->Count(), 2);
    form->Player().PlayTitle(state.MainPlaylist->FindItem(tones[0]));
    form->Player().FinishTitleReads();
    std::filesystem::copy_file(tones[0], music.file("neu.wav"));
    std::filesystem::remove(tones[1]);

    form->MRescan->trigger();
    EXPECT_TRUE(form->RebuildPie->isVisible());
    form->Player().WaitForBackgroundRebuild();
    QApplication::processEvents();
    EXPECT_GE(state.MainPlaylist->FindItem(music.file("neu.wav")), 0) << "the new file joined";
    EXPECT_EQ(state.MainPlaylist->FindItem(tones[1]), -1) << "the removed file left";
    ASSERT_NE(state.CurItem, nullptr);
    EXPECT_EQ(state.CurItem->FileName, tones[0]);
    EXPECT_NE(state.CurStream, 0u);
}

} // namespace
} // namespace zarnu::test

namespace zarnu::test {
namespace {

// A folder that comes back brings its kept titles back, with their votes,
// and the notice that named it goes.
TEST_F(InfoNoticesTest, AFolderThatComesBackBringsItsTitlesAndTheNoticeGoes) {
    fixtures::TempDir music;
    const std::vector<std::string> tones = WriteTones(music, 1, 2.0);
    const std::string stick = music.file("usb-stick");
    UseFolder({music.path(), stick});
    {
        TPlaylist last;
        for (const std::string& path : {tones[0], stick + "/lied.wav"}) {
            TPlaylistItem item;
            InitItem(item);
            item.FileName = path;
            item.Title = "Lied";
            item.Rating = 5;
            item.Length = 2000;
            last.AddItem(item);
        }
        last.SaveToFile(folder->dir.file("zarnu.pl"));
    }
    Start();
    ASSERT_TRUE(Memo().startsWith(QStringLiteral("Nicht gefunden: "))) << Memo().toStdString();
    EXPECT_EQ(state.MainPlaylist->FindItem(stick + "/lied.wav"), -1) << "kept aside";

    std::filesystem::create_directory(stick);
    std::filesystem::copy_file(tones[0], stick + "/lied.wav");
    form->MRescan->trigger();
    form->Player().WaitForBackgroundRebuild();
    QApplication::processEvents();
    const std::int32_t back = state.MainPlaylist->FindItem(stick + "/lied.wav");
    ASSERT_GE(back, 0) << "the kept title is back";
    EXPECT_EQ(state.MainPlaylist->GetItem(back)->Rating, 5);
    EXPECT_FALSE(Memo().contains(QStringLiteral("Nicht gefunden"))) << Memo().toStdString();
}

} // namespace
} // namespace zarnu::test

namespace zarnu::test {
namespace {

// A file copied into a watched folder is in the list within two seconds,
// without a click; so is the title of a folder that comes back.
TEST_F(InfoNoticesTest, AFileCopiedInJoinsTheListWithinTwoSeconds) {
    fixtures::TempDir music;
    const std::vector<std::string> tones = WriteTones(music, 1, 2.0);
    const std::string album = music.file("Album");
    std::filesystem::create_directory(album);
    UseFolder({music.path()});
    Start();
    ASSERT_NE(form->Player().Watch(), nullptr);
    struct Case {
        const char* what;
        std::string path;
        std::function<void()> copy;
    };
    const Case cases[] = {
        {"a file copied in", album + "/neu.wav",
         [&] { std::filesystem::copy_file(tones[0], album + "/neu.wav"); }},
        {"a folder that comes back", music.file("Zurueck/lied.wav"),
         [&] {
             const std::string away = music.file("weg");
             std::filesystem::create_directory(away);
             std::filesystem::copy_file(tones[0], away + "/lied.wav");
             std::filesystem::rename(away, music.file("Zurueck"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        c.copy();
        while (state.MainPlaylist->FindItem(c.path) < 0 &&
               std::chrono::steady_clock::now() - start < 3s)
            QTest::qWait(20);
        ASSERT_GE(state.MainPlaylist->FindItem(c.path), 0);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, 2s);
        RecordProperty(
            c.path == album + "/neu.wav" ? "copied_in_ms" : "folder_back_ms",
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        EXPECT_GE(RowOf(state, c.path), 0) << "drawn in the list";
    }
}

// With too few watches the information panel says that the folders are read
// at intervals.
TEST_F(InfoNoticesTest, AWatchLimitIsToldAndTheFoldersAreReadAtIntervals) {
    fixtures::TempDir music;
    WriteTones(music, 1, 2.0);
    for (int i = 0; i < 3; ++i)
        std::filesystem::create_directory(music.file("f" + std::to_string(i)));
    UseFolder({music.path()});
    form.emplace(state);
    form->Player().SetWatchLimit(2);
    form->FormCreate();
    form->show();
    form->Player().WaitForBackgroundRebuild();
    QApplication::processEvents();
    ASSERT_NE(form->Player().Watch(), nullptr);
    EXPECT_TRUE(form->Player().Watch()->Limited());
    EXPECT_EQ(form->GInfo->title(), QString::fromUtf8("Ordnerüberwachung"));
    EXPECT_TRUE(Memo().contains(QStringLiteral("10 Sekunden neu eingelesen")))
        << Memo().toStdString();
}

} // namespace
} // namespace zarnu::test

namespace zarnu::test {
namespace {

// Votes and plays given while the folders are read, for a title whose folder
// goes away in that reading, stay in the record kept aside for it: they are
// written with the library, and a folder renamed away and back meanwhile
// brings its title back with them, and the notice that named it goes.
TEST_F(InfoNoticesTest, VotesGivenWhileAFolderGoesAwayStayWithItsKeptTitles) {
    struct Case {
        const char* what;
        bool back;
    };
    for (const Case c : {Case{"stays away", false}, Case{"renamed away and back", true}}) {
        SCOPED_TRACE(c.what);
        fixtures::TempDir music;
        fixtures::TempDir drives;
        const std::vector<std::string> tones = WriteTones(music, 1, 2.0);
        const std::string stick = drives.file("usb-stick");
        const std::string away = drives.file("weg");
        const std::string song = stick + "/lied.wav";
        std::filesystem::create_directory(stick);
        std::filesystem::copy_file(tones[0], song);
        UseFolder({music.path(), stick});
        SaveToneLibrary(folder->dir.file("zarnu.pl"), {tones[0], song}, 5, 1);
        Start();
        ASSERT_GE(state.MainPlaylist->FindItem(song), 0);

        std::filesystem::rename(stick, away);
        form->MRescan->trigger();
        // The reading is done, its result not yet taken in: meanwhile the
        // title gets votes and a play.
        form->Player().WaitForBackgroundRebuild();
        TPlaylistItem& voted = *state.MainPlaylist->GetItem(state.MainPlaylist->FindItem(song));
        voted.Rating = 8;
        voted.Plays = 3;
        if (c.back)
            std::filesystem::rename(away, stick);
        QApplication::processEvents();
        ASSERT_EQ(state.MainPlaylist->FindItem(song), -1) << "kept aside";
        ASSERT_EQ(state.MainPlaylist->DormantCount(), 1);
        EXPECT_EQ(state.MainPlaylist->Dormant(0)->Rating, 8);
        EXPECT_EQ(state.MainPlaylist->Dormant(0)->Plays, 3);
        EXPECT_TRUE(Memo().startsWith(QStringLiteral("Nicht gefunden: "))) << Memo().toStdString();

        if (c.back) {
            const auto start = std::chrono::steady_clock::now();
            while ((state.MainPlaylist->FindItem(song) < 0 ||
                    form->Player().BackgroundRebuildRunning()) &&
                   std::chrono::steady_clock::now() - start < 4s)
                QTest::qWait(20);
            const std::int32_t back = state.MainPlaylist->FindItem(song);
            ASSERT_GE(back, 0) << "the title is back";
            EXPECT_EQ(state.MainPlaylist->GetItem(back)->Rating, 8);
            EXPECT_EQ(state.MainPlaylist->GetItem(back)->Plays, 3);
            EXPECT_EQ(form->LListRows->rowCount(), 2) << "drawn in the list";
            EXPECT_FALSE(Memo().contains(QStringLiteral("Nicht gefunden"))) << Memo().toStdString();
        }
        form.reset(); // writes the library
        TPlaylist saved;
        saved.LoadFromFile(folder->dir.file("zarnu.pl"));
        const TPlaylistItem* kept = saved.GetItem(saved.FindItem(song));
        ASSERT_NE(kept, nullptr) << "written";
        EXPECT_EQ(kept->Rating, 8);
        EXPECT_EQ(kept->Plays, 3);
        folder.reset();
    }
}

} // namespace
} // namespace zarnu::test
