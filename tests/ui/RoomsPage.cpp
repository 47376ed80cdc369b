// The settings page "Räume" against a real snapserver with two snapclients
// recording what they play, while the Snapcast output sends a tone: the
// page lists the rooms, follows the server's notifications, and a volume
// changed there changes that room's level only.
#include "common/JukeboxState.h"
#include "fixtures/Fixtures.h"
#include "fixtures/SnapServer.h"
#include "player/support/FakeSettingsHost.h"
#include "player/support/SettingsState.h"
#include "sound/Sound.h"
#include "ui/SettingsForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

using namespace zarnu;
using namespace std::chrono_literals;

namespace {

// The left channel's loudness over the last half second a client recorded.
double RecentLevel(const std::string& path) {
    const std::string bytes = test::FileText(path);
    const std::size_t frames = bytes.size() / 4;
    const std::size_t from = frames > 24000 ? frames - 24000 : 0;
    double sum = 0;
    for (std::size_t i = from; i < frames; ++i) {
        std::int16_t v = 0;
        std::memcpy(&v, bytes.data() + 4 * i, 2);
        sum += static_cast<double>(v) * v;
    }
    return frames > from ? std::sqrt(sum / static_cast<double>(frames - from)) / 32767.0 : 0.0;
}

// Lets the event loop run until `done` holds; false after `limit`.
template <typename Done> bool ProcessUntil(Done done, std::chrono::milliseconds limit = 10s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        QTest::qWait(20);
    }
    return true;
}

class RoomsPageTest : public testing::Test {
  protected:
    JukeboxState state;

    void SetUp() override {
        if (!server.Start())
            GTEST_SKIP() << "snapserver cannot start here (is the snapserver package "
                            "installed?); its log: "
                         << server.Log();
        test::UseSettings(state);
        state.SnapHost = "127.0.0.1";
        state.SnapPort = server.SourcePort();
        state.SnapControlPort = server.ControlPort();
        form.SetConfigFile(dir.file("zarnu.ini"));
    }
    void TearDown() override {
        test::DropTitles(state);
        FSOUND_Close();
    }

    QTreeWidgetItem* Room(const QString& name) {
        for (int i = 0; i < form.DRooms->topLevelItemCount(); ++i) {
            if (form.DRooms->topLevelItem(i)->text(0) == name)
                return form.DRooms->topLevelItem(i);
        }
        return nullptr;
    }
    QSpinBox* Volume(const QString& name) {
        QTreeWidgetItem* item = Room(name);
        return item ? qobject_cast<QSpinBox*>(form.DRooms->itemWidget(item, 2)) : nullptr;
    }

    fixtures::TempDir dir;
    test::SnapServer server{dir.path()};
    test::FakeSettingsHost host{state};
    TSettingsForm form{state, host};
};

TEST_F(RoomsPageTest, ListsTheRoomsAndAVolumeChangedThereReachesThatRoomOnly) {
    fixtures::ToneSpec spec;
    spec.seconds = 30;
    spec.sampleRate = 48000;
    ASSERT_TRUE(fixtures::WriteTone(dir.file("tone.wav"), spec));
    server.StartClient("kueche");
    server.StartClient("garten");
    ASSERT_TRUE(FSOUND_SetOutput(kOutputSnapcast));
    sound::SetSnapcastServer(state.SnapHost, state.SnapPort);
    ASSERT_TRUE(FSOUND_Init(48000, 1, kInitKeepPlaying));
    const TSoundStream stream = FSOUND_Stream_Open(dir.file("tone.wav").c_str(), 0, 0, 0);
    ASSERT_NE(FSOUND_Stream_Play(kAnyFreeChannel, stream), 0);
    std::map<std::string, std::string> ids;

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Pager->setCurrentWidget(form.PRooms);
    ASSERT_TRUE(ProcessUntil([&] { return form.DRooms->topLevelItemCount() == 2; }))
        << form.LRoomsState->text().toStdString();
    // The rooms show their host's name until they are given one of their own.
    for (int i = 0; i < 2; ++i) {
        // The server's id of a client names its host id (and its instance).
        const std::string id =
            form.DRooms->topLevelItem(i)->data(0, Qt::UserRole).toString().toStdString();
        const std::string name = id.find("kueche") != std::string::npos ? "kueche" : "garten";
        const std::string named =
            server.Request(R"({"id":3,"jsonrpc":"2.0","method":"Client.SetName","params":{"id":")" +
                           id + R"(","name":")" + name + R"("}})");
        ASSERT_NE(named.find(name), std::string::npos) << id << ": " << named;
        ids[name] = id;
    }
    ASSERT_TRUE(ProcessUntil([&] { return Room("kueche") && Room("garten"); }))
        << form.DRooms->topLevelItem(0)->text(0).toStdString();
    EXPECT_EQ(form.DRooms->topLevelItemCount(), 2);
    EXPECT_EQ(Room("garten")->text(1), QStringLiteral("ja"));
    EXPECT_EQ(Volume("garten")->value(), 100);
    EXPECT_TRUE(form.LRoomsState->text().isEmpty());

    // Both rooms play the tone at full volume.
    ASSERT_TRUE(ProcessUntil([&] {
        return RecentLevel(server.Recording("kueche")) > 0.3 &&
               RecentLevel(server.Recording("garten")) > 0.3;
    }));
    QTest::qWait(700); // the last half second all tone
    const double kitchenBefore = RecentLevel(server.Recording("kueche"));
    const double gardenBefore = RecentLevel(server.Recording("garten"));

    Volume("garten")->setValue(30);
    ASSERT_TRUE(ProcessUntil([&] {
        return RecentLevel(server.Recording("garten")) < 0.6 * gardenBefore;
    })) << RecentLevel(server.Recording("garten"))
        << " after " << gardenBefore;
    QTest::qWait(700);
    EXPECT_NEAR(RecentLevel(server.Recording("kueche")), kitchenBefore, 0.05 * kitchenBefore);
    EXPECT_LT(RecentLevel(server.Recording("garten")), 0.6 * gardenBefore);
    EXPECT_EQ(Volume("garten")->value(), 30);

    // A change made elsewhere (Snapcast's own clients) shows on the page, and
    // a client that leaves is shown as gone.
    const std::string status =
        server.Request(R"({"id":7,"jsonrpc":"2.0","method":"Client.SetVolume","params":{"id":")" +
                       ids["kueche"] + R"(","volume":{"muted":true,"percent":55}}})");
    ASSERT_NE(status.find("55"), std::string::npos) << status;
    EXPECT_TRUE(ProcessUntil([&] {
        const QTreeWidgetItem* item = Room("kueche");
        auto* muted = item ? qobject_cast<QCheckBox*>(
                                 form.DRooms->itemWidget(const_cast<QTreeWidgetItem*>(item), 3))
                           : nullptr;
        return Volume("kueche")->value() == 55 && muted && muted->isChecked();
    }));
    server.StopClients();
    EXPECT_TRUE(ProcessUntil([&] { return Room("kueche")->text(1) == QStringLiteral("nein"); }));
}

} // namespace
