/*
 * Compares a rebuild that reads files ahead on workers with one that reads them on the calling
 * thread. MixedTree lays out real audio, copies, fakes, an empty file and a pipe; OldLibrary turns
 * a walk over it into a serialized earlier library. RebuildWith loads that data into a reset
 * state, runs one rebuild and returns the new library as bytes with its counts. The first test
 * compares these outcomes across worker counts, the second looks at individual records. The sound
 * library is started once for the whole program, before the first test.
 */
#include "update/UpdateSupport.h"

#include "update/DosTime.h"

#include "fixtures/Fixtures.h"
#include "sound/Sound.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace zarnu::test {
namespace {

// Files other than MPEG are read through the sound library, started silent.
class SilentSound : public ::testing::Environment {
  public:
    void SetUp() override {
        FSOUND_SetOutput(kOutputSilent);
        started_ = FSOUND_Init(44100, 1, kInitKeepPlaying);
    }
    void TearDown() override {
        if (started_)
            FSOUND_Close();
    }

  private:
    // TearDown closes the sound library only if FSOUND_Init succeeded.
    bool started_ = false;
};

// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// object and deletes it.
[[maybe_unused]] ::testing::Environment* const silentSound =
    ::testing::AddGlobalTestEnvironment(new SilentSound);

using fixtures::Format;
using fixtures::TagKind;

// A tree of real files of every kind, copies of them, fakes, a pipe, and
// folders met twice.
class MixedTree {
  public:
    MixedTree() {
        struct Kind {
            const char* name;
            Format format;
            TagKind tags;
        };
        const Kind kinds[] = {
            {"v1.mp3", Format::Mp3, TagKind::Id3v1},
            {"v2.mp3", Format::Mp3, TagKind::Id3v2AndId3v1},
            {"plain.mp3", Format::Mp3, TagKind::None},
            {"layer2.mp2", Format::Mp2, TagKind::Id3v1},
            {"vorbis.ogg", Format::Ogg, TagKind::Vorbis},
            {"asf.wma", Format::Wma, TagKind::Asf},
            {"riff.wav", Format::Wav, TagKind::RiffInfo},
            {"bare.wav", Format::Wav, TagKind::None},
        };
        int n = 0;
        for (const Kind& kind : kinds) {
            fixtures::ToneSpec spec;
            spec.format = kind.format;
            spec.seconds = 0.3;
            spec.channels = 1;
            spec.frequency = 300.0 + 50 * n;
            spec.tags = kind.tags;
            spec.tag.title = std::string("Titel ") + kind.name;
            // n rises only here, after the frequency was taken from it: v1.mp3 gets 300 Hz and
            // artist 0, bare.wav 650 Hz and artist 7.
            spec.tag.artist = "K\xc3\xbcnstler " + std::to_string(n++);
            spec.tag.comment = "c";
            const std::string path = tree.Path(std::string("real/") + kind.name);
            std::filesystem::create_directories(tree.Path("real"));
            ok = ok && fixtures::WriteTone(path, spec);
            real.push_back(path);
        }
        // Copies in nested folders, so that batches mix the kinds.
        for (int album = 0; album < 6; ++album)
            for (std::size_t i = 0; i < real.size(); ++i) {
                // Album 5 lands in lib/a2/b5, the folder that RebuildWith excludes. The leading
                // index makes the name of each copy start with a digit, while fakes start with f.
                const std::string to = tree.Path(
                    "lib/a" + std::to_string(album % 3) + "/b" + std::to_string(album) + "/" +
                    std::to_string(i) + "_" + std::filesystem::path(real[i]).filename().string());
                std::filesystem::create_directories(std::filesystem::path(to).parent_path());
                std::filesystem::copy_file(real[i], to);
            }
        for (int i = 0; i < 40; ++i)
            tree.File("lib/fakes/f" + std::to_string(i) + (i % 2 ? ".ogg" : ".mp3"), "not audio");
        tree.File("lib/empty.wma", "");
        ::mkfifo(tree.Path("lib/pipe.mp3").c_str(), 0644);
    }

    Tree tree;
    std::vector<std::string> real;
    bool ok = true;
};

// The previous library: votes on some of the files, and titles that are gone.
std::string OldLibrary(const MixedTree& mixed) {
    TPlaylist old;
    std::vector<std::string> paths;
    ExpectedWalk(mixed.tree.Path("lib"), paths);
    // The index alone decides the votes, so a test can work them out again from the same walk: i =
    // 9 gives rating 9 % 7 - 3 = -1 and 9 % 5 + 1 = 5 plays.
    for (std::size_t i = 0; i < paths.size(); i += 3) {
        TPlaylistItem r;
        InitItem(r);
        r.FileName = paths[i];
        r.Rating = static_cast<std::int32_t>(i % 7) - 3;
        r.Plays = static_cast<std::int32_t>(i % 5) + 1;
        r.Length = 1;
        r.FileTime = 0x5A5A0000 + static_cast<std::int32_t>(i);
        r.Title = "alt";
        UpdateItemTexts(r);
        old.AddItem(r);
        // A second record with the same votes under a name that has no file; the rebuild must drop
        // it.
        r.FileName += ".gone.mp3";
        old.AddItem(r);
    }
    return old.SaveToData();
}

struct Outcome {
    std::string data;
    int steps = 0;
    RebuildStats stats;
};

Outcome RebuildWith(JukeboxState& state, int workers, const MixedTree& mixed,
                    const std::string& oldData) {
    ResetState(state);
    state.MainPlaylist = std::make_unique<TPlaylist>();
    // Loading from the bytes gives each run the same starting library, whatever the run before it
    // did to the state.
    state.MainPlaylist->LoadFromData(oldData);
    // lib/a1 lies inside lib, so the last entry leads to a folder that has been walked already.
    state.IncludeDirs = {mixed.tree.Path("lib"), mixed.tree.Path("real"),
                         mixed.tree.Path("lib/a1")};
    state.ExcludeDirs = {mixed.tree.Path("LIB/A2/B5")};
    CountingObserver observer;
    RebuildOptions options;
    options.workers = workers;
    Outcome outcome;
    outcome.stats = UpdatePlaylist(state, &observer, options);
    outcome.steps = observer.steps;
    outcome.data = state.MainPlaylist->SaveToData();
    return outcome;
}

TEST(ReadAheadTest, GivesTheLibraryOfTheSequentialWalkByteForByte) {
    JukeboxState state;
    const MixedTree mixed;
    ASSERT_TRUE(mixed.ok) << "fixture generation failed";
    const std::string oldData = OldLibrary(mixed);
    const Outcome sequential = RebuildWith(state, 0, mixed, oldData);
    // lib holds 48 copies, 40 fakes, the empty file and the pipe, 90 in all. Less the 8 excluded
    // and plus the 8 in real, that is again 90.
    ASSERT_GT(sequential.stats.files, 80);
    ASSERT_GT(sequential.stats.known, 10);
    for (int workers : {1, 2, 5}) {
        SCOPED_TRACE(workers);
        const Outcome parallel = RebuildWith(state, workers, mixed, oldData);
        EXPECT_TRUE(parallel.data == sequential.data) << "the library files differ";
        EXPECT_EQ(parallel.steps, sequential.steps);
        EXPECT_EQ(parallel.stats.files, sequential.stats.files);
        EXPECT_EQ(parallel.stats.known, sequential.stats.known);
    }
    ResetState(state);
}

TEST(ReadAheadTest, KnownFilesGetTitleAndLengthAnew) {
    JukeboxState state;
    const MixedTree mixed;
    ASSERT_TRUE(mixed.ok);
    RebuildWith(state, 3, mixed, OldLibrary(mixed));
    std::vector<std::string> paths;
    ExpectedWalk(mixed.tree.Path("lib"), paths);
    int checked = 0;
    // Must use the step and the walk order of OldLibrary, or the votes expected below belong to
    // other files. The tree is not changed in between.
    for (std::size_t i = 0; i < paths.size(); i += 3) {
        if (paths[i].find("/a2/b5/") != std::string::npos)
            continue; // excluded
        const TPlaylistItem* item = Find(state, paths[i]);
        ASSERT_NE(item, nullptr) << paths[i];
        EXPECT_EQ(item->Plays, static_cast<std::int32_t>(i % 5) + 1);
        struct stat st {};
        ASSERT_EQ(::stat(paths[i].c_str(), &st), 0);
        EXPECT_EQ(item->FileTime, ToDosDateTime(st.st_mtim.tv_sec)) << "the listing's time";
        EXPECT_NE(item->Title, "alt") << paths[i];
        const std::string name = std::filesystem::path(paths[i]).filename().string();
        // A real file of a kind whose length the scan reads: the stored 1 ms is replaced.
        if (name.find("v1.mp3") != std::string::npos || name.find(".ogg") != std::string::npos) {
            // Fakes named f1.ogg and the like hold no audio. The real tones last 0.3 seconds, so a
            // length read anew is near 300 ms and clears the bound of 200.
            if (name[0] != 'f') {
                EXPECT_GT(item->Length, 200) << paths[i];
                ++checked;
            }
        }
    }
    // Which paths fall on every third place depends on the listing order, so this makes sure that
    // at least one real file was checked.
    EXPECT_GT(checked, 0);
    for (std::int32_t i = 0; i < state.MainPlaylist->Count(); ++i)
        EXPECT_EQ(state.MainPlaylist->GetItem(i)->FileName.find(".gone."), std::string::npos);
    ResetState(state);
}

} // namespace
} // namespace zarnu::test
