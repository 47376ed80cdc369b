#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace zarnu {

// The file that keeps measured loudness beside a library file: zarnu.pl
// gives zarnu.loudness in the same folder.
std::string LoudnessFileBeside(const std::string& libraryFileName);

// One title's measurement, valid while its file has this time and size.
struct LoudnessRecord {
    std::int64_t mtimeNs = 0;
    std::int64_t size = 0;
    double lufs = 0;   // minus infinity: silence
    double peakDb = 0; // true peak
    // Where its sound ends (ms; 0: silence only), the silence after it not
    // counted; -1 where not known (a measurement from before it was kept).
    std::int64_t soundEndMs = -1;
    bool operator==(const LoudnessRecord&) const = default;
};

// The measurements by path, shared by the threads that measure and the ones
// that play; each call takes its lock only for the lookup or the change.
class LoudnessTable {
  public:
    std::optional<LoudnessRecord> Find(const std::string& path, std::int64_t mtimeNs,
                                       std::int64_t size) const;
    void Put(const std::string& path, const LoudnessRecord& record);
    std::size_t Size() const;
    // Whether something was put since the last Text.
    bool Changed() const;

    // The table as the file holds it; Load keeps every whole line of a
    // damaged file and skips the rest.
    std::string Text();
    void Load(std::string_view text);

  private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, LoudnessRecord> records_;
    bool changed_ = false;
};

// Reads the file into the table; a missing, unreadable or damaged file only
// means fewer titles measured.
void LoadLoudnessFile(LoudnessTable& table, const std::string& fileName);
// Writes the table atomically when it changed; false (the old file kept) when
// it could not be written.
bool SaveLoudnessFile(LoudnessTable& table, const std::string& fileName) noexcept;

} // namespace zarnu
