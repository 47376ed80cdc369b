// zarnu-tool rebuild: the library rebuild of the jukebox, without its window.
#include "Command.h"
#include "ToolSupport.h"

#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "common/TextFormat.h"
#include "sound/Sound.h"
#include "update/Update.h"
#include "util/ErrorText.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

namespace zarnu::tool {
namespace {

using Clock = std::chrono::steady_clock;

// The library was written, but these folders could not be read: their titles
// are kept aside, and the status tells a script that the library is not whole.
constexpr int kUnreadableStatus = 3;

// A progress bar on the terminal: the files so far and their rate. The total
// is not known before the walk ends, so the previous library's count serves
// as the estimate; without one the bar just runs back and forth.
class TerminalProgress : public IRebuildObserver {
  public:
    // An expected count of 0 selects the bar that runs back and forth.
    TerminalProgress(std::FILE* out, std::int32_t expected) : out_(out), expected_(expected) {}

    // Every file is counted, but drawing happens at most once per 100 ms so that terminal output
    // does not slow the walk. Steps after RowsReset are ignored, which freezes the count.
    void Step() override {
        if (finished_)
            return;
        ++files_;
        const Clock::time_point now = Clock::now();
        if (now - lastDraw_ >= std::chrono::milliseconds(100)) {
            lastDraw_ = now;
            Draw(now);
        }
    }

    // From here on Draw shows a full bar, whatever the estimate was.
    void RowsReset(std::int32_t) override { finished_ = true; }

    // Draws once more regardless of the 100 ms limit, so the last count is shown, and ends the
    // line that Draw keeps rewriting. The flush puts it out before the summary, which goes through
    // std::cout.
    void Finish() {
        Draw(Clock::now());
        std::fputc('\n', out_);
        std::fflush(out_);
    }

    double Seconds(Clock::time_point now) const {
        return std::chrono::duration<double>(now - start_).count();
    }

    std::int64_t Milliseconds(Clock::time_point now) const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
    }

  private:
    void Draw(Clock::time_point now) {
        constexpr int width = 30;
        std::string bar(width, '.');
        if (finished_ || expected_ > 0) {
            // With 300 files expected and 120 seen, 120 * 30 / 300 fills 12 of 30 cells. The cap
            // at expected_ keeps the bar within its width when the folders hold more files than
            // before.
            const std::int64_t done =
                finished_ ? width : std::min<std::int64_t>(files_, expected_) * width / expected_;
            bar.replace(0, static_cast<std::size_t>(done), static_cast<std::size_t>(done), '#');
        } else {
            // A block of three cells moves one cell per 50 files. Its start runs from 0 to 27 and
            // back, 54 steps in all: at 1500 files the phase is 30, so the block starts at 54 - 30
            // = 24.
            const int cycle = 2 * (width - 3);
            const int phase = static_cast<int>((files_ / 50) % cycle);
            bar.replace(static_cast<std::size_t>(phase < width - 3 ? phase : cycle - phase), 3, 3,
                        '#');
        }
        const double seconds = Seconds(now);
        // Avoids a division by zero when no time has passed yet.
        const auto rate =
            static_cast<std::int64_t>(seconds > 0 ? static_cast<double>(files_) / seconds : 0);
        // The carriage return without a newline makes each drawing overwrite the previous one.
        std::fprintf(out_, "\r[%s] %s Dateien, %s/s ", bar.c_str(), FormatThousands(files_).c_str(),
                     FormatThousands(rate).c_str());
        std::fflush(out_);
    }

    std::FILE* out_;
    std::int32_t expected_;
    std::int64_t files_ = 0;
    bool finished_ = false;
    Clock::time_point start_ = Clock::now();
    // Relies on start_ being declared first, since members are initialised in that order. The
    // first drawing by Step comes no sooner than 100 ms after construction.
    Clock::time_point lastDraw_ = start_;
};

int ParseWorkers(const std::string& text) {
    std::size_t used = 0;
    // Stays -1 when stoi throws. For an empty text this alone causes the rejection, because used
    // and the text size are then both 0.
    int workers = -1;
    try {
        workers = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // stoi stops at the first character that is no digit: "4x" gives 4 with used at 1, not 2, and
    // is refused.
    if (used != text.size() || workers < 0)
        throw UsageError("--workers needs a number of 0 or more (0 reads on one thread)");
    return workers;
}

// Accepts the options in either order. A repeated option or a --workers without a number ends in
// the usage error.
RebuildOptions ParseOptions(const std::vector<std::string>& args, const std::string& usage) {
    ExpectArgs(args, 0, 3, usage);
    RebuildOptions options;
    bool workersGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--full" && !options.full) {
            options.full = true;
        } else if (args[i] == "--workers" && !workersGiven && i + 1 < args.size()) {
            options.workers = ParseWorkers(args[++i]);
            workersGiven = true;
        } else {
            throw UsageError(UsageText(usage));
        }
    }
    return options;
}

int Rebuild(const std::vector<std::string>& args) {
    const std::string usage = "rebuild [--workers N] [--full]";
    // Parsed before the lock is taken, so a mistyped call does not touch the library.
    const RebuildOptions options = ParseOptions(args, usage);

    const InstanceLock lock = LockLibrary(LibraryFileName);
    JukeboxState state;
    LoadSettings(state, ConfigFileName);
    state.MainPlaylist = std::make_unique<TPlaylist>();
    LoadLibraryToWrite(*state.MainPlaylist, LibraryFileName);
    CheckWritable(LibraryFileName);

    // Files other than MPEG are read through the sound library, which wants to
    // be started; the silent output plays nothing.
    FSOUND_SetOutput(kOutputSilent);
    // The rebuild goes on even if the sound library does not start; only a successful start is
    // closed again.
    const bool soundStarted = FSOUND_Init(44100, 1, kInitKeepPlaying);

    const bool terminal = isatty(STDOUT_FILENO) == 1;
    // The old count must be read before UpdatePlaylist changes the list. The clock starts here
    // too, so the reported time covers rebuild and saving but not loading.
    TerminalProgress progress(stdout, state.MainPlaylist->Count());
    // When standard output is no terminal there is no observer, and the progress bar and summary
    // are left out.
    const RebuildStats stats = UpdatePlaylist(state, terminal ? &progress : nullptr, options);
    if (soundStarted)
        FSOUND_Close();
    SaveLibrary(*state.MainPlaylist, LibraryFileName);
    // Follows SaveLibrary, so if that throws, the configuration is not given the template and
    // reader of a library that was never written.
    SaveLibraryBuild(ConfigFileName, state.MainPlaylistBuild->titleTemplate,
                     state.MainPlaylistBuild->reader);

    if (terminal) {
        progress.Finish();
        const std::int32_t titles = state.MainPlaylist->Count();
        std::cout << FormatThousands(titles) << " Titel (" << FormatThousands(stats.known)
                  << " bekannt, " << FormatThousands(titles - stats.known) << " neu, "
                  << FormatThousands(stats.opened) << " gelesen) aus "
                  << FormatThousands(stats.folders) << " Ordnern in "
                  << FormatOneDecimal(progress.Milliseconds(Clock::now()), 1000) << " s\n";
        if (stats.dormant > 0)
            std::cout << FormatThousands(stats.dormant)
                      << " Titel ruhen (Ordner nicht erreichbar)\n";
    }
    // Reported with or without a terminal, on standard error, so scripts see it too.
    for (const UnreadableFolder& folder : stats.unreadableFolders)
        std::cerr << "zarnu-tool: cannot read " << folder.path << ": " << ErrorText(folder.error)
                  << "; its titles are kept\n";
    return stats.unreadableFolders.empty() ? 0 : kUnreadableStatus;
}

const CommandRegistrar
    registrar({"rebuild",
               "rebuild [--workers N] [--full] zarnu.pl aus den Ordnern von zarnu.ini neu "
               "aufbauen (--full: auch unveränderte Dateien lesen)",
               Rebuild});

} // namespace
} // namespace zarnu::tool
