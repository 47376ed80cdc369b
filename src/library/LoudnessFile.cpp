/*
 * Keeps loudness measurements in a map by path and stores them as text, one line per title:
 * tab-ended numbers, then the path. Load merges a file's lines into the table, Find and Put work
 * on it, and SaveLoudnessFile writes out Text when something has changed. Each LoudnessTable
 * method takes the mutex itself and none calls another, so a thread never locks it twice. Lost
 * entries only cost a new measurement, so bad lines are dropped and a file that cannot be read is
 * ignored.
 */
#include "library/LoudnessFile.h"

#include "util/File.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <string_view>
#include <vector>

namespace zarnu {

namespace {

// The first version had no sound's end; it is still read.
constexpr std::string_view kHeader = "zarnu loudness 2\n";
constexpr std::string_view kHeaderWithoutEnd = "zarnu loudness 1\n";
// Load strips kHeader.size() characters whichever header it found, so both must have the same
// length.
static_assert(kHeader.size() == kHeaderWithoutEnd.size());
// A file far larger than any library's measurements is no such file.
constexpr std::size_t kMaxFileSize = std::size_t{256} << 20;

// The number must fill the field up to its tab: "12" passes, "12x" and an empty field fail.
template <typename Number> bool ParseField(std::string_view& line, Number& value) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos)
        return false;
    const std::string_view field = line.substr(0, tab);
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    line.remove_prefix(tab + 1);
    return error == std::errc() && end == field.data() + field.size();
}

template <typename Number> void AppendField(std::string& out, Number value) {
    // The longest 64-bit integer takes 20 characters and the shortest exact form of a double at
    // most 24, so 32 are enough.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
    out += '\t';
}

} // namespace

std::string LoudnessFileBeside(const std::string& libraryFileName) {
    std::string name = libraryFileName;
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    // Only a dot after the last slash starts an extension: "/a.b/list" gives "/a.b/list.loudness".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.resize(dot);
    return name + ".loudness";
}

std::optional<LoudnessRecord> LoudnessTable::Find(const std::string& path, std::int64_t mtimeNs,
                                                  std::int64_t size) const {
    std::lock_guard lock(mutex_);
    const auto it = records_.find(path);
    // A record whose time or size differs counts as missing, but stays until a Put for the path
    // replaces it.
    if (it == records_.end() || it->second.mtimeNs != mtimeNs || it->second.size != size)
        return std::nullopt;
    return it->second;
}

void LoudnessTable::Put(const std::string& path, const LoudnessRecord& record) {
    std::lock_guard lock(mutex_);
    records_[path] = record;
    changed_ = true;
}

std::size_t LoudnessTable::Size() const {
    std::lock_guard lock(mutex_);
    return records_.size();
}

bool LoudnessTable::Changed() const {
    std::lock_guard lock(mutex_);
    return changed_;
}

std::string LoudnessTable::Text() {
    std::lock_guard lock(mutex_);
    std::string out(kHeader);
    out.reserve(records_.size() * 96);
    for (const auto& [path, record] : records_) {
        // A line break in a path would end its line early: that title is measured again.
        if (path.find('\n') != std::string::npos || path.empty())
            continue;
        AppendField(out, record.mtimeNs);
        AppendField(out, record.size);
        AppendField(out, record.lufs);
        AppendField(out, record.peakDb);
        AppendField(out, record.soundEndMs);
        out += path;
        out += '\n';
    }
    changed_ = false;
    return out;
}

// Lines replace records already held for their path, and the last of several for one path wins.
// changed_ stays as it is, so loading alone causes no save. Without an end field, soundEndMs keeps
// its default of -1.
void LoudnessTable::Load(std::string_view text) {
    const bool withEnd = text.substr(0, kHeader.size()) == kHeader;
    if (!withEnd && text.substr(0, kHeaderWithoutEnd.size()) != kHeaderWithoutEnd)
        return;
    text.remove_prefix(kHeader.size());
    std::lock_guard lock(mutex_);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos)
            break; // cut short: the last line may have lost its end
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        LoudnessRecord record;
        // The order matches Text. What is left after the last number is the path, which may
        // therefore contain tabs itself. The text has already moved past this line, so skipping it
        // goes on with the next.
        if (!ParseField(line, record.mtimeNs) || !ParseField(line, record.size) ||
            !ParseField(line, record.lufs) || !ParseField(line, record.peakDb) ||
            (withEnd && !ParseField(line, record.soundEndMs)) || line.empty())
            continue;
        // Only what a measurement can give: a number or the silence's minus infinity,
        // and a sound's end from -1 (not known) on.
        if (std::isnan(record.lufs) || std::isnan(record.peakDb) || record.lufs > 0 ||
            record.peakDb > 100 || record.soundEndMs < -1)
            continue;
        records_[std::string(line)] = record;
    }
}

void LoadLoudnessFile(LoudnessTable& table, const std::string& fileName) {
    try {
        table.Load(ReadWholeFile(fileName, kMaxFileSize));
    } catch (const std::exception&) {
        // Missing or unreadable: the titles are measured again.
    }
}

bool SaveLoudnessFile(LoudnessTable& table, const std::string& fileName) noexcept {
    // An unchanged table counts as saved and the file is not touched.
    if (!table.Changed())
        return true;
    try {
        if (!TryReplaceFileContent(fileName, table.Text()))
            return true;
    } catch (const std::exception& e) {
        std::cerr << "zarnu: " << e.what() << '\n';
    }
    return false;
}

} // namespace zarnu
