// Texts of the main window that fit where they stand: the information panel
// wraps its long lines, the status line keeps the note of the titles kept.
#include "ui/PlaylistForm.h"

#include "player/support/PlayerTesting.h"
#include "support/WindowTesting.h"
#include "ui/HeaderPanel.h"
#include "ui/StatusLine.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zarnu {
namespace {

using namespace std::chrono_literals;

const std::vector<test::ListTitle> kTitles = {
    {"Erster.wav"},
    {"Zweiter.wav"},
    {"Ein_langer_Dateiname_ohne_Leerzeichen_der_nicht_in_eine_Zeile_passt.wav"}};

class ControlHintsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitGlobals();
        MaxVotings = 2;
        test::StartSilentSound();
        form_ = std::make_unique<TPlaylistForm>();
        PlaylistForm = form_.get();
        form_->show();
        form_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
        test::UseToneLibrary(dir_, kTitles, *form_);
        form_->Player().PlayTitle(0);
        form_->Player().FinishTitleReads();
        ASSERT_NE(CurItem, nullptr);
        title_ = QString::fromStdString(CurItem->Title);
    }
    void TearDown() override {
        form_.reset();
        PlaylistForm = nullptr;
        test::StopSound();
        test::DropLibrary();
        Paused = false;
    }

    TPlaylistForm& Form() { return *form_; }
    // The first line of the pause button's tooltip: what a click does now.
    QString PauseTipWord() { return Form().BPause->toolTip().section(':', 0, 0); }

    fixtures::TempDir dir_;
    test::FakeSoundClock clock_;
    std::unique_ptr<TPlaylistForm> form_;
    QString title_;
};

TEST_F(ControlHintsTest, LongInformationLinesWrapInsteadOfBeingCut) {
    const std::string name = kTitles.back().name;
    Form().Player().ShowTitleInfo(test::RowOf(name));
    Form().Player().FinishTitleReads();
    QApplication::processEvents();
    int lines = -1;
    for (QTextBlock block = Form().MInfo->document()->firstBlock(); block.isValid();
         block = block.next()) {
        if (block.text().contains(QString::fromStdString(name)))
            lines = block.layout()->lineCount();
    }
    EXPECT_GT(lines, 1) << "the file name goes on in the next line:\n"
                        << Form().MInfo->toPlainText().toStdString();
}

TEST(StatusLine, ATooLongLineIsCutBeforeTheNoteOfTheTitlesKept) {
    struct Case {
        int width;
        bool whole;
    };
    const QString text = QStringLiteral(" 1234 Titel, ca. 3 Tage 4 Stunden (12 aufbewahrt)");
    for (const Case c : {Case{600, true}, Case{220, false}, Case{150, false}}) {
        StatusLine line(nullptr);
        line.setText(text);
        line.resize(c.width, 19);
        const QString shown = line.ShownText();
        EXPECT_TRUE(shown.endsWith(" (12 aufbewahrt)")) << shown.toStdString();
        EXPECT_EQ(shown == text, c.whole) << shown.toStdString();
        EXPECT_LE(line.fontMetrics().horizontalAdvance(shown), line.contentsRect().width())
            << shown.toStdString();
    }
    // A note that follows (the guests' trouble) gives way before the count does.
    StatusLine guests(nullptr);
    guests.setText(text + QStringLiteral(" – Gäste-Abstimmung: Port 8080 ist belegt"));
    guests.resize(guests.fontMetrics().horizontalAdvance(text + QStringLiteral(" – Gäste")) + 4,
                  19);
    const QString shown = guests.ShownText();
    EXPECT_TRUE(shown.startsWith(text + QStringLiteral(" – "))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();

    StatusLine plain(nullptr);
    plain.setText(QStringLiteral(" 1234 Titel, ca. 3 Tage 4 Stunden"));
    plain.resize(80, 19);
    EXPECT_TRUE(plain.ShownText().endsWith(QStringLiteral("…"))) << plain.ShownText().toStdString();
}

} // namespace
} // namespace zarnu
