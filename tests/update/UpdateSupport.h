#pragma once

#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "fixtures/Fixtures.h"
#include "update/Update.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace zarnu::test {

using fixtures::ReadBytes;
using fixtures::WriteBytes;

// Counts what the rebuild reports; an optional hook runs on every Step.
class CountingObserver : public IRebuildObserver {
  public:
    void Step() override {
        ++steps;
        if (onStep)
            onStep(steps);
    }
    void RowsReset(std::int32_t count) override {
        rows = count;
        stepsAtReset = steps;
        ++resets;
    }

    int steps = 0;
    int resets = 0;
    int stepsAtReset = -1;
    std::int32_t rows = -1;
    std::function<void(int)> onStep;
};

// A folder tree for the scan, below a fresh scratch folder.
class Tree {
  public:
    std::string Root() const { return dir_.path(); }
    std::string Path(const std::string& relative) const { return Root() + "/" + relative; }

    void Folder(const std::string& relative) const {
        std::filesystem::create_directories(Path(relative));
    }
    // A file with the given content; its folder is made as needed.
    std::string File(const std::string& relative, const std::string& content = "x") const {
        const std::filesystem::path path = Path(relative);
        std::filesystem::create_directories(path.parent_path());
        WriteBytes(path.string(), content);
        return path.string();
    }
    void Link(const std::string& relative, const std::string& target) const {
        std::filesystem::create_symlink(target, Path(relative));
    }

  private:
    fixtures::TempDir dir_;
};

// The program-wide state as the start of the program leaves it.
inline void ResetState(JukeboxState& state) {
    InitGlobals(state);
    state.SortOrder = 0;
    state.TitleTemplate = DefaultTitleTemplate;
    state.ViewOrder.clear();
}

inline std::vector<std::string> LibraryPaths(const JukeboxState& state) {
    std::vector<std::string> paths;
    for (std::int32_t i = 0; state.MainPlaylist && i < state.MainPlaylist->Count(); ++i)
        paths.push_back(state.MainPlaylist->GetItem(i)->FileName);
    return paths;
}

inline const TPlaylistItem* Find(const JukeboxState& state, const std::string& path) {
    return state.MainPlaylist->GetItem(state.MainPlaylist->FindItem(path));
}

// What the walk must give, found independently: a recursive walk in listing
// order (the order directory_iterator gets from the same listing), without links.
inline void ExpectedWalk(const std::string& folder, std::vector<std::string>& out) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory()) {
            ExpectedWalk(folder + "/" + name, out);
            continue;
        }
        const auto dot = name.rfind('.');
        std::string ext = dot == std::string::npos ? "" : name.substr(dot);
        for (char& c : ext)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        static const std::set<std::string> kAudio = {".mp3", ".ogg",  ".wma",  ".wav",
                                                     ".mp2", ".flac", ".opus", ".oga",
                                                     ".m4a", ".m4b",  ".aif",  ".aiff"};
        if (kAudio.count(ext) != 0)
            out.push_back(folder + "/" + name);
    }
}

} // namespace zarnu::test
