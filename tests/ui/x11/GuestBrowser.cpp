// Guests vote from a real browser: the jukebox on the demo library under
// Xvfb, its guests' window's QR code read by zbarimg, and Debian's chromium
// driven headless (tests/browser/guests.mjs) voting on the page it opens.
#include "common/Globals.h"
#include "fixtures/Fixtures.h"
#include "guests/GuestService.h"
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
#include <QProcess>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zarnu::test {
namespace {

std::uint16_t FreeLoopbackPort() {
    mhd::Listener probe("127.0.0.1", 0);
    return probe.Port();
}

// The rating as the window's list tells it for the row of this title.
QString ListRating(TPlaylistForm& form, const TPlaylistItem* item) {
    const QModelIndex index = form.LListRows->index(RowOfTitle(item->Index));
    return index.data(Qt::ToolTipRole).toString().section(QLatin1Char('\n'), 1);
}

TEST(GuestBrowser, PhonesVoteFromTheAddressInTheQrCode) {
    const std::string driver = std::string(ZARNU_BROWSER_DIR) + "/guests.mjs";
    if (!std::filesystem::exists("/usr/bin/chromium") ||
        !std::filesystem::exists(std::string(ZARNU_BROWSER_DIR) + "/node_modules/puppeteer-core"))
        GTEST_SKIP() << "chromium or puppeteer-core missing: run scripts/install-deps.sh";

    fixtures::TempDir dir;
    ASSERT_FALSE(fixtures::MakeDemoLibrary(dir.file("music")).empty());
    const std::uint16_t port = FreeLoopbackPort();
    std::ofstream(dir.file("zarnu.ini"))
        << "[zarnu]\nSoundOutput=" << kOutputSilent << "\nMaxVotings=2\nGuestVoting=1\n"
        << "GuestHost=127.0.0.1\nGuestPort=" << port << "\nGuestQuorum=1\n"
        << "[IncludeDirs]\nn=1\n1=" << dir.file("music") << "\n";
    WorkingDirectory inDir(dir.path());
    InitGlobals();

    TPlaylistForm form;
    form.FormCreate();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(form.Guests().Running()) << form.Guests().Error();
    ASSERT_NE(CurItem, nullptr);

    form.MGuests->trigger();
    TGuestForm* guests = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* g = qobject_cast<TGuestForm*>(w); g && g->isVisible())
            guests = g;
    ASSERT_NE(guests, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(guests));
    const std::string address = ReadQrCode(guests->QR->grab().toImage(), dir.file("code.png"));
    ASSERT_EQ(address, form.Guests().Address());
    EXPECT_EQ(address.rfind("http://127.0.0.1:" + std::to_string(port) + "/?k=", 0), 0u);

    QProcess node;
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start(QStringLiteral("node"),
               {QString::fromStdString(driver), QString::fromStdString(address)});
    ASSERT_TRUE(node.waitForStarted(10000));
    const TPlaylistItem* voted = CurItem;
    std::vector<std::string> said;
    QElapsedTimer clock;
    clock.start();
    std::string pending;
    while (clock.elapsed() < 90000 && node.state() != QProcess::NotRunning) {
        QTest::qWait(20); // the jukebox's event loop: votes come through it
        pending += node.readAllStandardOutput().toStdString();
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            said.push_back(line);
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
                ASSERT_NE(CurItem, nullptr);
                EXPECT_EQ(line.substr(5, line.rfind(" | ") - 5),
                          CurItem->Title + " | " + CurItem->Title);
            }
        }
    }
    node.waitForFinished(10000);
    std::string all;
    for (const std::string& line : said)
        all += line + "\n";
    EXPECT_EQ(node.exitCode(), 0) << all;
    ASSERT_EQ(said.size(), 3u) << all;
    EXPECT_EQ(said[2].rfind("NEXT ", 0), 0u) << all;
}

} // namespace
} // namespace zarnu::test
