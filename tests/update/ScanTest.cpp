/*
 * Runs library rebuilds over small folder trees made on disk and checks which titles come out, in
 * what order and with which votes. A typical test creates files through tree, sets the include and
 * exclude folders in state, calls Rebuild and compares the resulting playlist, the returned counts
 * and what the observer counted. The worker count is the test parameter, so the same expectations
 * are held against both ways of reading. Tests that need earlier votes fill state.MainPlaylist
 * before the rebuild and look the records up again afterwards. FolderChain builds the one tree
 * that is too deep for ordinary descriptor limits.
 */
#include "common/JukeboxState.h"
#include "update/UpdateSupport.h"

#include "update/DosTime.h"
#include "util/TextCodec.h"

#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarnu::test {
namespace {

// Every behaviour holds for the walk that reads on the calling thread and for
// the one that reads ahead on workers.
class ScanTest : public ::testing::TestWithParam<int> {
  protected:
    JukeboxState state;

    void SetUp() override { ResetState(state); }
    void TearDown() override { ResetState(state); }

    // Runs the update with the fixture's observer and the worker count of the current parameter, 0
    // or 3. It works on whatever library and folder lists the test has put into state.
    RebuildStats Rebuild() {
        RebuildOptions options;
        options.workers = GetParam();
        return UpdatePlaylist(state, &observer, options);
    }

    Tree tree;
    CountingObserver observer;
};

TEST_P(ScanTest, WalksDepthFirstInListingOrder) {
    for (const char* name : {"a.mp3", "b.ogg", "c.wav", "d.mp2", "e.wma", "f.mp3", "g.mp3"})
        tree.File(name);
    for (const char* name : {"sub/h.mp3", "sub/i.mp3", "sub/deeper/j.ogg", "sub/deeper/k.mp3",
                             "sub2/l.mp3", "sub/deeper/deepest/m.wav", "n/o/p/q.mp3"})
        tree.File(name);
    state.IncludeDirs = {tree.Root()};
    const RebuildStats stats = Rebuild();

    std::vector<std::string> expected;
    // The expected order comes from a separate walk of the same tree, because the order in which a
    // file system lists entries is not fixed.
    ExpectedWalk(tree.Root(), expected);
    ASSERT_EQ(expected.size(), 14u);
    EXPECT_EQ(LibraryPaths(state), expected);
    EXPECT_EQ(stats.files, 14);
    // The root, sub, sub/deeper, sub/deeper/deepest, sub2, n, n/o and n/o/p. Folders without audio
    // files of their own count too.
    EXPECT_EQ(stats.folders, 8);
    EXPECT_EQ(observer.steps, 15) << "one Step per file and one at the end";
    // The reset comes after the steps of all 14 files and before the closing step, which makes the
    // fifteenth.
    EXPECT_EQ(observer.stepsAtReset, 14);
    EXPECT_EQ(observer.rows, 14);
    EXPECT_EQ(state.ViewOrder.size(), 14u);
    EXPECT_EQ(state.CurItem, nullptr);
    for (std::int32_t i = 0; i < state.MainPlaylist->Count(); ++i)
        EXPECT_EQ(state.MainPlaylist->GetItem(i)->Index, i);
}

TEST_P(ScanTest, IncludeFoldersInListOrderEachFileAtItsFirstMeeting) {
    tree.File("top/a/x.mp3");
    tree.File("top/a/b/y.mp3");
    tree.File("top/a/b/c/z.mp3");
    tree.File("top/w.mp3");
    state.IncludeDirs = {tree.Path("top/a/b/c"), tree.Path("top"), tree.Path("top/a/b")};
    Rebuild();
    std::vector<std::string> walks;
    for (const std::string& folder : state.IncludeDirs)
        ExpectedWalk(folder, walks);
    // Walked separately, top/a/b/c gives 1 path, top gives 4 and top/a/b gives 2. Dropping repeats
    // from these 7 leaves the 4 titles, with z.mp3 in front because its folder is listed first.
    ASSERT_EQ(walks.size(), 1u + 4u + 2u);
    std::vector<std::string> expected;
    for (const std::string& path : walks)
        if (std::find(expected.begin(), expected.end(), path) == expected.end())
            expected.push_back(path);
    EXPECT_EQ(LibraryPaths(state), expected);
    EXPECT_EQ(expected.front(), tree.Path("top/a/b/c/z.mp3"));
    EXPECT_EQ(observer.steps, 4 + 1) << "a folder walked before is not entered again";
}

TEST_P(ScanTest, AFileMetTwiceKeepsItsFirstRecord) {
    const std::string path = tree.File("sub/song.mp3");
    tree.File("other.mp3");
    state.MainPlaylist = std::make_unique<TPlaylist>();
    TPlaylistItem old;
    InitItem(old);
    old.FileName = path;
    old.Rating = 4;
    old.Plays = 3;
    old.FileTime = 77;
    state.MainPlaylist->AddItem(old);
    // sub comes first, so song.mp3 takes place 0. The walk of the root then meets sub again, and
    // so does the last entry, which makes the two loops counted below.
    state.IncludeDirs = {tree.Path("sub"), tree.Root(), tree.Path("sub")};
    const RebuildStats stats = Rebuild();
    ASSERT_EQ(state.MainPlaylist->Count(), 2);
    EXPECT_EQ(state.MainPlaylist->GetItem(0)->FileName, path);
    EXPECT_EQ(state.MainPlaylist->GetItem(0)->Rating, 4);
    EXPECT_EQ(state.MainPlaylist->GetItem(0)->Plays, 3);
    EXPECT_EQ(state.MainPlaylist->GetItem(1)->FileName, tree.Path("other.mp3"));
    EXPECT_EQ(stats.files, 2);
    EXPECT_EQ(stats.loops, 2);
    EXPECT_EQ(observer.steps, 3);
    EXPECT_EQ(observer.rows, 2);
}

TEST_P(ScanTest, AnIncludedFolderThatIsAlsoExcludedGivesNothing) {
    tree.File("music/a.mp3");
    tree.File("music/sub/b.mp3");
    state.IncludeDirs = {tree.Path("music")};
    state.ExcludeDirs = {tree.Path("music")};
    const RebuildStats stats = Rebuild();
    EXPECT_EQ(state.MainPlaylist->Count(), 0);
    EXPECT_EQ(stats.excluded, 1);
    // No file was met, so only the closing step remains.
    EXPECT_EQ(observer.steps, 1);
    EXPECT_EQ(observer.rows, 0);
}

struct ExclusionCase {
    const char* folder;  // below the root, on disk
    const char* exclude; // below the root, as listed in ExcludeDirs
    bool excluded;
};

TEST_P(ScanTest, ExcludedFoldersMatchIgnoringCaseOnly) {
    // Case is folded beyond ASCII, but nothing else is evened out: a trailing slash, a doubled
    // slash, a shortened name or a missing umlaut each prevent a match.
    const ExclusionCase cases[] = {
        {"Live", "Live", true},
        {"Live", "LIVE", true},
        {"live", "Live", true},
        {"\xc3\x84rger", "\xc3\xa4rger", true},         // Ärger / ärger
        {"\xc3\xa4rger", "\xc3\x84RGER", true},         // ärger / ÄRGER
        {"\xce\xa3\xce\xb9", "\xcf\x83\xce\xb9", true}, // Σι / σι
        {"Live", "Live/", false},
        {"Live", "Liv", false},
        {"Live/Deep", "live/deep", true},
        {"Live/Deep", "Live//Deep", false},
        {"Zw\xc3\xb6lf", "Zwolf", false}, // ö is not o
    };
    for (const ExclusionCase& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " excluded by " + c.exclude);
        ResetState(state);
        // A fresh tree for each case keeps folders that differ only in case from piling up next to
        // each other.
        Tree local;
        local.File(std::string(c.folder) + "/in.mp3");
        local.File("kept.mp3");
        state.IncludeDirs = {local.Root()};
        state.ExcludeDirs = {local.Path(c.exclude)};
        RebuildOptions options;
        options.workers = GetParam();
        // Calls the update directly with a null observer, so these cases also cover a rebuild that
        // reports to nobody.
        const RebuildStats stats = UpdatePlaylist(state, nullptr, options);
        // kept.mp3 lies outside the excluded folder and always remains; in.mp3 is the second title
        // when the pattern does not match. For Live/Deep only the inner folder is left out, hence
        // one exclusion there too.
        EXPECT_EQ(state.MainPlaylist->Count(), c.excluded ? 1 : 2);
        EXPECT_EQ(stats.excluded, c.excluded ? 1 : 0);
        EXPECT_NE(state.MainPlaylist->FindItem(local.Path("kept.mp3")), -1);
    }
}

TEST_P(ScanTest, TakesTheAudioExtensionsInAnyCase) {
    struct Case {
        const char* name;
        bool taken;
    };
    // The last extension decides, so song.mp3.bak is left out and .a.ogg is taken. A name that is
    // nothing but an extension, such as .mp3, counts as audio.
    const Case cases[] = {
        {"Song.MP3", true}, {"song.mp3.bak", false}, {"song", false},    {".a.ogg", true},
        {".mp3", true},     {"b.Wma", true},         {"c.WAV", true},    {"d.mP2", true},
        {"e.mp4", false},   {"f.mp", false},         {"g.mp33", false},  {"h.", false},
        {"i.FLAC", true},   {"j.ogg.", false},       {".hidden", false}, {"k.Opus", true},
        {"l.oga", true},    {"m.M4A", true},         {"n.m4b", true},    {"o.aif", true},
        {"p.AIFF", true},   {"q.aiffs", false},      {"r.m4", false},    {"s.flac~", false},
    };
    for (const Case& c : cases)
        tree.File(c.name);
    tree.File(".hiddenfolder/k.mp3");
    tree.File("folder.mp3/l.ogg"); // a folder is walked, whatever its name
    state.IncludeDirs = {tree.Root()};
    Rebuild();
    for (const Case& c : cases)
        EXPECT_EQ(state.MainPlaylist->FindItem(tree.Path(c.name)) != -1, c.taken) << c.name;
    EXPECT_NE(state.MainPlaylist->FindItem(tree.Path(".hiddenfolder/k.mp3")), -1);
    EXPECT_NE(state.MainPlaylist->FindItem(tree.Path("folder.mp3/l.ogg")), -1);
    EXPECT_EQ(state.MainPlaylist->FindItem(tree.Path("folder.mp3")), -1);
    // 13 names of the table are taken, and the two files in subfolders make 15. The folder called
    // folder.mp3 is not a title itself.
    EXPECT_EQ(state.MainPlaylist->Count(), 15);
    const TPlaylistItem* song = Find(state, tree.Path("Song.MP3"));
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->Title, "Song") << "the extension is cut whatever its case";
}

TEST_P(ScanTest, KnownFilesKeepTheirVotesAndVanishedOnesDropOut) {
    const std::string kept = tree.File("kept.mp3", "some bytes");
    const std::string fresh = tree.File("fresh.mp3", "1234567");
    state.MainPlaylist = std::make_unique<TPlaylist>();
    const auto add = [this](const std::string& path, std::int32_t rating, std::int32_t plays) {
        TPlaylistItem r;
        InitItem(r);
        r.FileName = path;
        r.Rating = rating;
        r.Plays = plays;
        // Time, size and title are set to values the file on disk does not have, so the checks
        // below can tell a refreshed field from a kept one.
        r.FileTime = 0x12345678;
        r.FileSize = 42;
        r.Length = 5000;
        UpdateItemTexts(r);
        r.Title = "stored title";
        state.MainPlaylist->AddItem(r);
    };
    add(tree.Path("gone.mp3"), -3, 5);
    add(kept, 7, 4);
    // The current item is a record of the old library. A successful rebuild has to clear it, even
    // though the file behind it is still there.
    state.CurItem = state.MainPlaylist->GetItem(1);
    state.IncludeDirs = {tree.Root()};
    const RebuildStats stats = Rebuild();

    EXPECT_EQ(state.CurItem, nullptr);
    EXPECT_EQ(state.MainPlaylist->Count(), 2);
    EXPECT_EQ(state.MainPlaylist->FindItem(tree.Path("gone.mp3")), -1);
    EXPECT_EQ(stats.known, 1);
    const TPlaylistItem* k = Find(state, kept);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->Rating, 7);
    EXPECT_EQ(k->Plays, 4);
    struct stat keptStat {};
    ASSERT_EQ(::stat(kept.c_str(), &keptStat), 0);
    EXPECT_EQ(k->FileTime, ToDosDateTime(keptStat.st_mtim.tv_sec)) << "the listing's time";
    // "some bytes" is 10 bytes long, against the 42 stored before.
    EXPECT_EQ(k->FileSize, 10) << "the listing's size";
    EXPECT_EQ(k->Title, "kept") << "read anew";
    EXPECT_EQ(k->Length, 5000) << "no valid header: the length stays";

    const TPlaylistItem* f = Find(state, fresh);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Rating, NotRated);
    EXPECT_EQ(f->Plays, 0);
    EXPECT_EQ(f->FileSize, 7);
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(f->FileTime, ToDosDateTime(st.st_mtim.tv_sec));
}

TEST_P(ScanTest, AFolderRenamedInCaseMakesItsTitlesNew) {
    tree.File("band/song.mp3");
    state.MainPlaylist = std::make_unique<TPlaylist>();
    TPlaylistItem r;
    InitItem(r);
    // The stored path differs from the one on disk only in the case of one letter. Excluded
    // folders are matched ignoring case, but earlier titles are looked up by their exact path, so
    // the votes do not carry over.
    r.FileName = tree.Path("Band/song.mp3");
    r.Rating = 9;
    r.Plays = 2;
    state.MainPlaylist->AddItem(r);
    state.IncludeDirs = {tree.Root()};
    Rebuild();
    ASSERT_EQ(state.MainPlaylist->Count(), 1);
    EXPECT_EQ(state.MainPlaylist->GetItem(0)->FileName, tree.Path("band/song.mp3"));
    EXPECT_EQ(state.MainPlaylist->GetItem(0)->Rating, NotRated);
    EXPECT_EQ(state.MainPlaylist->GetItem(0)->Plays, 0);
}

TEST_P(ScanTest, LinksAreFollowedButALoopIsEnteredOnce) {
    tree.File("music/a.mp3");
    tree.File("music/sub/b.mp3");
    tree.File("other/c.mp3");
    tree.Link("music/sub/up", "..");  // back to music: a loop
    tree.Link("music/sub/self", "."); // itself
    tree.Link("music/sub/abs", tree.Path("music"));
    tree.Link("music/elsewhere", tree.Path("other")); // not on the path: followed
    tree.Link("music/song.mp3", tree.Path("other/c.mp3"));
    tree.Link("music/broken.mp3", tree.Path("nowhere.mp3"));
    state.IncludeDirs = {tree.Path("music")};
    const RebuildStats stats = Rebuild();
    // up and abs both lead to music and self leads to music/sub, three links to folders that have
    // been entered before.
    EXPECT_EQ(stats.loops, 3);
    // Two plain files, one reached through the linked folder, and two links named like audio
    // files. The link without a target is still added and takes its title from its name.
    EXPECT_EQ(state.MainPlaylist->Count(), 5);
    for (const char* path : {"music/a.mp3", "music/sub/b.mp3", "music/elsewhere/c.mp3",
                             "music/song.mp3", "music/broken.mp3"})
        EXPECT_NE(state.MainPlaylist->FindItem(tree.Path(path)), -1) << path;
    const TPlaylistItem* broken = Find(state, tree.Path("music/broken.mp3"));
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->Title, "broken");
}

TEST_P(ScanTest, ALoopBackToTheIncludedFolderEndsToo) {
    tree.File("a.mp3");
    tree.Link("again", tree.Root());
    state.IncludeDirs = {tree.Root(), tree.Path("again")};
    const RebuildStats stats = Rebuild();
    // The link inside and the second include folder are the first one by other names.
    EXPECT_EQ(LibraryPaths(state), (std::vector<std::string>{tree.Path("a.mp3")}));
    EXPECT_EQ(stats.loops, 2);
}

TEST_P(ScanTest, EachFolderIsEnteredOnceUnderItsFirstPath) {
    // A link to the music root, a link to a subfolder walked elsewhere, and a
    // second include folder inside the first: every title once, by the path
    // the walk met first, but for titles that an earlier walk stored under
    // another of the paths: they keep that path and their votes.
    tree.File("music/a.mp3");
    tree.File("music/rock/b.mp3");
    tree.File("music/rock/live/c.mp3");
    tree.File("music/jazz/d.mp3");
    tree.Link("music/jazz/again", tree.Path("music"));
    tree.Link("music/jazz/rock", tree.Path("music/rock"));
    state.MainPlaylist = std::make_unique<TPlaylist>();
    const char* const stored[] = {"music/jazz/again/a.mp3", "music/jazz/rock/live/c.mp3",
                                  "music/jazz/again/rock/b.mp3"};
    for (const char* path : stored) {
        TPlaylistItem old;
        InitItem(old);
        old.FileName = tree.Path(path);
        old.Rating = 3;
        old.Plays = 1;
        state.MainPlaylist->AddItem(old);
    }
    state.IncludeDirs = {tree.Path("music/rock"), tree.Path("music"),
                         tree.Path("music/jazz/again")};
    // The second round starts from the library the first one made and must give the same result,
    // so the choice of paths is stable from one rebuild to the next.
    for (int round = 0; round < 2; ++round) {
        const RebuildStats stats = Rebuild();
        std::vector<std::string> expected;
        for (const char* path : {"music/jazz/again/rock/b.mp3", "music/jazz/rock/live/c.mp3",
                                 "music/jazz/again/a.mp3", "music/jazz/d.mp3"})
            expected.push_back(tree.Path(path));
        std::vector<std::string> paths = LibraryPaths(state);
        // The first include folder's titles come first, in its listing order.
        ASSERT_EQ(paths.size(), 4u);
        // The order within a folder depends on the file system, so each half is sorted by itself.
        // Sorting the whole list would hide a title that moved from one include folder's part to
        // the other's.
        std::sort(paths.begin(), paths.begin() + 2);
        std::sort(paths.begin() + 2, paths.end());
        std::sort(expected.begin(), expected.begin() + 2);
        std::sort(expected.begin() + 2, expected.end());
        EXPECT_EQ(paths, expected);
        for (const char* path : stored) {
            ASSERT_NE(Find(state, tree.Path(path)), nullptr) << path;
            EXPECT_EQ(Find(state, tree.Path(path))->Rating, 3) << path;
            EXPECT_EQ(Find(state, tree.Path(path))->Plays, 1) << path;
        }
        EXPECT_EQ(stats.files, 4);
        // The walk of music meets rock again, then jazz/again, which is music itself, and
        // jazz/rock. The third include folder is music once more, which makes four.
        EXPECT_EQ(stats.loops, 4);
        EXPECT_EQ(state.MainPlaylist->DormantCount(), 0) << "no title lives on under a second path";
    }
}

// A chain of folders "d/d/d/..." made and removed relative to open folders.
// It holds a descriptor per level, more than the usual soft limit of 1024 of
// a login: the soft limit is raised towards the hard one while it lives.
class FolderChain {
  public:
    // Each level is made and opened relative to the descriptor of the one above, so no long path
    // is passed to the system. A failed open leaves -1 at the end of the list and stops the loop,
    // which Complete then reports.
    FolderChain(const std::string& root, int depth) {
        ::getrlimit(RLIMIT_NOFILE, &savedLimit_);
        struct rlimit raised = savedLimit_;
        // For a depth of 1500 this asks for 1756 descriptors, capped by the hard limit and never
        // below the present soft limit. The 256 extra leave room for the walk, which runs while
        // the chain still holds its own.
        raised.rlim_cur =
            std::max(raised.rlim_cur, std::min(raised.rlim_max, static_cast<rlim_t>(depth) + 256));
        ::setrlimit(RLIMIT_NOFILE, &raised);
        fds_.push_back(::open(root.c_str(), O_RDONLY | O_DIRECTORY));
        for (int i = 0; i < depth && fds_.back() >= 0; ++i) {
            ::mkdirat(fds_.back(), "d", 0755);
            fds_.push_back(::openat(fds_.back(), "d", O_RDONLY | O_DIRECTORY));
        }
    }
    // A folder can be removed only when it is empty, so the file goes first and the levels follow
    // from the deepest up. Each one is unlinked through its parent's descriptor, which therefore
    // has to stay open until then.
    ~FolderChain() {
        ::unlinkat(fds_.back(), "bottom.mp3", 0);
        for (std::size_t i = fds_.size() - 1; i > 0; --i) {
            ::close(fds_[i]);
            ::unlinkat(fds_[i - 1], "d", AT_REMOVEDIR);
        }
        ::close(fds_[0]);
        ::setrlimit(RLIMIT_NOFILE, &savedLimit_);
    }
    FolderChain(const FolderChain&) = delete;
    FolderChain& operator=(const FolderChain&) = delete;

    bool Complete(int depth) const {
        // One descriptor for the root and one per level: 1501 for a depth of 1500.
        return fds_.size() == static_cast<std::size_t>(depth) + 1 && fds_.back() >= 0;
    }
    void FileAtBottom() const {
        ::close(::openat(fds_.back(), "bottom.mp3", O_CREAT | O_WRONLY, 0644));
    }

  private:
    struct rlimit savedLimit_ {};
    std::vector<int> fds_;
};

TEST_P(ScanTest, DeepTreesNeedNoRecursion) {
    // Far deeper than the folders the walk keeps open, below the longest path.
    constexpr int depth = 1500;
    // A local object, so the chain is taken down before the fixture removes the tree it stands in.
    const FolderChain chain(tree.Root(), depth);
    ASSERT_TRUE(chain.Complete(depth));
    chain.FileAtBottom();
    state.IncludeDirs = {tree.Root()};
    const RebuildStats stats = Rebuild();
    EXPECT_EQ(stats.folders, depth + 1);
    EXPECT_EQ(stats.unlistable, 0);
    std::string bottom = tree.Root();
    // Adds 3000 characters to the root path, two for each level.
    for (int i = 0; i < depth; ++i)
        bottom += "/d";
    ASSERT_EQ(state.MainPlaylist->Count(), 1);
    EXPECT_EQ(state.MainPlaylist->GetItem(0)->FileName, bottom + "/bottom.mp3");
}

TEST_P(ScanTest, FoldersThatCannotBeListedAddNothing) {
    tree.File("a.mp3");
    const std::string plain = tree.File("plain.mp3");
    // Neither a missing folder nor a plain file can be listed, and both are counted. plain.mp3
    // still becomes a title, because the walk of the root meets it as a file.
    state.IncludeDirs = {tree.Path("missing"), plain, tree.Root()};
    const RebuildStats stats = Rebuild();
    EXPECT_EQ(stats.unlistable, 2);
    EXPECT_EQ(state.MainPlaylist->Count(), 2);
}

TEST_P(ScanTest, AnUnreadableFolderIsSkipped) {
    // Root may list a folder whatever its mode, so the permission bits set below take effect only
    // for an ordinary user.
    ZARNU_RUN_UNPRIVILEGED();
    tree.File("a.mp3");
    tree.File("closed/b.mp3");
    // The mode is put back right after the rebuild and before the checks, so that the folder can
    // be entered again when the tree is removed.
    ASSERT_EQ(::chmod(tree.Path("closed").c_str(), 0), 0);
    state.IncludeDirs = {tree.Root()};
    const RebuildStats stats = Rebuild();
    ::chmod(tree.Path("closed").c_str(), 0755);
    EXPECT_EQ(stats.unlistable, 1);
    EXPECT_EQ(LibraryPaths(state), std::vector<std::string>{tree.Path("a.mp3")});
}

TEST_P(ScanTest, APipeIsAddedWithoutBeingOpened) {
    ASSERT_EQ(::mkfifo(tree.Path("pipe.mp3").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(tree.Path("pipe.ogg").c_str(), 0644), 0);
    state.IncludeDirs = {tree.Root()};
    Rebuild(); // would wait for a writer for ever if it opened them
    ASSERT_EQ(state.MainPlaylist->Count(), 2);
    EXPECT_EQ(Find(state, tree.Path("pipe.mp3"))->Title, "pipe");
    EXPECT_EQ(Find(state, tree.Path("pipe.ogg"))->Title, "pipe");
}

TEST_P(ScanTest, AFileNameThatIsNotUtf8GivesTheSameValidTitleOnEveryRoute) {
    // A pipe is named without being read; an empty file is read and has no tag.
    ASSERT_EQ(::mkfifo(tree.Path("caf\xe9 \x80.mp3").c_str(), 0644), 0);
    tree.File("caf\xe9 \x80.ogg", "");
    state.IncludeDirs = {tree.Root()};
    Rebuild();
    // The path keeps the raw bytes of the name and is looked up by them; only the title is
    // converted. Byte 0xE9 becomes U+00E9 and 0x80 becomes U+20AC.
    const TPlaylistItem* pipe = Find(state, tree.Path("caf\xe9 \x80.mp3"));
    const TPlaylistItem* file = Find(state, tree.Path("caf\xe9 \x80.ogg"));
    ASSERT_NE(pipe, nullptr);
    ASSERT_NE(file, nullptr);
    // Read as code page 1252, as names from old disks are written.
    EXPECT_EQ(pipe->Title, "caf\u00e9 \u20ac");
    EXPECT_EQ(pipe->Title, file->Title);
}

TEST_P(ScanTest, AnEmptyIncludeEntryIsIgnored) {
    tree.File("a.mp3");
    state.IncludeDirs = {"", tree.Root(), ""};
    const RebuildStats stats = Rebuild();
    // Only the root is counted as a folder; the two empty entries add nothing to the walk.
    EXPECT_EQ(stats.folders, 1);
    EXPECT_EQ(state.MainPlaylist->Count(), 1);
}

TEST_P(ScanTest, NoFoldersGiveAnEmptyLibrary) {
    state.MainPlaylist = std::make_unique<TPlaylist>();
    TPlaylistItem r;
    InitItem(r);
    // The file exists and has a vote, but no include folder leads to it, so the rebuild drops its
    // title.
    r.FileName = tree.File("a.mp3");
    r.Rating = 1;
    state.MainPlaylist->AddItem(r);
    SetSortOrder(state, 0);
    Rebuild();
    EXPECT_EQ(state.MainPlaylist->Count(), 0);
    EXPECT_TRUE(state.ViewOrder.empty());
    EXPECT_EQ(observer.steps, 1);
    EXPECT_EQ(observer.rows, 0);
}

// Only the walk on the calling thread: the read-ahead walk has listed the
// whole tree before its first step, so nothing can vanish under it there.
class SequentialScanTest : public ScanTest {};

TEST_P(SequentialScanTest, FilesVanishingDuringTheWalkAreSkipped) {
    tree.File("first/a.mp3");
    tree.File("first/b.mp3");
    tree.File("first/c.mp3");
    tree.File("second/d.mp3");
    tree.File("third/e.mp3");
    // At the first file the whole tree goes, that file included: it was listed,
    // the rest of its folder is gone before its turn, the other folders cannot
    // be opened any more.
    observer.onStep = [&](int step) {
        if (step != 1)
            return;
        for (const auto& entry : std::filesystem::directory_iterator(tree.Root()))
            std::filesystem::remove_all(entry.path());
    };
    state.IncludeDirs = {tree.Root()};
    const RebuildStats stats = Rebuild();
    ASSERT_EQ(state.MainPlaylist->Count(), 1);
    const TPlaylistItem* item = state.MainPlaylist->GetItem(0);
    const std::string name = std::filesystem::path(item->FileName).stem().string();
    EXPECT_EQ(item->Title, name) << "added although it could not be read";
    // If first is walked first, two of its files vanish and two folders cannot be opened, which
    // makes 4. If second or third comes first, its only file is the one added and the two other
    // folders fail, which makes 2, the lower bound.
    EXPECT_GE(stats.vanished + stats.unlistable, 2);
}

TEST_P(ScanTest, FileSizeIsTheLow32BitsAndSigned) {
    struct Case {
        const char* name;
        off_t size;
        std::int32_t stored;
    };
    // 3 << 30 has bit 31 set and is stored as -1073741824. 5 << 30 plus 7 loses one whole 1 << 32,
    // which leaves (1 << 30) + 7.
    const Case cases[] = {
        {"small.mp3", 1000, 1000},
        {"big.mp3", off_t{3} << 30, static_cast<std::int32_t>(0xC0000000u)},
        {"huge.mp3", (off_t{5} << 30) + 7, (1 << 30) + 7},
    };
    for (const Case& c : cases) {
        const int fd = ::open(tree.Path(c.name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // ftruncate sets the length without writing data, so files of several gigabytes take
        // hardly any room. Where that fails, the test is skipped.
        const bool sized = ::ftruncate(fd, c.size) == 0; // sparse
        ::close(fd);
        if (!sized)
            GTEST_SKIP() << "no sparse files here";
    }
    state.IncludeDirs = {tree.Root()};
    Rebuild();
    for (const Case& c : cases) {
        const TPlaylistItem* item = Find(state, tree.Path(c.name));
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item->FileSize, c.stored) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Reading, ScanTest, ::testing::Values(0, 3),
                         [](const auto& p) { return p.param == 0 ? "Sequential" : "ReadAhead"; });
// Deriving from ScanTest brings in its fixture but not its tests, so this line runs only the tests
// written for SequentialScanTest, with no workers.
INSTANTIATE_TEST_SUITE_P(Reading, SequentialScanTest, ::testing::Values(0),
                         [](const auto&) { return "Sequential"; });

} // namespace
} // namespace zarnu::test
