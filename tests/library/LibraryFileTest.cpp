/*
 * Checks the binary library file from both sides: the exact bytes a playlist saves, and what
 * loading makes of whole, cut or damaged bytes. One worked example, kept both as bytes and as a
 * playlist, fixes the layout. Damaged files are built word by word or by cutting good ones; the
 * complete entries must survive, with links that again form a search tree over the paths. The
 * remaining tests deal with the file system: temporary files, permissions, symbolic links and a
 * write that fails halfway. Those that depend on permission bits run unprivileged, because root is
 * not held back by them.
 */
#include "library/LibraryFile.h"
#include "library/Playlist.h"

#include "fixtures/Fixtures.h"
#include "library/Literal.h"
#include "library/TestItems.h"
#include "support/ScopedEnv.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <system_error>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarnu {
namespace {

using fixtures::ReadBytes;
using fixtures::TempDir;
using fixtures::WriteBytes;
using test::MakeItem;

// Turns hex digits into bytes, two at a time. Blanks may stand between pairs but are not required,
// which lets the literals below join without one. The digits must come in pairs. Zero bytes are
// kept, as the result is a std::string.
std::string Hex(const char* bytes) {
    std::string out;
    for (const char* at = bytes; *at != 0;) {
        while (*at == ' ')
            ++at;
        if (*at == 0)
            break;
        out += static_cast<char>(std::stoi(std::string(at, 2), nullptr, 16));
        at += 2;
    }
    return out;
}

// In order: the count, the left and right links (-1 each), the path, file time, file size, title,
// length in ms, rating and plays. Numbers are little-endian words, so 78 DA 02 00 is 0x2DA78, or
// 187000. The path's 14 bytes are filled up to 16, and the title's 4 to 8 because a closing zero
// is required.
const std::string WorkedExampleBytes =
    Hex("01 00 00 00 FF FF FF FF FF FF FF FF 44 3A 5C 4D 75 73 69 6B"
        "5C 61 2E 6D 70 33 00 00 C0 63 6E 32 C0 C6 2D 00 4C 69 65 64"
        "00 00 00 00 78 DA 02 00 02 00 00 00 03 00 00 00");

// The same entry as WorkedExampleBytes; a change to one needs the same change in the other.
TPlaylist WorkedExample() {
    TPlaylist list;
    TPlaylistItem item = MakeItem("D:\\Musik\\a.mp3", "Lied", 2, 3, 187000);
    item.FileTime = 0x326E63C0;
    item.FileSize = 3000000;
    list.AddItem(item);
    return list;
}

// Counts every entry of the folder itself, including hidden files, links and subfolders, so a
// leftover temporary file shows up.
std::size_t FilesIn(const TempDir& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.path()),
                                                  std::filesystem::directory_iterator()));
}

TEST(LibraryFile, WritesTheWorkedExampleByteForByte) {
    TempDir dir;
    WorkedExample().SaveToFile(dir.file("zarnu.pl"));
    EXPECT_EQ(ReadBytes(dir.file("zarnu.pl")), WorkedExampleBytes);
    EXPECT_EQ(FilesIn(dir), 1u); // no temporary file left behind
}

TEST(LibraryFile, ReadsTheWorkedExampleBack) {
    TempDir dir;
    WriteBytes(dir.file("zarnu.pl"), WorkedExampleBytes);
    TPlaylist list;
    list.LoadFromFile(dir.file("zarnu.pl"));
    ASSERT_EQ(list.Count(), 1);
    // Loading reserves exactly as many places as there are entries.
    EXPECT_EQ(list.Capacity(), 1u);
    const TPlaylistItem& item = *list.GetItem(0);
    // Index is not stored in the file; a loaded item starts with -1.
    EXPECT_EQ(item.Index, -1);
    EXPECT_EQ(item.Left, -1);
    EXPECT_EQ(item.Right, -1);
    EXPECT_EQ(item.FileName, "D:\\Musik\\a.mp3");
    EXPECT_EQ(item.FileTime, 0x326E63C0);
    EXPECT_EQ(item.FileSize, 3000000);
    EXPECT_EQ(item.Title, "Lied");
    EXPECT_EQ(item.Length, 187000);
    // The two display texts are not in the file and are made again on loading: 187000 ms are 187
    // seconds, or 3:07 with the minutes padded to two places, and rating 2 with 3 plays gives
    // "+2/3".
    EXPECT_EQ(item.LengthText, " 3:07");
    EXPECT_EQ(item.Rating, 2);
    EXPECT_EQ(item.Plays, 3);
    EXPECT_EQ(item.RatingText, "+2/3");
    EXPECT_EQ(list.FindItem("D:\\Musik\\a.mp3"), 0);
}

TEST(LibraryFile, EmptyLibraryIsOneZeroWord) {
    TempDir dir;
    TPlaylist().SaveToFile(dir.file("zarnu.pl"));
    EXPECT_EQ(ReadBytes(dir.file("zarnu.pl")), std::string(4, '\0'));
    // Loading starts from a filled playlist to show that an empty file replaces the content,
    // unlike a missing or short one, which leaves it alone.
    TPlaylist list = WorkedExample();
    list.LoadFromFile(dir.file("zarnu.pl"));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0u);
    list.AddItem(MakeItem("/m/a"));
    // The first title added to a playlist without any room makes space for 129.
    EXPECT_EQ(list.Capacity(), 129u);
}

// A text takes length / 4 + 1 words: 3 characters fit into one with their zero, 4 need a second
// word for it, and 8 need a third.
TEST(LibraryFile, StringsArePaddedToWholeWordsWithAtLeastOneZero) {
    const struct {
        const char* title;
        std::size_t words;
    } cases[] = {{"", 1}, {"abc", 1}, {"abcd", 2}, {"abcdefg", 2}, {"abcdefgh", 3}};
    for (const auto& c : cases) {
        TPlaylist list;
        list.AddItem(MakeItem("", c.title));
        const std::string bytes = list.SaveToData();
        // count + 7 fixed words + the empty path's word + the title's words
        ASSERT_EQ(bytes.size(), 4 * (1 + 7 + 1 + c.words)) << c.title;
        const std::string title = c.title;
        // The title starts at byte 24, after the count, two links, the one-word empty path, the
        // file time and the file size.
        EXPECT_EQ(bytes.substr(24, 4 * c.words),
                  title + std::string(4 * c.words - title.size(), '\0'));
    }
}

TEST(LibraryFile, AZeroByteInsideATextEndsIt) {
    TPlaylist list;
    // The lengths are passed explicitly because a string built from the bare literal would already
    // end at its first zero byte.
    list.AddItem(MakeItem(std::string("/m/a\0b", 6), std::string("Li\0ed", 5)));
    list.AddItem(MakeItem("/m/z", "Z"));
    TPlaylist loaded;
    loaded.LoadFromData(list.SaveToData());
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.GetItem(0)->FileName, "/m/a");
    EXPECT_EQ(loaded.GetItem(0)->Title, "Li");
    // The second entry shows that the words after a shortened text still line up for the reader.
    EXPECT_EQ(loaded.GetItem(1)->FileName, "/m/z");
    EXPECT_EQ(loaded.GetItem(1)->Title, "Z");
}

TEST(LibraryFile, TitlesThatAreNotUtf8AreReadAsCodePage1252) {
    // Written by another program, or damaged: the title is made valid UTF-8
    // as it is read, while the path stays the bytes the file system has.
    const struct {
        std::string stored;
        std::string loaded;
    } cases[] = {
        {"Caf\xE9 M\xFCller", "Caf\u00E9 M\u00FCller"},
        {"\x84Lied\x93 \x96 \x80", "\u201ELied\u201C \u2013 \u20AC"},
        {"\x80\xBF\xBF", "\u20AC\u00BF\u00BF"}, // stray continuation bytes
        {"a\xC3", "a\u00C3"},                   // a sequence cut short
        {"\x81\x8D", "\u0081\u008D"},           // undefined in the code page
        {"Caf\xC3\xA9 \xE2\x80\x93 \xF0\x9F\x8E\xB5", "Caf\u00E9 \u2013 \U0001F3B5"}, // UTF-8
    };
    TPlaylist list;
    // The stored bytes go into both path and title, so one load shows the two treatments side by
    // side. The paths all differ, which keeps position p in step with cases[p].
    for (const auto& c : cases)
        list.AddItem(MakeItem("/m/\xE9/" + c.stored, c.stored));
    TPlaylist loaded;
    loaded.LoadFromData(list.SaveToData());
    ASSERT_EQ(loaded.Count(), static_cast<std::int32_t>(std::size(cases)));
    for (std::int32_t p = 0; p < loaded.Count(); ++p) {
        EXPECT_EQ(loaded.GetItem(p)->Title, cases[p].loaded) << p;
        EXPECT_EQ(loaded.GetItem(p)->FileName, "/m/\xE9/" + cases[p].stored) << p;
    }
}

TEST(LibraryFile, RoundTripKeepsOrderLinksAndVotes) {
    std::mt19937 random(5);
    TPlaylist list;
    for (int i = 0; i < 500; ++i) {
        // About a third of the entries are unrated without plays; the others are rated from -3 to
        // 3 with one to four plays.
        const int kind = static_cast<int>(random() % 3);
        // 500 draws from 1000 paths may repeat, so the checks below use list.Count() and not 500.
        // Titles of 0 to 8 characters cover every amount of padding.
        TPlaylistItem item =
            MakeItem("/m/" + std::to_string(random() % 1000) + "/\xC3\xA4.mp3",
                     std::string(random() % 9, 'x'),
                     kind == 0 ? NotRated : static_cast<std::int32_t>(random() % 7) - 3,
                     kind == 0 ? 0 : 1 + random() % 4, random() % 400000);
        // The casts also produce negative values, which the file has to keep as they are.
        item.FileTime = static_cast<std::int32_t>(random());
        item.FileSize = static_cast<std::int32_t>(random());
        list.AddItem(item);
    }
    TempDir dir;
    list.SaveToFile(dir.file("zarnu.pl"));
    TPlaylist loaded;
    loaded.LoadFromFile(dir.file("zarnu.pl"));
    ASSERT_EQ(loaded.Count(), list.Count());
    EXPECT_EQ(loaded.Capacity(), static_cast<std::size_t>(list.Count()));
    for (std::int32_t p = 0; p < list.Count(); ++p) {
        const TPlaylistItem& a = *list.GetItem(p);
        const TPlaylistItem& b = *loaded.GetItem(p);
        EXPECT_EQ(b.Index, -1);
        EXPECT_EQ(a.Left, b.Left);
        EXPECT_EQ(a.Right, b.Right);
        EXPECT_EQ(a.FileName, b.FileName);
        EXPECT_EQ(a.FileTime, b.FileTime);
        EXPECT_EQ(a.FileSize, b.FileSize);
        EXPECT_EQ(a.Title, b.Title);
        EXPECT_EQ(a.Length, b.Length);
        EXPECT_EQ(a.LengthText, b.LengthText);
        EXPECT_EQ(a.Rating, b.Rating);
        EXPECT_EQ(a.Plays, b.Plays);
        EXPECT_EQ(a.RatingText, b.RatingText);
        EXPECT_EQ(loaded.FindItem(a.FileName), p);
    }
    // Titles added after loading hang where the unbalanced tree puts them.
    std::vector<TPlaylistItem> reference;
    // The reference starts with the loaded items and their links, so the additions below are
    // compared on the very same tree.
    for (std::int32_t p = 0; p < loaded.Count(); ++p)
        reference.push_back(*loaded.GetItem(p));
    for (const char* name : {"/m/0", "/m/5000", "/m/", "/m/999/z"}) {
        ASSERT_EQ(loaded.AddItem(MakeItem(name)), literal::AddItem(reference, MakeItem(name)));
    }
    // The whole tree is compared, because an addition changes a link in an entry that was already
    // there.
    for (std::size_t p = 0; p < reference.size(); ++p) {
        EXPECT_EQ(loaded.GetItem(static_cast<std::int32_t>(p))->Left, reference[p].Left);
        EXPECT_EQ(loaded.GetItem(static_cast<std::int32_t>(p))->Right, reference[p].Right);
    }
}

TEST(LibraryFile, TrailingPartialWordIsIgnored) {
    // One to three bytes do not make a word. Plays is the last word of the entry, so its value
    // shows that the tail was not mixed into it.
    for (const std::string tail : {"\x01", "\x01\x02", "\x01\x02\x03"}) {
        TPlaylist list;
        list.LoadFromData(WorkedExampleBytes + tail);
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.GetItem(0)->Plays, 3);
    }
}

TEST(LibraryFile, MissingOrShortFileLeavesTheLibraryAlone) {
    TempDir dir;
    WriteBytes(dir.file("short"), "\x01\x00\x00");
    WriteBytes(dir.file("empty"), "");
    std::filesystem::create_directory(dir.file("folder"));
    // Each round starts with one title, so a load that cleared the playlist before it failed would
    // be noticed. /dev/zero has no end, and reading it to the end would never return.
    for (const char* name : {"absent", "short", "empty", "folder", "/dev/zero"}) {
        TPlaylist list = WorkedExample();
        list.LoadFromFile(name[0] == '/' ? name : dir.file(name));
        EXPECT_EQ(list.Count(), 1) << name;
        EXPECT_EQ(list.FindItem("D:\\Musik\\a.mp3"), 0) << name;
    }
}

// A library of three titles; its file is cut at every length.
TEST(LibraryFile, DamagedFileKeepsTheCompleteEntriesBeforeTheDamage) {
    TPlaylist list;
    list.AddItem(MakeItem("/m/b", "Bee", 1, 1, 1000));
    list.AddItem(MakeItem("/m/a", "Ay", 0, 2, 2000));
    list.AddItem(MakeItem("/m/c", "Sea", NotRated, 0, 3000));
    const std::string bytes = list.SaveToData();
    std::vector<std::size_t> entryEnds; // byte offset after each entry
    // Finds the entry ends without knowing the layout: the data is loaded with one more word each
    // time, and whenever the count rises, an entry has just ended. The first try holds the count
    // word alone.
    for (std::size_t end = 4; entryEnds.size() < 3;) {
        TPlaylist probe;
        probe.LoadFromData(bytes.substr(0, end));
        if (probe.Count() > static_cast<std::int32_t>(entryEnds.size()))
            entryEnds.push_back(end);
        end += 4;
    }
    for (std::size_t cut = 4; cut <= bytes.size(); ++cut) {
        TPlaylist loaded;
        loaded.LoadFromData(bytes.substr(0, cut));
        // upper_bound counts the ends at or before the cut, so an entry whose last byte is just
        // included is complete.
        const auto complete = static_cast<std::int32_t>(
            std::upper_bound(entryEnds.begin(), entryEnds.end(), cut) - entryEnds.begin());
        ASSERT_EQ(loaded.Count(), complete) << cut;
        EXPECT_EQ(loaded.Capacity(), static_cast<std::size_t>(complete));
        for (std::int32_t p = 0; p < complete; ++p) {
            EXPECT_EQ(loaded.GetItem(p)->FileName, list.GetItem(p)->FileName);
            EXPECT_EQ(loaded.GetItem(p)->RatingText, list.GetItem(p)->RatingText);
            EXPECT_EQ(loaded.FindItem(list.GetItem(p)->FileName), p) << cut;
            // The full file links "/m/b" to entries 1 and 2. When these are cut off, the links
            // must not go on pointing past the end.
            EXPECT_GE(loaded.GetItem(p)->Left, -1);
            EXPECT_LT(loaded.GetItem(p)->Left, complete);
            EXPECT_LT(loaded.GetItem(p)->Right, complete);
        }
    }
}

// Writes the lowest byte first, as the file does: 0x326E63C0 becomes C0 63 6E 32. The value is
// made unsigned before the shift, so -1 gives four FF bytes.
std::string Word(std::int32_t value) {
    std::string out;
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>(static_cast<std::uint32_t>(value) >> shift & 0xFF);
    return out;
}

// A record with any links, even impossible ones, which a playlist would not save. The padding is 1
// to 4 zeros: three after "a", four after a name of 4 characters. Of the four zero words, the
// third is the empty title, between the file size and the length.
std::string Entry(std::int32_t left, std::int32_t right, const std::string& name) {
    std::string text = name;
    text.append(4 - name.size() % 4, '\0');
    return Word(left) + Word(right) + text + Word(0) + Word(0) + Word(0) + Word(0) +
           Word(NotRated) + Word(0);
}

TEST(LibraryFile, DamagedCountsAndLinks) {
    // `count` is the number of entries that must be kept. Wrong links or a wrong count word cost
    // none; only the entry whose path runs into the end of the data is lost. "wrong side" hangs
    // "c" to the left of "b", where a search for it would never look.
    const struct {
        const char* what;
        std::string bytes;
        std::int32_t count;
    } cases[] = {
        {"negative count", Word(-1) + Entry(-1, -1, "a"), 1},
        {"huge count", Word(0x7FFFFFFF) + Entry(-1, 1, "b") + Entry(-1, -1, "c"), 2},
        {"no terminator", Word(2) + Entry(-1, 1, "b") + Word(-1) + Word(-1) + "cccc", 1},
        {"link past the end", Word(2) + Entry(7, -1, "b") + Entry(-1, -1, "a"), 2},
        {"link below -1", Word(2) + Entry(-5, 1, "b") + Entry(-1, -1, "c"), 2},
        {"link to itself", Word(2) + Entry(0, 1, "b") + Entry(-1, -1, "c"), 2},
        {"cycle", Word(2) + Entry(-1, 1, "b") + Entry(0, -1, "c"), 2},
        {"shared child", Word(3) + Entry(2, 1, "b") + Entry(2, -1, "c") + Entry(-1, -1, "a"), 3},
        {"wrong side", Word(2) + Entry(1, -1, "b") + Entry(-1, -1, "c"), 2},
        {"unreachable", Word(2) + Entry(-1, -1, "b") + Entry(-1, -1, "c"), 2},
        {"duplicate path", Word(2) + Entry(-1, 1, "b") + Entry(-1, -1, "b"), 2},
    };
    for (const auto& c : cases) {
        TPlaylist list;
        list.LoadFromData(c.bytes);
        ASSERT_EQ(list.Count(), c.count) << c.what;
        // The links are those the array order makes, so every path is found.
        std::vector<TPlaylistItem> reference;
        // The entries are added again, in file order, by the literal procedure. One that does not
        // get position p is a repeated path and hangs nowhere in the tree.
        std::vector<bool> inTree;
        for (std::int32_t p = 0; p < list.Count(); ++p)
            inTree.push_back(literal::AddItem(reference, *list.GetItem(p)) == p);
        // p walks the loaded entries and r the reference, which has no place for a repeated path;
        // r therefore moves on only for entries in the tree.
        for (std::int32_t p = 0, r = 0; p < list.Count(); ++p) {
            const TPlaylistItem& item = *list.GetItem(p);
            // The second "b" stays in the list but has no links, and a search for its path ends at
            // the first.
            if (!inTree[p]) {
                EXPECT_EQ(item.Left, -1) << c.what;
                EXPECT_EQ(item.Right, -1) << c.what;
                continue;
            }
            EXPECT_EQ(list.FindItem(item.FileName), p) << c.what;
            EXPECT_EQ(item.Left, reference[r].Left) << c.what;
            EXPECT_EQ(item.Right, reference[r].Right) << c.what;
            ++r;
        }
    }
}

TEST(LibraryFile, ADamagedCountWordCostsNoEntry) {
    TPlaylist six;
    // i * 5 % 6 gives 0, 5, 4, 3, 2, 1: six different paths, not added in ascending order.
    for (int i = 0; i < 6; ++i)
        six.AddItem(MakeItem("/m/t" + std::to_string((i * 5) % 6) + ".mp3", "T", i - 2, i));
    const std::string data = six.SaveToData();
    // Values below, just beside and far above the real six, including 0, which must not pass for
    // an empty library while entries follow.
    const std::int32_t counts[] = {-1, 0, INT32_MIN, 1, 5, 7, INT32_MAX};
    for (const std::int32_t count : counts) {
        SCOPED_TRACE(count);
        TPlaylist loaded;
        // Only the first four bytes are exchanged; the entries behind them stay intact.
        loaded.LoadFromData(Word(count) + data.substr(4));
        ASSERT_EQ(loaded.Count(), 6);
        EXPECT_TRUE(loaded.LoadDamaged());
        for (std::int32_t p = 0; p < 6; ++p) {
            EXPECT_EQ(loaded.GetItem(p)->FileName, six.GetItem(p)->FileName);
            EXPECT_EQ(loaded.GetItem(p)->Rating, six.GetItem(p)->Rating);
            EXPECT_EQ(loaded.FindItem(six.GetItem(p)->FileName), p);
        }
    }
    // The same data with its own count word must load without being reported as damaged.
    TPlaylist whole;
    whole.LoadFromData(data);
    EXPECT_EQ(whole.Count(), 6);
    EXPECT_FALSE(whole.LoadDamaged());
}

// Taking off 8 bytes removes the rating and plays words and leaves the only entry incomplete.
// Three bytes are not even a count word. A link of 5 in a library of one entry is damage although
// the entry itself is kept.
TEST(LibraryFile, DamageIsToldForCutsAndLinksOnly) {
    const std::string data = WorkedExampleBytes;
    const struct {
        const char* what;
        std::string bytes;
        bool damaged;
    } cases[] = {
        {"whole", data, false},
        {"1 to 3 bytes behind the end", data + "xy", false},
        {"empty library", Word(0), false},
        {"cut inside the entry", data.substr(0, data.size() - 8), true},
        {"3 bytes only", data.substr(0, 3), true},
        {"a link out of range", Word(1) + Entry(5, -1, "a"), true},
    };
    for (const auto& c : cases) {
        TPlaylist list;
        list.LoadFromData(c.bytes);
        EXPECT_EQ(list.LoadDamaged(), c.damaged) << c.what;
    }
}

TEST(LibraryFile, ASaveRemovesTheTemporaryFilesOfSavesCutShort) {
    TempDir dir;
    const std::string path = dir.file("zarnu.pl");
    WriteBytes(path, WorkedExampleBytes);
    // A leftover is named with a dot, the library file's name, ".tmp-" and two numbers joined by a
    // hyphen.
    const std::string stale[] = {".zarnu.pl.tmp-4711-0", ".zarnu.pl.tmp-99999-12"};
    // Each name misses the pattern in one respect: this process's own number, a second part that
    // is no number or is absent, another file's name, no leading dot, or something after the
    // numbers. A save must leave these untouched.
    const std::string kept[] = {".zarnu.pl.tmp-" + std::to_string(::getpid()) + "-7",
                                ".zarnu.pl.tmp-12-x",
                                ".zarnu.pl.tmp-12",
                                ".zarnu.ini.tmp-12-1",
                                "zarnu.pl.tmp-12-1",
                                ".zarnu.pl.tmp-12-1.mp3"};
    for (const std::string& name : stale)
        WriteBytes(dir.file(name), std::string(1000, 'x'));
    for (const std::string& name : kept)
        WriteBytes(dir.file(name), "mine");
    // The name fits the pattern, but it belongs to a folder, and only files may be removed.
    std::filesystem::create_directory(dir.file(".zarnu.pl.tmp-13-1"));

    WorkedExample().SaveToFile(path);
    EXPECT_EQ(ReadBytes(path), WorkedExampleBytes);
    for (const std::string& name : stale)
        EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
    for (const std::string& name : kept)
        EXPECT_EQ(ReadBytes(dir.file(name)), "mine") << name;
    EXPECT_TRUE(std::filesystem::is_directory(dir.file(".zarnu.pl.tmp-13-1")));
}

TEST(LibraryFile, ReadOnlyFileIsLoaded) {
    ZARNU_RUN_UNPRIVILEGED();
    TempDir dir;
    const std::string path = dir.file("zarnu.pl");
    WriteBytes(path, WorkedExampleBytes);
    ::chmod(path.c_str(), 0444);
    // The writable twin is the control: if it failed to load as well, the cause would not be the
    // permission bits.
    const std::string writable = dir.file("writable.pl");
    WriteBytes(writable, WorkedExampleBytes);
    ::chmod(writable.c_str(), 0666);
    TPlaylist list;
    list.LoadFromFile(path);
    TPlaylist control;
    control.LoadFromFile(writable);
    EXPECT_EQ(list.Count(), 1) << "its votes are the library's";
    EXPECT_EQ(control.Count(), 1);
}

TEST(LibraryFile, UnwritableFileIsSilentlyNotSavedAndAWritableOneInAReadOnlyFolderIs) {
    ZARNU_RUN_UNPRIVILEGED();
    TempDir dir;
    const TempDir state; // the save in place keeps its copy here
    const test::ScopedEnv stateHome("XDG_STATE_HOME", state.path());
    const std::string readOnlyFile = dir.file("readonly.pl");
    WriteBytes(readOnlyFile, "old!");
    ::chmod(readOnlyFile.c_str(), 0444);
    // The file has to be made before the folder becomes 0555, since nothing can be created in it
    // afterwards. The folder gets 0755 back at the end, because its entries cannot be removed
    // while it is locked.
    std::filesystem::create_directory(dir.file("locked"));
    const std::string lockedFile = dir.file("locked/zarnu.pl");
    WriteBytes(lockedFile, "old!");
    ::chmod(lockedFile.c_str(), 0666);
    ::chmod(dir.file("locked").c_str(), 0555);
    // The saves that cannot succeed must not throw, and the last one, to an ordinary path, shows
    // that saving still works after them.
    const TPlaylist list = WorkedExample();
    EXPECT_NO_THROW({
        list.SaveToFile(readOnlyFile);
        list.SaveToFile(lockedFile);
        list.SaveToFile(dir.file("locked/new.pl"));
        list.SaveToFile(dir.file("absent/zarnu.pl"));
        list.SaveToFile("");
        list.SaveToFile(dir.file("control.pl"));
    });
    // The folder is writable, so renaming a new file over this one would have been possible; the
    // file's own read-only bit has to be respected.
    EXPECT_EQ(ReadBytes(readOnlyFile), "old!");
    // A writable file in a folder that is not: written in place.
    EXPECT_EQ(ReadBytes(lockedFile), WorkedExampleBytes);
    EXPECT_FALSE(std::filesystem::exists(dir.file("locked/new.pl")));
    EXPECT_EQ(ReadBytes(dir.file("control.pl")), WorkedExampleBytes);
    ::chmod(dir.file("locked").c_str(), 0755);
}

// A file size limit makes the write fail as a full disk would.
TEST(LibraryFile, WriteErrorIsReportedAndKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("zarnu.pl");
    WriteBytes(path, WorkedExampleBytes);
    // 200 paths of more than 30 characters each go far beyond the 1000 bytes allowed below, so the
    // write is certain to hit the limit.
    TPlaylist list;
    for (int i = 0; i < 200; ++i)
        list.AddItem(MakeItem("/music/some/long/folder/name/" + std::to_string(i) + ".mp3"));

    // By default SIGXFSZ ends the process when the limit is exceeded. Once ignored, the write
    // returns an error that the code can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
    // again without privileges.
    rlimit limited = previous;
    limited.rlim_cur = 1000;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    bool threw = false;
    // The exception is only noted here. The limit holds for the whole process, so it is lifted and
    // the signal handler put back before anything is checked or printed.
    try {
        list.SaveToFile(path);
    } catch (const std::system_error& error) {
        threw = error.code() == std::errc::file_too_large;
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(threw);
    EXPECT_EQ(ReadBytes(path), WorkedExampleBytes);
    // The partly written temporary file must be gone as well.
    EXPECT_EQ(FilesIn(dir), 1u);
}

TEST(LibraryFile, ReplacingKeepsPermissionsAndFollowsLinks) {
    TempDir dir;
    const std::string path = dir.file("zarnu.pl");
    WriteBytes(path, "old!");
    ::chmod(path.c_str(), 0640);
    // The save goes through the link: its target must get the new content while the link itself
    // stays a link. A rename onto the link's own path would put a plain file in its place.
    std::filesystem::create_symlink(path, dir.file("link.pl"));
    WorkedExample().SaveToFile(dir.file("link.pl"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.pl")));
    EXPECT_EQ(ReadBytes(path), WorkedExampleBytes);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // A replacement file is a new one, so the mode 0640 has to be carried over from the old file.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The library and the link, with no temporary file beside them.
    EXPECT_EQ(FilesIn(dir), 2u);
}

} // namespace
} // namespace zarnu
