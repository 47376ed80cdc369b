// Guests vote from a real browser: the jukebox on the demo library under
// Xvfb, its guests' window's QR code read by zbarimg, and Debian's chromium
// driven headless (tests/browser/*.mjs) on the page it opens.
#include "common/JukeboxState.h"
#include "fixtures/Fixtures.h"
#include "guests/GuestService.h"
#include "guests/GuestToken.h"
#include "lib/microhttpd/Listener.h"
#include "player/support/WorkingDirectory.h"
#include "sound/Sound.h"
#include "ui/GuestForm.h"
#include "ui/PlaylistForm.h"
#include "ui/QrView.h"
#include "ui/TitleListModel.h"
#include "ui/support/QrReader.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

namespace zarnu::test {
namespace {

std::uint16_t FreeLoopbackPort() {
    mhd::Listener probe("127.0.0.1", 0);
    return probe.Port();
}

// The rating as the window's list tells it for the row of this title.
QString ListRating(TPlaylistForm& form, const TPlaylistItem* item) {
    const QModelIndex index = form.LListRows->index(RowOfTitle(form.Jukebox(), item->Index));
    return index.data(Qt::ToolTipRole).toString().section(QLatin1Char('\n'), 1);
}

bool BrowserMissing() {
    return !std::filesystem::exists("/usr/bin/chromium") ||
           !std::filesystem::exists(std::string(ZARNU_BROWSER_DIR) +
                                    "/node_modules/puppeteer-core");
}

// Runs a driver of tests/browser on the address, the jukebox's event loop
// turning meanwhile; each line it prints goes to onLine, which may answer on
// the driver's input. Returns every line, the exit code last.
std::vector<std::string> Drive(const std::string& script, const std::string& address,
                               const std::function<void(const std::string&, QProcess&)>& onLine,
                               const QStringList& more = {}) {
    QProcess node;
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start(QStringLiteral("node"),
               QStringList{QString::fromStdString(std::string(ZARNU_BROWSER_DIR) + "/" + script),
                           QString::fromStdString(address)} +
                   more);
    std::vector<std::string> said;
    if (!node.waitForStarted(10000))
        return {"not started"};
    QElapsedTimer clock;
    clock.start();
    std::string pending;
    while (clock.elapsed() < 120000 && node.state() != QProcess::NotRunning) {
        QTest::qWait(20); // the jukebox's event loop: votes come through it
        pending += node.readAllStandardOutput().toStdString();
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            said.push_back(line);
            onLine(line, node);
        }
    }
    if (node.state() != QProcess::NotRunning) {
        node.kill();
        said.push_back("timed out");
    }
    node.waitForFinished(10000);
    said.push_back("exit " + std::to_string(node.exitCode()));
    return said;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

// The jukebox on the demo library with its guests' server on a loopback
// port, the guests' window open; the address read from its QR code.
class GuestBrowser : public ::testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override {
        if (BrowserMissing())
            GTEST_SKIP() << "chromium or puppeteer-core missing: run scripts/install-deps.sh";
        ASSERT_FALSE(fixtures::MakeDemoLibrary(dir_.file("music")).empty());
        port_ = FreeLoopbackPort();
        std::ofstream(dir_.file("zarnu.ini"))
            << "[zarnu]\nSoundOutput=" << kOutputSilent << "\nMaxVotings=2\nGuestVoting=1\n"
            << "GuestHost=127.0.0.1\nGuestPort=" << port_ << "\nGuestQuorum=1\n"
            << "[IncludeDirs]\nn=1\n1=" << dir_.file("music") << "\n";
        inDir_.emplace(dir_.path());
        InitGlobals(state);
        form_.emplace(state);
        form_->FormCreate();
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&*form_));
        ASSERT_TRUE(form_->Guests().Running()) << form_->Guests().Error();
        ASSERT_NE(state.CurItem, nullptr);

        form_->MGuests->trigger();
        TGuestForm* guests = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* g = qobject_cast<TGuestForm*>(w); g && g->isVisible())
                guests = g;
        ASSERT_NE(guests, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(guests));
        address_ = ReadQrCode(guests->QR->grab().toImage(), dir_.file("code.png"));
        ASSERT_EQ(address_, form_->Guests().Address());
        EXPECT_EQ(address_.rfind("http://127.0.0.1:" + std::to_string(port_) + "/?k=", 0), 0u);
    }
    void TearDown() override {
        form_.reset();
        inDir_.reset();
    }

    fixtures::TempDir dir_;
    std::uint16_t port_ = 0;
    std::optional<WorkingDirectory> inDir_;
    std::optional<TPlaylistForm> form_;
    std::string address_;
};

TEST_F(GuestBrowser, PhonesVoteFromTheAddressInTheQrCode) {
    TPlaylistForm& form = *form_;
    const TPlaylistItem* voted = state.CurItem;
    const std::vector<std::string> said =
        Drive("guests.mjs", address_, [&](const std::string& line, QProcess& node) {
            if (line.rfind("TITLE ", 0) == 0) {
                EXPECT_EQ(line.substr(6), voted->Title);
            } else if (line.rfind("VOTED ", 0) == 0) {
                EXPECT_EQ(voted->Rating, 1);
                // The window's list shows the guest's vote at once, in words.
                EXPECT_EQ(ListRating(form, voted).toStdString(), "Stimmensumme +1, 1-mal gespielt");
                EXPECT_NE(line.find(voted->RatingText + " | Deine Stimme"), std::string::npos)
                    << line;
                form.BSkip->click(); // the window's skip goes on as ever
                node.write("GO\n");
            } else if (line.rfind("NEXT ", 0) == 0) {
                ASSERT_NE(state.CurItem, nullptr);
                EXPECT_EQ(line.substr(5, line.rfind(" | ") - 5),
                          state.CurItem->Title + " | " + state.CurItem->Title);
            }
        });
    ASSERT_EQ(said.size(), 4u) << Joined(said);
    EXPECT_EQ(said[2].rfind("NEXT ", 0), 0u) << Joined(said);
    EXPECT_EQ(said[3], "exit 0") << Joined(said);
}

// Another site's page in the guest's own browser sends votes in every way a
// page may (forms, fetches with and without CORS): none counts. Then the
// page tells what happens to the jukebox: stopped, back, a renewed code.
TEST_F(GuestBrowser, AnotherSiteCannotVoteAndThePageTellsWhatHappens) {
    GuestService& service = form_->Guests();
    const TPlaylistItem* current = state.CurItem;
    const int rating = current->Rating;
    int votes = 0;
    QObject::connect(&service, &GuestService::voteApplied, [&] { ++votes; });
    const std::vector<std::string> said =
        Drive("truth.mjs", address_, [&](const std::string& line, QProcess& node) {
            if (line.rfind("ATTACKED ", 0) == 0) {
                QTest::qWait(300); // a vote that got through would be applied by now
                EXPECT_EQ(state.CurItem, current);
                EXPECT_EQ(current->Rating, rating);
                EXPECT_EQ(votes, 0);
                state.GuestVoting = false;
                service.Apply();
                EXPECT_FALSE(service.Running());
                node.write("STOPPED\n");
            } else if (line == "UNREACHABLE") {
                state.GuestVoting = true;
                service.Apply();
                EXPECT_TRUE(service.Running()) << service.Error();
                node.write("BACK\n");
            } else if (line == "CLEAR") {
                state.GuestToken = NewGuestToken();
                service.Apply();
                EXPECT_TRUE(service.Running()) << service.Error();
                node.write(QByteArray::fromStdString("RENEWED " + service.Address() + "\n"));
            }
        });
    const std::vector<std::string> expected{"ATTACKED 4", "UNREACHABLE", "CLEAR",
                                            "EXPIRED",    "ISOLATED",    "exit 0"};
    ASSERT_EQ(said.size(), expected.size() + 1) << Joined(said);
    EXPECT_EQ(said[0].rfind("READY ", 0), 0u) << Joined(said);
    EXPECT_EQ(std::vector<std::string>(said.begin() + 1, said.end()), expected) << Joined(said);
}

// A guest searches two titles on the phone and wishes them: the first plays
// next instead of a draw, the second the host removes in the guests' window.
TEST_F(GuestBrowser, AGuestsWishPlaysNextAndTheHostRemovesOne) {
    TPlaylistForm& form = *form_;
    std::vector<const TPlaylistItem*> wished;
    for (std::int32_t i = 0; i < state.MainPlaylist->Count() && wished.size() < 2; ++i)
        if (state.MainPlaylist->GetItem(i) != state.CurItem)
            wished.push_back(state.MainPlaylist->GetItem(i));
    ASSERT_EQ(wished.size(), 2u);
    TGuestForm* guests = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* g = qobject_cast<TGuestForm*>(w); g && g->isVisible())
            guests = g;
    ASSERT_NE(guests, nullptr);
    int step = 0;
    const std::vector<std::string> said = Drive(
        "wishes.mjs", address_,
        [&](const std::string& line, QProcess& node) {
            if (line.rfind("WISHED ", 0) != 0)
                return;
            const TPlaylistItem* title = wished[static_cast<std::size_t>(step)];
            ASSERT_EQ(guests->LWishList->count(), 1);
            EXPECT_EQ(guests->LWishList->item(0)->text().toStdString(), title->Title + " (1)");
            if (step++ == 0) {
                form.BSkip->click(); // the next title is the wish, not a draw
                ASSERT_NE(state.CurItem, nullptr);
                EXPECT_EQ(state.CurItem, title);
            } else {
                guests->LWishList->setCurrentRow(0);
                ASSERT_TRUE(guests->BRemoveWish->isEnabled());
                guests->BRemoveWish->click();
            }
            EXPECT_EQ(guests->LWishList->count(), 0);
            node.write("GO\n");
        },
        {QString::fromStdString(wished[0]->Title), QString::fromStdString(wished[1]->Title)});
    ASSERT_EQ(said.size(), 5u) << Joined(said);
    EXPECT_EQ(said[0], "WISHED " + wished[0]->Title + " (1)") << Joined(said);
    EXPECT_EQ(said[1], "PLAYING") << Joined(said);
    EXPECT_EQ(said[2], "WISHED " + wished[1]->Title + " (1)") << Joined(said);
    EXPECT_EQ(said[3], "REMOVED") << Joined(said);
    EXPECT_EQ(said[4], "exit 0") << Joined(said);
}

} // namespace
} // namespace zarnu::test
