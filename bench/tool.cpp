// The start of zarnu-tool's commands that read no audio file, against a
// static program that writes one line, measured in the same run: a command
// that fails at once (no such library file) is the process start alone;
// stats on a library of 100,000 titles is the whole command.
#include "fixtures/Fixtures.h"

#include "library/Playlist.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace zarnu {
namespace {

using Clock = std::chrono::steady_clock;

// Runs the program to its end, output to /dev/null; false when it could not be started.
bool RunQuietly(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

double hello = 0; // seconds per run of the static program

double SecondsPerRun(benchmark::State& state, const std::vector<std::string>& args) {
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!RunQuietly(args))
            state.SkipWithError("cannot start the program");
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    return total / static_cast<double>(state.iterations());
}

void BM_StaticHello(benchmark::State& state) {
    hello = SecondsPerRun(state, {ZARNU_HELLO_STATIC});
}
BENCHMARK(BM_StaticHello)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ToolStart(benchmark::State& state) {
    const double start = SecondsPerRun(state, {ZARNU_TOOL_BUILT, "stats", "/nonexistent/zarnu.pl"});
    state.counters["above_hello_ms_target_10"] = (start - hello) * 1000;
}
BENCHMARK(BM_ToolStart)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ToolStats100k(benchmark::State& state) {
    static fixtures::TempDir dir;
    static const std::string library = [] {
        TPlaylist list;
        for (int i = 0; i < 100'000; ++i) {
            TPlaylistItem item;
            InitItem(item);
            item.FileName = "/musik/" + std::to_string(i % 500) + "/" + std::to_string(i) + ".mp3";
            item.Title = "Titel " + std::to_string(i);
            item.Rating = i % 7 == 0 ? NotRated : i % 9;
            list.AddItem(item);
        }
        const std::string path = dir.file("zarnu.pl");
        list.SaveToFile(path);
        return path;
    }();
    const double run = SecondsPerRun(state, {ZARNU_TOOL_BUILT, "stats", library});
    state.counters["above_hello_ms"] = (run - hello) * 1000;
}
BENCHMARK(BM_ToolStats100k)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
} // namespace zarnu

BENCHMARK_MAIN();
