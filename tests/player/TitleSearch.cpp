// The title search: rows in display order after the start row, A-Z folded only.
#include "player/TitleSearch.h"
#include "common/JukeboxState.h"
#include "support/TitleLibrary.h"

#include <gtest/gtest.h>

using namespace zarnu;
using Kind = FindResult::Kind;

namespace {

class TitleSearchTest : public testing::Test {
  protected:
    JukeboxState state;

    void TearDown() override { test::DropLibrary(state); }

    void Library(std::initializer_list<const char*> titles) {
        std::vector<test::Title> list;
        for (const char* t : titles) {
            list.push_back({t});
        }
        test::UseLibrary(state, list);
    }
};

void ExpectFound(const FindResult& result, std::int32_t row) {
    EXPECT_EQ(result.kind, Kind::Found);
    EXPECT_EQ(result.row, row);
}

void ExpectNotFound(const FindResult& result) {
    EXPECT_EQ(result.kind, Kind::NotFound);
    EXPECT_EQ(result.row, -1);
}

} // namespace

TEST(LowerAsciiAZ, FoldsOnlyTheLettersAToZ) {
    EXPECT_EQ(LowerAsciiAZ("AZaz@[`{ 09"), "azaz@[`{ 09");
    EXPECT_EQ(LowerAsciiAZ("\xC3\x84rger \xC3\x9C"
                           "BER \xC3\xA4"),
              "\xC3\x84rger \xC3\x9C"
              "ber \xC3\xA4");
    EXPECT_EQ(LowerAsciiAZ(""), "");
}

TEST_F(TitleSearchTest, OneTitleLibrary) {
    Library({"Hello World"});
    ExpectFound(FindFrom(state, -1, "world"), 0); // a new search finds it
    ExpectNotFound(FindFrom(state, 0, "world"));  // searching again from it tests no row
}

TEST_F(TitleSearchTest, MatchOnlyInTheLastRow) {
    Library({"one", "two", "three", "the target"});
    ExpectFound(FindFrom(state, -1, "targ"), 3);
    ExpectFound(FindFrom(state, 0, "targ"), 3);
    ExpectNotFound(FindFrom(state, 3, "targ")); // the only match is the start row
}

TEST_F(TitleSearchTest, RowsAfterTheStartRowWrappingRound) {
    Library({"x one", "two", "x three", "four"});
    struct Case {
        std::int32_t start;
        std::int32_t row;
    };
    const Case cases[] = {
        {-1, 0},                  // no selection: from the top
        {0, 2},   {1, 2}, {2, 0}, // wraps round past the last row
        {3, 0},   {4, 0},         // a row that no longer exists: every row, from the top
        {100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        ExpectFound(FindFrom(state, c.start, "x "), c.row);
    }
}

TEST_F(TitleSearchTest, EmptySearchTextOccursNowhere) {
    Library({"a", "b"});
    ExpectNotFound(FindFrom(state, -1, ""));
    ExpectNotFound(FindFrom(state, 0, ""));
}

TEST_F(TitleSearchTest, EmptyLibraryDoesNothing) {
    test::UseLibrary(state, {});
    EXPECT_EQ(FindFrom(state, -1, "a").kind, Kind::EmptyLibrary);
    EXPECT_EQ(FindFrom(state, -1, "").kind, Kind::EmptyLibrary);
    test::DropLibrary(state);
    EXPECT_EQ(FindFrom(state, -1, "a").kind, Kind::EmptyLibrary);
}

TEST_F(TitleSearchTest, CaseFoldsOverTheWholeOfUnicode) {
    Library({"hElLo ThErE",
             "Die \xC3\x9C"
             "berfahrt",
             "M\xC3\x84"
             "DCHEN",
             "a b c",
             "Stra\xC3\x9F"
             "e"});
    struct Case {
        const char* text;
        std::int32_t row; // -1: not found
    };
    const Case cases[] = {
        {"HELLO THERE", 0},
        {"hello there", 0},
        {"\xC3\xBC"
         "berfahrt",
         1}, // ü matches Ü
        {"\xC3\x9C"
         "berfahrt",
         1}, // Ü matches exactly
        {"\xC3\x9C"
         "BERFAHRT",
         1},
        {"\xC3\x9C"
         "ber",
         1},
        {"\xC3\xBC"
         "BER",
         1},
        {"m\xC3\xA4"
         "dchen",
         2},        // ä matches Ä
        {"ss", -1}, // ß is no double s
        {"m\xC3\x84"
         "dchen",
         2},
        {"abc", -1}, // contiguous only
        {"A B", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const FindResult result = FindFrom(state, -1, c.text);
        if (c.row < 0) {
            ExpectNotFound(result);
        } else {
            ExpectFound(result, c.row);
        }
    }
}

TEST_F(TitleSearchTest, DisplayOrderDecidesWhichMatchComesFirst) {
    Library({"Zebra Song", "Alpha Song"});
    ExpectFound(FindFrom(state, -1, "song"), 0);
    EXPECT_EQ(state.MainPlaylist->GetItem(state.ViewOrder[0])->Title, "Zebra Song");
    SetSortOrder(state, 0); // by title: Alpha first
    ExpectFound(FindFrom(state, -1, "song"), 0);
    EXPECT_EQ(state.MainPlaylist->GetItem(state.ViewOrder[0])->Title, "Alpha Song");
    ExpectFound(FindFrom(state, 0, "song"), 1);
}

TEST_F(TitleSearchTest, RowsWithoutTitleAreSkipped) {
    Library({"match a", "match b", "match c"});
    state.ViewOrder = {5, 2}; // a damaged order: row 0 leads nowhere, row 2 has no entry
    ExpectFound(FindFrom(state, -1, "match"), 1);
    ExpectNotFound(FindFrom(state, 1, "match"));
}

// The titles are folded once per version; a search must never see an old one.
TEST_F(TitleSearchTest, FindsTitlesAsTheyAreNow) {
    Library({"Old Name", "Other"});
    ExpectFound(FindFrom(state, -1, "old"), 0);

    SetMainTitle(state, 0, "N\xC3\x84HE"); // a read found the tag's title
    ExpectNotFound(FindFrom(state, -1, "old"));
    ExpectFound(FindFrom(state, -1, "n\xC3\xA4he"), 0);

    TPlaylistItem added;
    InitItem(added);
    added.FileName = "/music/added.mp3";
    added.Title = "Old Name Again";
    state.ViewOrder.push_back(state.MainPlaylist->AddItem(added));
    ExpectFound(FindFrom(state, -1, "old"), 2);

    Library({"Rebuilt", "Three", "Titles"}); // as many, perhaps at the same address
    ExpectFound(FindFrom(state, -1, "rebuilt"), 0);
    ExpectNotFound(FindFrom(state, -1, "other"));
}

TEST(TitleFolds, ARetitledTitleIsFoldedAloneWhileTheFoldsAreCurrent) {
    TPlaylist list;
    for (const char* name : {"a.mp3", "b.mp3"}) {
        TPlaylistItem item;
        InitItem(item);
        item.FileName = name;
        item.Title = "Title";
        list.AddItem(item);
    }
    TitleFolds folds(list);
    TitleFolds stale = folds;
    folds.SetTitle(list, 1,
                   "\xC3\x9C"
                   "BER");
    EXPECT_EQ(list.GetItem(1)->Title, "\xC3\x9C"
                                      "BER");
    EXPECT_TRUE(folds.IsFor(list));
    EXPECT_EQ(folds.At(1), "\xC3\xBC"
                           "ber");
    EXPECT_FALSE(stale.IsFor(list)); // made before the change: folded anew when used

    stale.SetTitle(list, 0, "Changed"); // not current: stays so, and refolds nothing
    EXPECT_FALSE(stale.IsFor(list));
    EXPECT_EQ(stale.At(0), "title");
    EXPECT_EQ(list.GetItem(0)->Title, "Changed");
}
