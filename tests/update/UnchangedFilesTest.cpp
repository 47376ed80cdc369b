#include "common/JukeboxState.h"
#include "update/UpdateSupport.h"

#include "common/AutoSave.h"
#include "info/GetInfo.h"
#include "info/ReaderVersion.h"
#include "sound/Sound.h"
#include "support/Unprivileged.h"
#include "update/DosTime.h"
#include "update/FolderScan.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace zarnu::test {
namespace {

using fixtures::Format;
using fixtures::TagKind;

struct Piece {
    const char* name;
    Format format;
    TagKind tags;
    const char* title;
};

// Files of each way of reading: MPEG by the own reader, the others through
// the sound library.
constexpr Piece kPieces[] = {
    {"Band/eins.mp3", Format::Mp3, TagKind::Id3v1, "Eins"},
    {"Band/zwei.ogg", Format::Ogg, TagKind::Vorbis, "Zwei"},
    {"drei.wav", Format::Wav, TagKind::RiffInfo, "Drei"},
    {"Live/vier.mp3", Format::Mp3, TagKind::Id3v2AndId3v1, "Vier"},
};

bool WritePiece(const std::string& path, Format format, TagKind tags, const std::string& title,
                double seconds = 1.0) {
    fixtures::ToneSpec spec;
    spec.format = format;
    spec.seconds = seconds;
    spec.tags = tags;
    spec.tag.title = title;
    spec.tag.artist = "Band";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return static_cast<bool>(fixtures::WriteTone(path, spec));
}

// The title that reading the file now gives, for the current template.
std::string TitleOf(const JukeboxState& state, const std::string& path) {
    TPlaylistItem r;
    InitItem(r);
    r.FileName = path;
    ReadTitleInfo(&r, AudioExtension(path), nullptr, 0, state.TitleTemplate);
    return r.Title;
}

struct stat Stat(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

void SetModified(const std::string& path, const timespec& time) {
    const timespec times[2] = {{0, UTIME_OMIT}, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A tree read once from nothing, as at the first start; the test then
// changes the tree or the rules and rebuilds again. Parameter: the workers.
// The sound library runs silent for every test of this program.
class UnchangedFilesTest : public ::testing::TestWithParam<int> {
  protected:
    JukeboxState state;

    void SetUp() override {
        ResetState(state);
        for (const Piece& piece : kPieces)
            ASSERT_TRUE(WritePiece(Path(piece.name), piece.format, piece.tags, piece.title));
        state.IncludeDirs = {music_};
        const RebuildStats first = Rebuild();
        ASSERT_EQ(first.files, 4);
        ASSERT_EQ(first.opened, 4);
        ASSERT_TRUE(state.MainPlaylistBuild.has_value());
    }
    void TearDown() override { ResetState(state); }

    std::string Path(const std::string& relative) const { return music_ + "/" + relative; }

    RebuildStats Rebuild(bool full = false) {
        RebuildOptions options;
        options.workers = GetParam();
        options.full = full;
        return UpdatePlaylist(state, nullptr, options);
    }

    TPlaylistItem& Item(const std::string& relative) {
        TPlaylistItem* item =
            state.MainPlaylist->GetItem(state.MainPlaylist->FindItem(Path(relative)));
        EXPECT_NE(item, nullptr) << relative;
        static TPlaylistItem none;
        return item != nullptr ? *item : none;
    }

    // Titles no reader gives, so a title that is read again shows.
    void StaleTitles() {
        for (std::int32_t i = 0; i < state.MainPlaylist->Count(); ++i)
            state.MainPlaylist->GetItem(i)->Title = "alt";
    }

    fixtures::TempDir dir_;
    std::string music_ = dir_.path() + "/Musik";
};

TEST_P(UnchangedFilesTest, AnUnchangedTreeOpensNoFileAndGivesWhatAFullReadGives) {
    ZARNU_RUN_UNPRIVILEGED();
    Item("Band/eins.mp3").Rating = 6;
    Item("drei.wav").Plays = 3;
    ASSERT_EQ(Rebuild(true).opened, 4);
    const std::string fullRead = state.MainPlaylist->SaveToData();

    // Nobody may read the files now: a rebuild that opened one would get the
    // file name as its title.
    for (const Piece& piece : kPieces)
        std::filesystem::permissions(Path(piece.name), std::filesystem::perms::none);
    const RebuildStats stats = Rebuild();
    EXPECT_EQ(stats.files, 4);
    EXPECT_EQ(stats.known, 4);
    EXPECT_EQ(stats.opened, 0);
    EXPECT_EQ(state.MainPlaylist->SaveToData(), fullRead);
    Rebuild(true);
    EXPECT_NE(state.MainPlaylist->SaveToData(), fullRead)
        << "a full read would have noticed the closed files";
}

struct Change {
    const char* name;
    bool time;
    bool size;
};

TEST_P(UnchangedFilesTest, AFileWithAnotherTimeOrSizeIsReadAgainAndTakesThem) {
    double seconds = 1.0;
    for (const Change& change :
         {Change{"time", true, false}, Change{"size", false, true}, Change{"both", true, true}}) {
        SCOPED_TRACE(change.name);
        const std::string path = Path("Band/eins.mp3");
        Item("Band/eins.mp3").Rating = 6;
        const struct stat before = Stat(path);
        // The same length gives the same size: then only the title differs.
        if (change.size)
            seconds = 3.0 - seconds;
        ASSERT_TRUE(WritePiece(path, Format::Mp3, TagKind::Id3v1, change.name, seconds));
        timespec modified = before.st_mtim;
        if (change.time)
            modified.tv_sec += 60;
        SetModified(path, modified);
        const struct stat after = Stat(path);
        ASSERT_EQ(after.st_size != before.st_size, change.size);

        const RebuildStats stats = Rebuild();
        EXPECT_EQ(stats.opened, 1);
        const TPlaylistItem& item = Item("Band/eins.mp3");
        EXPECT_EQ(item.Title, TitleOf(state, path));
        EXPECT_NE(item.Title.find(change.name), std::string::npos) << item.Title;
        EXPECT_EQ(item.Rating, 6);
        EXPECT_EQ(item.FileTime, ToDosDateTime(after.st_mtim.tv_sec));
        EXPECT_EQ(item.FileSize, static_cast<std::int32_t>(after.st_size));
        EXPECT_EQ(Item("Band/zwei.ogg").Title, TitleOf(state, Path("Band/zwei.ogg"))) << "kept";

        EXPECT_EQ(Rebuild().opened, 0) << "the new time and size are those of the file";
    }
}

struct RulesChange {
    const char* name;
    std::function<void()> apply;
    bool full = false;
    bool readsAll = true;
};

TEST_P(UnchangedFilesTest, OtherRulesReadEveryFile) {
    const RulesChange changes[] = {
        {"same rules", [] {}, false, false},
        {"another template", [this] { state.TitleTemplate = "$title"; }},
        {"older readers", [this] { state.MainPlaylistBuild->reader = kTitleReaderVersion - 1; }},
        {"rules not known", [this] { state.MainPlaylistBuild.reset(); }},
        {"full read asked for", [] {}, true},
    };
    for (const RulesChange& change : changes) {
        SCOPED_TRACE(change.name);
        state.TitleTemplate = DefaultTitleTemplate;
        Rebuild(true);
        StaleTitles();
        change.apply();
        const RebuildStats stats = Rebuild(change.full);
        EXPECT_EQ(stats.opened, change.readsAll ? 4 : 0);
        for (const Piece& piece : kPieces)
            EXPECT_EQ(Item(piece.name).Title,
                      change.readsAll ? TitleOf(state, Path(piece.name)) : "alt")
                << piece.name;
        ASSERT_TRUE(state.MainPlaylistBuild.has_value());
        EXPECT_EQ(*state.MainPlaylistBuild,
                  (LibraryBuild{state.TitleTemplate, kTitleReaderVersion}));
    }
}

TEST_P(UnchangedFilesTest, TitlesKeptAsideWhileTheRulesChangedAreReadWhenBack) {
    StaleTitles();
    const std::string away = dir_.path() + "/away";
    std::filesystem::rename(music_, away);
    std::filesystem::create_directory(music_); // an empty mount point
    state.TitleTemplate = "$title";
    EXPECT_EQ(Rebuild().dormant, 4);

    std::filesystem::remove(music_);
    std::filesystem::rename(away, music_);
    EXPECT_EQ(Rebuild().opened, 4);
    for (const Piece& piece : kPieces)
        EXPECT_EQ(Item(piece.name).Title, TitleOf(state, Path(piece.name))) << piece.name;
}

// A FLAC file written as a stream, its sample count left at zero: the
// scan's reader finds no length in it, the sound library that playing opens
// counts the samples.
TEST_P(UnchangedFilesTest, ALengthLearntWhilePlayingSurvivesARestart) {
    const std::string path = Path("Band/eins.flac");
    fixtures::ToneSpec spec;
    spec.format = Format::Flac;
    spec.seconds = 2.0;
    ASSERT_TRUE(fixtures::WriteTone(path, spec));
    std::string bytes = fixtures::ReadBytes(path);
    ASSERT_TRUE(bytes.size() > 26 && bytes.compare(0, 4, "fLaC") == 0);
    bytes[21] = static_cast<char>(bytes[21] & 0xF0); // STREAMINFO's 36-bit sample count
    bytes.replace(22, 4, std::string(4, '\0'));
    ASSERT_TRUE(fixtures::WriteBytes(path, bytes));
    SaveSettings(state, dir_.file("zarnu.ini"));
    Rebuild();
    const std::int32_t estimate = Item("Band/eins.flac").Length;

    // What the start of a title does: the sound library's length.
    const TSoundStream stream =
        ReadTitleInfo(&Item("Band/eins.flac"), "", nullptr, 2, state.TitleTemplate);
    ASSERT_NE(stream, 0u);
    FSOUND_Stream_Close(stream);
    const std::int32_t learnt = Item("Band/eins.flac").Length;
    ASSERT_GT(learnt, estimate + 500);

    {
        AutoSave save(state, dir_.file("zarnu.pl"));
        ASSERT_TRUE(save.SaveNow());
    }
    InitGlobals(state);
    LoadSettings(state, dir_.file("zarnu.ini"));
    state.MainPlaylist = std::make_unique<TPlaylist>();
    state.MainPlaylist->LoadFromFile(dir_.file("zarnu.pl"));
    EXPECT_EQ(Rebuild().opened, 0);
    EXPECT_EQ(Item("Band/eins.flac").Length, learnt);
}

// Nothing changed: the library that was there stays, with the votes given
// since and the display order, and the rebuild says so (there is nothing to
// write). Any change to the tree or the rules makes a new library.
TEST_P(UnchangedFilesTest, AnUnchangedTreeKeepsTheLibraryAndItsOrder) {
    ZARNU_RUN_UNPRIVILEGED();
    struct Case {
        const char* change;
        std::function<void(const std::string& music)> apply; // none: the tree stays
        bool unchanged;
    };
    const Case cases[] = {
        {"nothing", nullptr, true},
        {"a file touched",
         [](const std::string& music) {
             timespec later = Stat(music + "/drei.wav").st_mtim;
             later.tv_sec += 120;
             SetModified(music + "/drei.wav", later);
         },
         false},
        {"a file added",
         [](const std::string& music) {
             ASSERT_TRUE(
                 WritePiece(music + "/Band/fuenf.mp3", Format::Mp3, TagKind::Id3v1, "Fuenf"));
         },
         false},
        {"a file removed",
         [](const std::string& music) { std::filesystem::remove(music + "/Band/zwei.ogg"); },
         false},
        {"another title template", [this](const std::string&) { state.TitleTemplate = "%2"; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        ResetState(state);
        state.IncludeDirs = {music_};
        std::filesystem::remove_all(music_);
        for (const Piece& piece : kPieces)
            ASSERT_TRUE(WritePiece(Path(piece.name), piece.format, piece.tags, piece.title));
        Rebuild();
        // A vote given since, and an order no sort gives.
        Item("Band/eins.mp3").Rating = 4;
        Item("Band/eins.mp3").Plays = 1;
        const TPlaylist* before = state.MainPlaylist.get();
        std::vector<std::int32_t> order = state.ViewOrder;
        std::rotate(order.begin(), order.begin() + 1, order.end());
        state.ViewOrder = order;

        if (c.apply)
            c.apply(music_);
        const RebuildStats stats = Rebuild();
        EXPECT_EQ(stats.unchanged, c.unchanged);
        EXPECT_EQ(Item("Band/eins.mp3").Rating, 4) << "the vote is kept either way";
        if (c.unchanged) {
            EXPECT_EQ(state.MainPlaylist.get(), before);
            EXPECT_EQ(state.ViewOrder, order);
            EXPECT_EQ(stats.opened, 0);
        } else {
            const std::vector<std::int32_t> made = state.ViewOrder;
            SetSortOrder(state, state.SortOrder);
            EXPECT_EQ(made, state.ViewOrder) << "the display order is made anew";
        }
    }
}

// A library just loaded from its file knows no positions; kept, it gets them.
TEST_P(UnchangedFilesTest, ALoadedLibraryKeptUnchangedHasItsPositions) {
    ZARNU_RUN_UNPRIVILEGED();
    const std::string data = state.MainPlaylist->SaveToData();
    state.MainPlaylist = std::make_unique<TPlaylist>();
    state.MainPlaylist->LoadFromData(data);
    state.ViewOrder.clear();
    ASSERT_EQ(state.MainPlaylist->GetItem(0)->Index, -1);
    const RebuildStats stats = Rebuild();
    EXPECT_TRUE(stats.unchanged);
    for (std::int32_t p = 0; p < state.MainPlaylist->Count(); ++p)
        EXPECT_EQ(state.MainPlaylist->GetItem(p)->Index, p);
    EXPECT_EQ(state.ViewOrder.size(), static_cast<std::size_t>(state.MainPlaylist->Count()))
        << "a loaded library gets its display order";
}

// Titles kept aside while their folder is away leave the library unchanged
// while it stays away, and come back, with their votes, when it is back.
TEST_P(UnchangedFilesTest, ADormantFolderStillAwayChangesNothing) {
    ZARNU_RUN_UNPRIVILEGED();
    Item("Live/vier.mp3").Rating = 7;
    Item("Live/vier.mp3").Plays = 2;
    std::filesystem::rename(Path("Live"), dir_.path() + "/Live-weg");
    const RebuildStats away = Rebuild();
    EXPECT_FALSE(away.unchanged);
    EXPECT_EQ(away.dormant, 1);

    const TPlaylist* before = state.MainPlaylist.get();
    const RebuildStats still = Rebuild();
    EXPECT_TRUE(still.unchanged);
    EXPECT_EQ(still.dormant, 1);
    EXPECT_EQ(state.MainPlaylist.get(), before);
    ASSERT_EQ(state.MainPlaylist->DormantCount(), 1);
    EXPECT_EQ(state.MainPlaylist->Dormant(0)->Rating, 7);

    std::filesystem::rename(dir_.path() + "/Live-weg", Path("Live"));
    const RebuildStats back = Rebuild();
    EXPECT_FALSE(back.unchanged);
    EXPECT_EQ(back.dormant, 0);
    EXPECT_EQ(Item("Live/vier.mp3").Rating, 7);
}

INSTANTIATE_TEST_SUITE_P(Reading, UnchangedFilesTest, ::testing::Values(0, 3),
                         [](const auto& p) { return p.param == 0 ? "Sequential" : "ReadAhead"; });

} // namespace
} // namespace zarnu::test
