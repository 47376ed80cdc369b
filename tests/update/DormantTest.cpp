#include "update/UpdateSupport.h"

#include "common/Statistics.h"

#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace zarnu::test {
namespace {

struct Votes {
    std::int32_t rating;
    std::int32_t plays;
    bool operator==(const Votes&) const = default;
};

using VoteMap = std::map<std::string, Votes>;

VoteMap VotesOf(const TPlaylist& list) {
    VoteMap votes;
    for (std::int32_t i = 0; i < list.Count(); ++i)
        votes[list.GetItem(i)->FileName] = {list.GetItem(i)->Rating, list.GetItem(i)->Plays};
    return votes;
}

VoteMap FileVotes(const std::string& file) {
    TPlaylist list;
    list.LoadFromFile(file);
    return VotesOf(list);
}

VoteMap Only(const VoteMap& votes, const std::string& folder) {
    VoteMap some;
    for (const auto& [path, v] : votes)
        if (path.starts_with(folder + "/"))
            some[path] = v;
    return some;
}

// Two include folders with titles that carry votes, and the library file
// written after the first rebuild.
class DormantTest : public ::testing::TestWithParam<int> {
  protected:
    JukeboxState state;

    void SetUp() override {
        ResetState(state);
        for (const char* name : {"A/a1.mp3", "A/a2.ogg", "A/deep/a3.mp3", "B/b1.mp3",
                                 "B/sub/b2.mp3", "B/sub/b3.wav", "B/b4.mp3"})
            tree.File(name);
        a = tree.Path("A");
        b = tree.Path("B");
        file = tree.Path("zarnu.pl");
        state.IncludeDirs = {a, b};
        Rebuild();
        for (std::int32_t i = 0; i < state.MainPlaylist->Count(); ++i) {
            TPlaylistItem& item = *state.MainPlaylist->GetItem(i);
            item.Rating = i * 3 - 4;
            item.Plays = i + 1;
            UpdateItemTexts(item);
        }
        all = VotesOf(*state.MainPlaylist);
        ASSERT_EQ(all.size(), 7u);
        state.MainPlaylist->SaveToFile(file);
    }
    void TearDown() override { ResetState(state); }

    RebuildStats Rebuild() {
        RebuildOptions options;
        options.workers = GetParam();
        options.released = released;
        return UpdatePlaylist(state, nullptr, options);
    }

    // What the jukebox does from its start to its exit: load, rebuild, save.
    RebuildStats Session() {
        state.MainPlaylist = std::make_unique<TPlaylist>();
        state.MainPlaylist->LoadFromFile(file);
        const RebuildStats stats = Rebuild();
        state.MainPlaylist->SaveToFile(file);
        return stats;
    }

    Tree tree;
    std::string a;
    std::string b;
    std::string file;
    VoteMap all;
    ReleasedFolders released;
};

struct Unavailable {
    const char* name;
    void (*make)(const std::string& folder); // and back again with restore
    void (*restore)(const std::string& folder);
};

const Unavailable kUnavailable[] = {
    {"renamed away (not mounted)",
     [](const std::string& f) { std::filesystem::rename(f, f + ".away"); },
     [](const std::string& f) { std::filesystem::rename(f + ".away", f); }},
    {"an empty mount point",
     [](const std::string& f) {
         std::filesystem::rename(f, f + ".away");
         std::filesystem::create_directory(f);
     },
     [](const std::string& f) {
         std::filesystem::remove(f);
         std::filesystem::rename(f + ".away", f);
     }},
    {"a plain file in its place",
     [](const std::string& f) {
         std::filesystem::rename(f, f + ".away");
         WriteBytes(f, "x");
     },
     [](const std::string& f) {
         std::filesystem::remove(f);
         std::filesystem::rename(f + ".away", f);
     }},
};

TEST_P(DormantTest, AnUnavailableFolderKeepsItsTitlesWithTheirVotesUntilItIsBack) {
    for (const Unavailable& u : kUnavailable) {
        SCOPED_TRACE(u.name);
        u.make(b);

        // A restart: the titles of B are dormant, the library holds A's alone.
        RebuildStats stats = Session();
        EXPECT_EQ(stats.dormant, 4);
        EXPECT_EQ(VotesOf(*state.MainPlaylist), Only(all, a));
        EXPECT_EQ(state.MainPlaylist->DormantCount(), 4);
        EXPECT_EQ(FileVotes(file), all) << "the file keeps them with their votes";

        // Rebuilt again in the session and after another restart: still dormant.
        stats = Rebuild();
        EXPECT_EQ(stats.dormant, 4);
        EXPECT_EQ(VotesOf(*state.MainPlaylist), Only(all, a));
        state.MainPlaylist->SaveToFile(file);
        EXPECT_EQ(FileVotes(file), all);
        Session();
        EXPECT_EQ(FileVotes(file), all);
        EXPECT_EQ(state.MainPlaylist->Count(), 3);

        // The folder is back: the next rebuild in the session restores them.
        u.restore(b);
        stats = Rebuild();
        EXPECT_EQ(stats.dormant, 0);
        EXPECT_EQ(stats.known, 7);
        EXPECT_EQ(state.MainPlaylist->DormantCount(), 0);
        EXPECT_EQ(VotesOf(*state.MainPlaylist), all);
        EXPECT_EQ(state.ViewOrder.size(), 7u);

        // And so does the next start after an exit while it was away.
        u.make(b);
        Session();
        u.restore(b);
        Session();
        EXPECT_EQ(VotesOf(*state.MainPlaylist), all);
        EXPECT_EQ(state.MainPlaylist->DormantCount(), 0);
        EXPECT_EQ(FileVotes(file), all);
    }
}

TEST_P(DormantTest, AFolderWithoutAccessKeepsItsTitles) {
    ZARNU_RUN_UNPRIVILEGED();
    std::filesystem::permissions(b, std::filesystem::perms::none);
    const RebuildStats stats = Session();
    std::filesystem::permissions(b, std::filesystem::perms::owner_all);
    EXPECT_EQ(stats.dormant, 4);
    EXPECT_EQ(FileVotes(file), all);
}

TEST_P(DormantTest, AFolderWhoseEntriesCannotBeReadKeepsItsTitlesAndIsNamed) {
    ZARNU_RUN_UNPRIVILEGED();
    using std::filesystem::perms;
    // Readable but not searchable: the listing works, every entry's stat fails.
    for (const perms access : {perms::owner_read, perms::none}) {
        SCOPED_TRACE(static_cast<int>(access));
        std::filesystem::permissions(b, access);
        const RebuildStats stats = Session();
        std::filesystem::permissions(b, perms::owner_all);
        EXPECT_EQ(stats.dormant, 4);
        EXPECT_EQ(FileVotes(file), all);
        // B, and its subfolder when B could be listed.
        ASSERT_FALSE(stats.unreadableFolders.empty());
        EXPECT_EQ(stats.unreadableFolders[0].path, b);
        for (const UnreadableFolder& folder : stats.unreadableFolders)
            EXPECT_EQ(folder.error, EACCES) << folder.path;
        EXPECT_TRUE(stats.unlistableIncludeDirs.empty()) << "it is there, not missing";
    }
    const RebuildStats stats = Session();
    EXPECT_EQ(stats.dormant, 0);
    EXPECT_TRUE(stats.unreadableFolders.empty());
    EXPECT_EQ(VotesOf(*state.MainPlaylist), all);
}

TEST_P(DormantTest, TitlesOutsideTheFoldersStayUntilTheUserGivesThemUp) {
    struct Case {
        const char* name;
        std::vector<std::string> include;
        std::vector<std::string> exclude;
        ReleasedFolders released;
        VoteMap expected;
    };
    VoteMap withoutSub = all;
    std::erase_if(withoutSub, [&](const auto& e) { return e.first.starts_with(b + "/sub/"); });
    const Case cases[] = {
        // At a start the folder lists may be lost (no configuration): nothing goes.
        {"no include folder at all", {}, {}, {}, all},
        {"missing from the include list", {a}, {}, {}, all},
        {"excluded", {a, b}, {b}, {}, all},
        {"a subfolder excluded", {a, b}, {b + "/SUB"}, {}, all},
        // The user removed the folder or added the exclusion in the settings.
        {"removed from the include list", {a}, {}, {{b}, {}}, Only(all, a)},
        {"excluded by the user", {a, b}, {b}, {{}, {b}}, Only(all, a)},
        {"excluded, in other letter case",
         {a, b},
         {tree.Path("b")},
         {{}, {tree.Path("b")}},
         Only(all, a)},
        {"a subfolder excluded by the user", {a, b}, {b + "/SUB"}, {{}, {b + "/SUB"}}, withoutSub},
        {"released, but still included", {a, b}, {}, {{b}, {}}, all},
    };
    const std::string saved = ReadBytes(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(file, saved);
        state.IncludeDirs = c.include;
        state.ExcludeDirs = c.exclude;
        released = c.released;
        Session();
        EXPECT_EQ(FileVotes(file), c.expected);
        released = {};

        // Back in the lists, the kept titles are titles again with their
        // votes; the dropped ones come back as new titles.
        state.IncludeDirs = {a, b};
        state.ExcludeDirs = {};
        Session();
        VoteMap back = all;
        for (auto& [path, votes] : back)
            if (!c.expected.contains(path))
                votes = {NotRated, 0};
        EXPECT_EQ(VotesOf(*state.MainPlaylist), back);
    }
}

TEST_P(DormantTest, AFolderAtAnyDepthThatIsAwayOrEmptyKeepsItsTitles) {
    // An include folder with a mount point inside: the stick unmounted
    // (the mount point removed or left empty) keeps its titles.
    const std::string saved = ReadBytes(file);
    const std::string sub = b + "/sub";
    std::filesystem::rename(sub, tree.Path("sub.away"));
    RebuildStats stats = Session();
    EXPECT_EQ(stats.dormant, 2);
    EXPECT_EQ(state.MainPlaylist->Count(), 5);
    EXPECT_EQ(FileVotes(file), all);

    std::filesystem::create_directory(sub);
    stats = Session();
    EXPECT_EQ(stats.dormant, 2);
    EXPECT_EQ(FileVotes(file), all);

    std::filesystem::remove(sub);
    std::filesystem::rename(tree.Path("sub.away"), sub);
    Session();
    EXPECT_EQ(state.MainPlaylist->Count(), 7);
    EXPECT_EQ(VotesOf(*state.MainPlaylist), all);

    // A folder listed with something in it lost the files that are not there.
    WriteBytes(file, saved);
    std::filesystem::remove(sub + "/b3.wav");
    std::filesystem::remove(b + "/b1.mp3");
    stats = Session();
    EXPECT_EQ(stats.dormant, 0);
    VoteMap expected = all;
    expected.erase(sub + "/b3.wav");
    expected.erase(b + "/b1.mp3");
    EXPECT_EQ(FileVotes(file), expected);
}

TEST_P(DormantTest, AFolderListedTwiceKeepsEachTitleOnce) {
    state.IncludeDirs = {a, b, b};
    std::filesystem::rename(b, b + ".away");
    const RebuildStats stats = Session();
    EXPECT_EQ(stats.dormant, 4);
    TPlaylist stored;
    stored.LoadFromFile(file);
    EXPECT_EQ(stored.Count(), 7);
    EXPECT_EQ(VotesOf(stored), all);
}

TEST_P(DormantTest, NestedAndRepeatedIncludeFoldersKeepTheVotesOfAnUnavailableOne) {
    // The stick B/sub is also an include folder of its own, before or after
    // B, or twice: away, it keeps its titles as a single listing would.
    const std::string sub = b + "/sub";
    const std::vector<std::vector<std::string>> lists = {
        {a, b, sub}, {a, sub, b}, {a, b, sub, sub}, {sub, a, sub, b}};
    const std::string saved = ReadBytes(file);
    // The stick's files wait beside the mount point, where the walk must not see them.
    state.ExcludeDirs = {sub + ".away"};
    for (const std::vector<std::string>& list : lists) {
        for (const Unavailable& u : kUnavailable) {
            SCOPED_TRACE(u.name + std::string(", first include ") + list.front());
            WriteBytes(file, saved);
            state.IncludeDirs = list;
            u.make(sub);
            RebuildStats stats = Session();
            EXPECT_EQ(stats.dormant, 2);
            EXPECT_EQ(state.MainPlaylist->Count(), 5);
            EXPECT_EQ(FileVotes(file), all);
            u.restore(sub);
            stats = Session();
            EXPECT_EQ(stats.dormant, 0);
            EXPECT_EQ(VotesOf(*state.MainPlaylist), all);
        }
    }
}

TEST_P(DormantTest, AFolderListedTwiceKeepsItsVotesWhileItIsAnEmptyMountPoint) {
    state.IncludeDirs = {a, b, b};
    const Unavailable& emptied = kUnavailable[1];
    emptied.make(b);
    EXPECT_EQ(Session().dormant, 4);
    EXPECT_EQ(FileVotes(file), all);
    emptied.restore(b);
    Session();
    EXPECT_EQ(VotesOf(*state.MainPlaylist), all);
}

TEST_P(DormantTest, ALinkToAFolderKeepsItsTitlesWhicheverPathTheWalkTakesFirst) {
    // "Favoriten" leads to B/sub; listed before B, the walk meets the titles
    // through the link first. Either way they keep their paths and votes,
    // also after the link is gone.
    const std::string links = tree.Path("links");
    tree.Folder("links");
    tree.Link("links/Favoriten", b + "/sub");
    const std::string saved = ReadBytes(file);
    for (const std::vector<std::string>& list :
         {std::vector<std::string>{a, links, b}, std::vector<std::string>{a, b, links}}) {
        SCOPED_TRACE(list[1]);
        WriteBytes(file, saved);
        state.IncludeDirs = list;
        for (int round = 0; round < 2; ++round) {
            const RebuildStats stats = Session();
            EXPECT_EQ(stats.dormant, 0);
            EXPECT_EQ(VotesOf(*state.MainPlaylist), all);
        }
    }
    std::filesystem::remove(links + "/Favoriten");
    Session();
    EXPECT_EQ(VotesOf(*state.MainPlaylist), all);
}

TEST_P(DormantTest, TitlesTheWalkMeetsAfterAllAreNotDormant) {
    ZARNU_RUN_UNPRIVILEGED();
    // B cannot be listed, but its subfolder, an include folder too, can.
    state.IncludeDirs = {a, b, b + "/sub"};
    std::filesystem::permissions(b, std::filesystem::perms::owner_exec);
    const RebuildStats stats = Session();
    std::filesystem::permissions(b, std::filesystem::perms::owner_all);
    EXPECT_EQ(stats.dormant, 2);
    EXPECT_EQ(state.MainPlaylist->Count(), 5);
    EXPECT_GE(state.MainPlaylist->FindItem(b + "/sub/b2.mp3"), 0);
    EXPECT_EQ(FileVotes(file), all);
}

TEST_P(DormantTest, TheStatusLineAndTheDrawSeeTheLiveTitlesOnly) {
    std::filesystem::rename(b, b + ".away");
    Session();
    ASSERT_EQ(state.MainPlaylist->DormantCount(), 4);
    TPlaylist live;
    for (std::int32_t i = 0; i < state.MainPlaylist->Count(); ++i)
        live.AddItem(*state.MainPlaylist->GetItem(i));
    // The count and the time are those of the live titles; the kept ones are named apart.
    EXPECT_EQ(StatusLineText(*state.MainPlaylist), StatusLineText(live) + " (4 aufbewahrt)");
    EXPECT_TRUE(StatusLineText(*state.MainPlaylist).starts_with(" 3 Titel"))
        << StatusLineText(*state.MainPlaylist);
    for (int i = 0; i < 200; ++i) {
        const TPlaylistItem* drawn = state.MainPlaylist->ChooseRandom();
        ASSERT_NE(drawn, nullptr);
        EXPECT_TRUE(drawn->FileName.starts_with(a + "/")) << drawn->FileName;
        EXPECT_EQ(state.MainPlaylist->GetItem(drawn->Index), drawn);
    }
}

INSTANTIATE_TEST_SUITE_P(Reading, DormantTest, ::testing::Values(0, 3),
                         [](const auto& p) { return p.param == 0 ? "Sequential" : "ReadAhead"; });

RebuildOptions Reading(int workers) {
    RebuildOptions options;
    options.workers = workers;
    return options;
}

// A larger tree with dormant titles of an earlier rebuild, votes on most
// files, and folders that are away or empty: both ways of reading give the
// same file, byte for byte.
TEST(DormantReadAhead, GivesTheFileOfTheSequentialRebuild) {
    JukeboxState state;
    Tree tree;
    for (int folder = 0; folder < 6; ++folder)
        for (int i = 0; i < 60; ++i)
            tree.File("F" + std::to_string(folder) + "/s" + std::to_string(i % 4) + "/t" +
                      std::to_string(i) + (i % 3 ? ".mp3" : ".ogg"));
    std::vector<std::string> folders;
    for (int folder = 0; folder < 6; ++folder)
        folders.push_back(tree.Path("F" + std::to_string(folder)));

    ResetState(state);
    state.IncludeDirs = folders;
    UpdatePlaylist(state, nullptr, Reading(0));
    for (std::int32_t i = 0; i < state.MainPlaylist->Count(); i += 2) {
        state.MainPlaylist->GetItem(i)->Rating = i % 9 - 4;
        state.MainPlaylist->GetItem(i)->Plays = i % 5 + 1;
    }
    // F1 away at the first rebuild; F2 and F4 then too, F3 empty.
    std::filesystem::rename(folders[1], folders[1] + ".away");
    UpdatePlaylist(state, nullptr, Reading(0));
    ASSERT_EQ(state.MainPlaylist->DormantCount(), 60);
    std::filesystem::rename(folders[1] + ".away", folders[1]);
    std::filesystem::rename(folders[2], folders[2] + ".away");
    std::filesystem::rename(folders[4], folders[4] + ".away");
    std::filesystem::rename(folders[3], folders[3] + ".away");
    std::filesystem::create_directory(folders[3]);
    const std::string before = state.MainPlaylist->SaveToData();

    std::string sequential;
    for (int workers : {0, 1, 2, 5}) {
        SCOPED_TRACE(workers);
        ResetState(state);
        state.IncludeDirs = folders;
        state.ExcludeDirs = {folders[4] + "/s1"};
        state.MainPlaylist = std::make_unique<TPlaylist>();
        state.MainPlaylist->LoadFromData(before);
        const RebuildStats stats = UpdatePlaylist(state, nullptr, Reading(workers));
        // F4's excluded subfolder is away with it: its titles are kept too.
        EXPECT_EQ(stats.dormant, 60 + 60 + 60);
        EXPECT_EQ(state.MainPlaylist->Count(), 3 * 60);
        const std::string data = state.MainPlaylist->SaveToData();
        if (workers == 0)
            sequential = data;
        else
            EXPECT_TRUE(data == sequential) << "the library files differ";
    }
    ResetState(state);
}

} // namespace
} // namespace zarnu::test
