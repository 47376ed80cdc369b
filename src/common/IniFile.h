#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zarnu {

// An initialisation file held in memory: sections of key=value lines, names
// matched ignoring the case of A-Z. Parsing keeps sections and keys in their
// order and drops comments, empty lines, lines before the first section and
// lines without "="; writing puts each section's lines and one empty line.
class IniFile {
  public:
    // text is UTF-8; lines end in LF, CR LF or CR.
    static IniFile Parse(std::string_view text);
    // LF line ends.
    std::string ToText() const;

    bool HasKeys(std::string_view section) const;
    // The first value of the key, or nothing when section or key is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;
    std::int32_t ReadInteger(std::string_view section, std::string_view key,
                             std::int32_t fallback) const;
    // Every key of the section that is a plain positive decimal number ("1", "2", ...),
    // as (number, value) in ascending number order; a repeated number keeps its first value.
    std::vector<std::pair<std::int64_t, std::string>>
    NumberedValues(std::string_view section) const;

    // Replaces the first value of the key in place, or appends the key at the
    // end of its section, which is appended at the end of the file when new.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

  private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
        std::unordered_map<std::string, std::size_t> byKey; // folded key -> first entry
    };

    const Section* Find(std::string_view section) const;
    Section& FindOrAdd(std::string_view section);
    static void AddEntry(Section& s, std::string key, std::string value);

    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> bySection_; // folded name -> section
};

// The text with each key of the section set to its value as WriteString would
// set it, every other byte kept: a key's first line keeps all up to its "=",
// a missing key is added after the last key of the section's last part, and
// a missing section at the end. Added lines end as the text's first line does.
std::string SetIniValuesInPlace(std::string_view text, std::string_view section,
                                const std::vector<std::pair<std::string, std::string>>& values);

// Signed 32-bit decimal, or hexadecimal after "0x" or "$" (up to 32 bits,
// taken as signed); an optional sign in front; nothing else around it.
std::optional<std::int32_t> ParseIniInteger(std::string_view text);

} // namespace zarnu
