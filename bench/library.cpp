// The title library on 100,000 titles, each operation measured against the
// straightforward procedure it replaces (in the same run), plus the memory
// a title costs beyond its path and title text.

#include "TimeReporter.h"

#include "library/DisplayOrder.h"
#include "library/LibraryFile.h"
#include "library/Playlist.h"

#include "fixtures/Fixtures.h"
#include "library/Literal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <map>
#include <random>

namespace zarnu {
namespace {

// The benchmark names spell these three sizes out as 100k, 10k and 3k, so a new value needs new
// names too. The two smaller ones must not exceed Large, because they are cut from the front of
// Shuffled().
constexpr int Large = 100000;
constexpr int SortedForLiteral = 10000; // the literal walk is quadratic on sorted paths
constexpr int OrderForLiteral = 3000;   // the exchange sort is quadratic

// Paths as a folder scan produces them, titles and votes with many ties.
std::vector<TPlaylistItem> MakeTitles(int n, std::uint32_t seed) {
    // The standard fixes this generator's sequence for a given seed, so each run measures the same
    // titles. Adding or removing a draw in the loop changes every title after it.
    std::mt19937 random(seed);
    std::vector<TPlaylistItem> items;
    items.reserve(n);
    for (int i = 0; i < n; ++i) {
        TPlaylistItem item;
        const int artist = static_cast<int>(random() % 2000);
        // The running number i keeps every path distinct even where artist and album coincide;
        // ties come from the other fields.
        item.FileName = "/home/hoerer/Musik/Interpret " + std::to_string(artist) + "/Album " +
                        std::to_string(random() % 20) + "/" + std::to_string(i) + " Lied.mp3";
        // 2000 artists times 500 song numbers give a million possible titles, so some repeat among
        // 100,000. About a third then start with a small letter, which makes titles that differ in
        // case only.
        item.Title =
            "Interpret " + std::to_string(artist) + " - Lied " + std::to_string(random() % 500);
        if (random() % 3 == 0)
            item.Title[0] = 'i';
        const int kind = static_cast<int>(random() % 4);
        // The cast comes before the subtraction, so that 0 to 10 becomes -5 to 5 in signed
        // arithmetic instead of wrapping around. About a quarter of the titles are unrated, and
        // those also have no plays.
        item.Rating = kind == 0 ? NotRated : static_cast<std::int32_t>(random() % 11) - 5;
        item.Plays = kind == 0 ? 0 : 1 + static_cast<std::int32_t>(random() % 8);
        item.Length = static_cast<std::int32_t>(60000 + random() % 400000);
        item.FileSize = static_cast<std::int32_t>(random());
        UpdateItemTexts(item);
        items.push_back(std::move(item));
    }
    return items;
}

const std::vector<TPlaylistItem>& Shuffled() {
    static const std::vector<TPlaylistItem> items = MakeTitles(Large, 1);
    return items;
}

// Takes the first n titles in generated order and only then sorts them, so a short prefix is a
// sample of the whole library and not its alphabetical beginning. n must not exceed the size of
// Shuffled().
std::vector<TPlaylistItem> SortedPrefix(int n) {
    std::vector<TPlaylistItem> items(Shuffled().begin(), Shuffled().begin() + n);
    std::sort(items.begin(), items.end(),
              [](const auto& a, const auto& b) { return a.FileName < b.FileName; });
    return items;
}

// Filled once, in shuffled order, and then shared by the find, order, draw, save and load
// benchmarks and the memory report. None of them may change it, or the later figures would
// describe another library.
const TPlaylist& BuiltLibrary() {
    static const TPlaylist list = [] {
        TPlaylist built;
        for (const TPlaylistItem& item : Shuffled())
            built.AddItem(item);
        return built;
    }();
    return list;
}

TPlaylist LibraryOf(const std::vector<TPlaylistItem>& items) {
    TPlaylist list;
    for (const TPlaylistItem& item : items)
        list.AddItem(item);
    return list;
}

// Each iteration starts from an empty list and destroys it at the end of the loop body, so the
// time covers freeing the titles as well as adding them. AddLiteral is timed the same way.
void AddZarnu(benchmark::State& state, const std::vector<TPlaylistItem>& items) {
    for (auto _ : state) {
        TPlaylist list;
        for (const TPlaylistItem& item : items)
            list.AddItem(item);
        benchmark::DoNotOptimize(list.Count());
    }
}

void AddLiteral(benchmark::State& state, const std::vector<TPlaylistItem>& items) {
    for (auto _ : state) {
        std::vector<TPlaylistItem> list;
        list.reserve(128);
        for (const TPlaylistItem& item : items) {
            // Room is made before the call, so the vector's own growth does not step in as long as
            // AddItem appends at most one entry. A full list of 128 asks for 257 slots, the next
            // time for 386: steady steps of 129, not doubling.
            if (list.size() == list.capacity())
                list.reserve(list.size() + 1 + 128); // the literal growth rule
            literal::AddItem(list, item);
        }
        benchmark::DoNotOptimize(list.size());
    }
}

void BM_AddRandom_zarnu(benchmark::State& s) {
    AddZarnu(s, Shuffled());
}
void BM_AddRandom_literal(benchmark::State& s) {
    AddLiteral(s, Shuffled());
}
void BM_AddSorted10k_zarnu(benchmark::State& s) {
    // The library calls a benchmark function several times while it settles the iteration count;
    // the static keeps the copy and sort from being repeated, and they stay outside the timed
    // loop.
    static const auto items = SortedPrefix(SortedForLiteral);
    AddZarnu(s, items);
}
void BM_AddSorted10k_literal(benchmark::State& s) {
    static const auto items = SortedPrefix(SortedForLiteral);
    AddLiteral(s, items);
}
// Has no literal counterpart, as the quadratic walk would take far too long at this size; main
// prints a dash in place of the ratio.
void BM_AddSorted100k_zarnu(benchmark::State& s) {
    static const auto items = SortedPrefix(Large);
    AddZarnu(s, items);
}

template <typename Find>
void FindAll(benchmark::State& state, const std::vector<TPlaylistItem>& probes, Find find) {
    for (auto _ : state) {
        // Wide enough for the total: positions 0 to 99,999 add up to 4,999,950,000, more than 32
        // bits hold.
        std::int64_t sum = 0;
        for (const TPlaylistItem& item : probes)
            sum += find(item.FileName);
        benchmark::DoNotOptimize(sum);
    }
    // The flags turn probes times iterations over elapsed time into a rate and then invert it to
    // seconds per lookup. 100,000 probes in 20 ms are 5 million a second, inverted 200 ns.
    state.counters["per_lookup_ns"] = benchmark::Counter(
        static_cast<double>(probes.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
}

// Copies whole entries so that position p of the list is index p of the vector, which lets the
// literal search run over the same layout.
std::vector<TPlaylistItem> Records(const TPlaylist& list) {
    std::vector<TPlaylistItem> records;
    for (std::int32_t p = 0; p < list.Count(); ++p)
        records.push_back(*list.GetItem(p));
    return records;
}

void BM_FindRandom_zarnu(benchmark::State& s) {
    FindAll(s, Shuffled(), [](const std::string& n) { return BuiltLibrary().FindItem(n); });
}
void BM_FindRandom_literal(benchmark::State& s) {
    static const auto records = Records(BuiltLibrary());
    FindAll(s, Shuffled(), [](const std::string& n) { return literal::FindItem(records, n); });
}
void BM_FindSorted10k_zarnu(benchmark::State& s) {
    static const auto items = SortedPrefix(SortedForLiteral);
    // Being static, the list can be used in the lambda without a capture and is built only once,
    // before the timed loop.
    static const TPlaylist list = LibraryOf(items);
    FindAll(s, items, [](const std::string& n) { return list.FindItem(n); });
}
void BM_FindSorted10k_literal(benchmark::State& s) {
    static const auto items = SortedPrefix(SortedForLiteral);
    // The temporary list is gone after this statement; the records remain valid because they are
    // copies.
    static const auto records = Records(LibraryOf(items));
    FindAll(s, items, [](const std::string& n) { return literal::FindItem(records, n); });
}

// The view is built afresh in each iteration from an unchanged list. The callers pass order 0 for
// title and 1 for rating.
void Order(benchmark::State& state, const TPlaylist& list, std::uint8_t order, bool literalSort) {
    for (auto _ : state) {
        auto view =
            literalSort ? literal::DisplayOrder(list, order) : BuildDisplayOrder(list, order);
        benchmark::DoNotOptimize(view.data());
    }
}

const TPlaylist& SmallLibrary() {
    static const TPlaylist list = [] {
        std::vector<TPlaylistItem> items(Shuffled().begin(), Shuffled().begin() + OrderForLiteral);
        return LibraryOf(items);
    }();
    return list;
}

void BM_OrderTitle3k_zarnu(benchmark::State& s) {
    Order(s, SmallLibrary(), 0, false);
}
void BM_OrderTitle3k_literal(benchmark::State& s) {
    Order(s, SmallLibrary(), 0, true);
}
void BM_OrderRating3k_zarnu(benchmark::State& s) {
    Order(s, SmallLibrary(), 1, false);
}
void BM_OrderRating3k_literal(benchmark::State& s) {
    Order(s, SmallLibrary(), 1, true);
}
void BM_OrderTitle100k_zarnu(benchmark::State& s) {
    Order(s, BuiltLibrary(), 0, false);
}
// Two titles in mixed case only: two huge tie classes, rotated by every entry.
void BM_OrderTitleTwoClasses100k_zarnu(benchmark::State& s) {
    static const TPlaylist list = [] {
        std::mt19937 random(3);
        TPlaylist built;
        for (int i = 0; i < Large; ++i) {
            TPlaylistItem item;
            item.FileName = std::to_string(i);
            // The first draw picks the letter, the second its case: odd then even gives "B". That
            // makes four spellings of about 25,000 titles each, or two classes of about 50,000
            // once case is ignored.
            item.Title = random() % 2 ? (random() % 2 ? "b" : "B") : (random() % 2 ? "a" : "A");
            built.AddItem(item);
        }
        return built;
    }();
    Order(s, list, 0, false);
}
void BM_OrderRating100k_zarnu(benchmark::State& s) {
    Order(s, BuiltLibrary(), 1, false);
}

// The draw scans the library; keep one draw per iteration.
void BM_ChooseRandom100k_zarnu(benchmark::State& state) {
    // The object behind this reference is itself const, so a ChooseRandom that wrote to the list
    // would be undefined behaviour, not merely a changed library.
    TPlaylist& list = const_cast<TPlaylist&>(BuiltLibrary()); // ChooseRandom changes nothing
    SeededRandom random(5);
    for (auto _ : state)
        benchmark::DoNotOptimize(list.ChooseRandom(random));
}
void BM_ChooseRandom100k_literal(benchmark::State& state) {
    // Same seed as the other draw benchmark, but here the number is drawn outside and handed in.
    SeededRandom random(5);
    for (auto _ : state)
        benchmark::DoNotOptimize(literal::ChooseRandom(BuiltLibrary(), random.Next()));
}

const fixtures::TempDir& BenchDir() {
    static const fixtures::TempDir dir;
    return dir;
}

void BM_Save100k_zarnu(benchmark::State& state) {
    const std::string path = BenchDir().file("zarnu.pl");
    for (auto _ : state)
        BuiltLibrary().SaveToFile(path);
}
// Assemble, truncate and write in place, without flushing to disk.
void BM_Save100k_literal(benchmark::State& state) {
    const std::string path = BenchDir().file("literal.pl");
    const auto records = Records(BuiltLibrary());
    for (auto _ : state) {
        const std::string bytes = AssembleLibraryFile({records});
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        // Closing hands the rest of the buffer to the system, so it belongs to the timed work.
        std::fclose(file);
    }
}

void BM_Load100k_zarnu(benchmark::State& state) {
    const std::string path = BenchDir().file("load.pl");
    BuiltLibrary().SaveToFile(path);
    for (auto _ : state) {
        TPlaylist list;
        list.LoadFromFile(path);
        benchmark::DoNotOptimize(list.Count());
    }
}
// Read the file and take every entry as it stands, without checks or index.
void BM_Load100k_literal(benchmark::State& state) {
    // Each load benchmark writes the file itself, before timing starts, so either can be run alone
    // through a filter.
    const std::string path = BenchDir().file("load.pl");
    BuiltLibrary().SaveToFile(path);
    for (auto _ : state) {
        const std::string bytes = fixtures::ReadBytes(path);
        const auto* words = reinterpret_cast<const unsigned char*>(bytes.data());
        std::size_t at = 0;
        const auto number = [&] {
            std::int32_t v;
            // Copying the bytes avoids reading an integer through a pointer of another type; the
            // value is taken in the machine's own byte order.
            std::memcpy(&v, words + at, 4);
            at += 4;
            return v;
        };
        const auto text = [&] {
            std::string s(reinterpret_cast<const char*>(words + at));
            // A text ends with a zero byte and is padded to whole words of four. "abc" takes 3 / 4
            // + 1 = 1 word, while "abcd" needs 2, because its zero byte no longer fits in the
            // first.
            at += (s.size() / 4 + 1) * 4;
            return s;
        };
        std::vector<TPlaylistItem> items(static_cast<std::size_t>(number()));
        for (TPlaylistItem& item : items) {
            InitItem(item);
            // Each call moves the read position, so these statements must stay in the order in
            // which the file stores the fields.
            item.Left = number();
            item.Right = number();
            item.FileName = text();
            item.FileTime = number();
            item.FileSize = number();
            item.Title = text();
            item.Length = number();
            item.Rating = number();
            item.Plays = number();
            UpdateItemTexts(item);
        }
        benchmark::DoNotOptimize(items.data());
    }
}

// The function name becomes the benchmark's name, which main takes apart: a pair must differ only
// in the endings _zarnu and _literal. The unit matches the "ms" main prints.
#define ZARNU_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)
ZARNU_BENCH(BM_AddRandom_zarnu);
ZARNU_BENCH(BM_AddRandom_literal);
ZARNU_BENCH(BM_AddSorted10k_zarnu);
ZARNU_BENCH(BM_AddSorted10k_literal);
ZARNU_BENCH(BM_AddSorted100k_zarnu);
ZARNU_BENCH(BM_FindRandom_zarnu);
ZARNU_BENCH(BM_FindRandom_literal);
ZARNU_BENCH(BM_FindSorted10k_zarnu);
ZARNU_BENCH(BM_FindSorted10k_literal);
ZARNU_BENCH(BM_OrderTitle3k_zarnu);
ZARNU_BENCH(BM_OrderTitle3k_literal);
ZARNU_BENCH(BM_OrderRating3k_zarnu);
ZARNU_BENCH(BM_OrderRating3k_literal);
ZARNU_BENCH(BM_OrderTitle100k_zarnu);
ZARNU_BENCH(BM_OrderRating100k_zarnu);
ZARNU_BENCH(BM_OrderTitleTwoClasses100k_zarnu);
ZARNU_BENCH(BM_ChooseRandom100k_zarnu);
ZARNU_BENCH(BM_ChooseRandom100k_literal);
ZARNU_BENCH(BM_Save100k_zarnu);
ZARNU_BENCH(BM_Save100k_literal);
ZARNU_BENCH(BM_Load100k_zarnu);
ZARNU_BENCH(BM_Load100k_literal);

// Counts what the allocator really sets aside, so that it can be subtracted from the heap figure
// in ReportMemory. With 64-bit glibc a request of 41 bytes has 56 usable ones, and with the header
// word it takes 64.
std::size_t HeapOfText(const std::string& text) {
    // Short texts live inside the string object; a longer one holds a heap
    // chunk of its usable size plus the allocator's header word.
    return text.capacity() > 15 ? malloc_usable_size(const_cast<char*>(text.data())) + sizeof(void*)
                                : 0;
}

void ReportMemory(const char* what, const std::function<TPlaylist()>& make) {
    const std::size_t before = mallinfo2().uordblks;
    // The list must still be alive at the second reading. Whatever make frees before returning
    // drops out of the difference.
    const TPlaylist list = make();
    const std::size_t after = mallinfo2().uordblks;
    std::size_t text = 0;
    for (std::int32_t p = 0; p < list.Count(); ++p)
        text += HeapOfText(list.GetItem(p)->FileName) + HeapOfText(list.GetItem(p)->Title);
    const double n = list.Count();
    std::printf("memory %-22s %7.1f bytes/title beyond path and title text (heap in use), "
                "%6.1f in the array and index; target < 250\n",
                what, static_cast<double>(after - before - text) / n,
                static_cast<double>(list.MemoryBytes()) / n);
}

} // namespace
} // namespace zarnu

int main(int argc, char** argv) {
    using namespace zarnu;
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nratios (literal time / our time, measured in this run):\n");
    for (const auto& [name, time] : reporter.times) {
        // For "BM_AddRandom_zarnu" the cut is 12: the first 12 characters plus "_literal" name the
        // counterpart, and characters 3 to 11 print as "AddRandom". 50 ms against 5 ms shows as
        // 10.0x. Literal entries have no such ending and are skipped.
        const std::size_t cut = name.rfind("_zarnu");
        if (cut == std::string::npos)
            continue;
        const auto literalTime = reporter.times.find(name.substr(0, cut) + "_literal");
        if (literalTime != reporter.times.end())
            std::printf("  %-26s %10.1fx  (%.3f ms vs %.3f ms)\n", name.substr(3, cut - 3).c_str(),
                        literalTime->second / time, time, literalTime->second);
        else
            std::printf("  %-26s %10s   (%.3f ms)\n", name.substr(3, cut - 3).c_str(), "-", time);
    }
    std::printf("\n");
    ReportMemory("built by AddItem", [] { return LibraryOf(Shuffled()); });
    ReportMemory("loaded from the file", [] {
        TPlaylist list;
        // The saved bytes are a temporary freed at the end of this statement, so they do not count
        // towards the loaded list's memory.
        list.LoadFromData(BuiltLibrary().SaveToData());
        return list;
    });
    benchmark::Shutdown();
    return 0;
}
