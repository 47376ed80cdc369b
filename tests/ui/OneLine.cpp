// Tag texts in the one-line places of the window: separators as spaces, and
// right-to-left titles isolated so they cannot reorder what stands beside them.
#include "ui/OneLine.h"

#include "library/PlaylistItem.h"
#include "ui/TitleRow.h"

#include <gtest/gtest.h>

using namespace zarnu;

namespace {

const QString kOpen = QString(QChar(0x2068));
const QString kClose = QString(QChar(0x2069));

TEST(OneLine, SeparatorsBecomeSpacesAndRightToLeftTextIsIsolated) {
    struct Case {
        const char16_t* text;
        QString expected;
    } const cases[] = {
        {u"Artist - Title", QStringLiteral("Artist - Title")},
        {u"Zwei\u2028Zeilen\u2029Absatz\r\nEnde", QStringLiteral("Zwei Zeilen Absatz  Ende")},
        {u"\u05E9\u05DC\u05D5\u05DD - Shalom",
         kOpen + QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD - Shalom") + kClose},
        {u"\u0633\u0644\u0627\u0645",
         kOpen + QString::fromUtf16(u"\u0633\u0644\u0627\u0645") + kClose},
        // A right-to-left override in a tag stays inside.
        {u"A\u202Ebc", kOpen + QString::fromUtf16(u"A\u202Ebc") + kClose},
        // A closing isolate without its opening one would end ours early.
        {u"a\u2069\u05D0", kOpen + QString::fromUtf16(u"a\u05D0") + kClose},
        {u"\u2067\u05D0\u2069b", kOpen + QString::fromUtf16(u"\u2067\u05D0\u2069b") + kClose},
        {u"", QString()},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(OneLineText(text), c.expected) << text.toStdString();
    }
}

// The direction Qt's layouts take from the text: a Hebrew title would turn
// its line right to left; isolated it leaves the line to the window's
// direction, and the length after it stays on its side.
TEST(OneLine, AnIsolatedTitleLeavesTheLineLeftToRight) {
    const QString title = QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD");
    EXPECT_TRUE((title + QStringLiteral(" 3:20")).isRightToLeft());
    EXPECT_FALSE((OneLineText(title) + QStringLiteral(" 3:20")).isRightToLeft());
}

TEST(OneLine, TheListsRowsCarryTheOneLineTitle) {
    TPlaylistItem item;
    InitItem(item);
    item.Title = "Eins\u2028Zwei \u05D0";
    UpdateItemTexts(item);
    EXPECT_EQ(MakeTitleRow(item).title, OneLineText(QString::fromStdString(item.Title)));
    EXPECT_TRUE(MakeTitleRow(item).title.startsWith(kOpen));
}

} // namespace
