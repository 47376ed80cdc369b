/*
 * Reads and changes key=value text in two ways that share one line reader, ForEachLine. Parse
 * turns the lines into sections and entries, which the read and write methods reach through maps
 * from folded names to positions, and ToText writes them out again. SetIniValuesInPlace builds no
 * such model: it notes which byte ranges of the text to replace and copies the rest. Both ways
 * agree on folding names, on the first of several equal keys counting, and on passing written text
 * through OneLine.
 */
#include "common/IniFile.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace zarnu {

namespace {

// Only the bytes a-z change, independent of the locale, so non-ASCII letters in UTF-8 have to
// match exactly: "ä" and "Ä" are different names.
std::string Fold(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The result is a view into the same buffer; ForEachLine relies on that when it works out
// valueStart from the data pointers.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A line break inside a value would start a new line of the file, and could
// smuggle in keys or sections; a blank keeps the file's structure.
std::string OneLine(std::string_view s) {
    std::string out(s);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return out;
}

// One line of the text as the reader sees it, with its place in the text.
struct Line {
    enum class Kind { Ignored, Section, Entry };
    Kind kind = Kind::Ignored;
    // Both views point into the text given to ForEachLine, so a Line, or a copy of it, must not
    // outlive that text.
    std::string_view name;      // of the section, or the key
    std::string_view value;     // without the blanks around it
    std::size_t end = 0;        // of the line's text, before its line end
    std::size_t next = 0;       // where the next line begins
    std::size_t valueStart = 0; // just past the "=" of an entry
    bool blank = true;          // nothing but blanks
};

// Calls f for each line: a line ends at LF, CR LF or a lone CR; comments
// (";"), empty lines and lines without "=" are ignored.
template <typename F> void ForEachLine(std::string_view text, F&& f) {
    std::size_t begin = 0;
    // A line end that closes the text starts no further line: "a\n" gives one line, not two.
    while (begin < text.size()) {
        Line line;
        const std::size_t found = text.find_first_of("\r\n", begin);
        line.end = found == std::string_view::npos ? text.size() : found;
        line.next = found == std::string_view::npos ? text.size() : found + 1;
        // CR LF counts as one line end: in "a\r\nb" end is 1 and next is 3. Without this step the
        // LF would show up as an extra empty line.
        if (found != std::string_view::npos && text[found] == '\r' && line.next < text.size() &&
            text[line.next] == '\n')
            ++line.next;
        const std::string_view raw = text.substr(begin, line.end - begin);
        const std::string_view trimmed = Trim(raw);
        const std::size_t eq = trimmed.find('=');
        line.blank = trimmed.empty();
        // The order of the tests matters: ";a=b" is a comment although it has an "=", and "[a=b]"
        // is a section, not an entry.
        if (line.blank || trimmed.front() == ';') {
            // ignored
        } else if (trimmed.front() == '[' && trimmed.back() == ']' && trimmed.size() >= 2) {
            line.kind = Line::Kind::Section;
            line.name = Trim(trimmed.substr(1, trimmed.size() - 2));
        } else if (eq != std::string_view::npos) {
            line.kind = Line::Kind::Entry;
            // The first "=" divides the line, so "a=b=c" is the key "a" with the value "b=c".
            line.name = Trim(trimmed.substr(0, eq));
            line.value = Trim(trimmed.substr(eq + 1));
            // eq counts from the trimmed line, so the blanks cut off in front are added back: for
            // "  k = v" that is begin + 2 + 2 + 1, the blank after the "=".
            line.valueStart =
                begin + static_cast<std::size_t>(trimmed.data() - raw.data()) + eq + 1;
        }
        f(line);
        begin = line.next;
    }
}

// The text's first line end, or LF when it has none.
std::string_view LineEndOf(std::string_view text) {
    const std::size_t found = text.find_first_of("\r\n");
    if (found == std::string_view::npos || text[found] == '\n')
        return "\n";
    return text.substr(found + 1, 1) == "\n" ? "\r\n" : "\r";
}

} // namespace

// Takes off the sign first, then reads hexadecimal or decimal digits into 64 bits. The range check
// after each digit stops long before that could overflow.
std::optional<std::int32_t> ParseIniInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    // A leading zero alone does not change the base: "010" is 10, while "0x10" and "$10" are 16.
    if (!text.empty() && (text.front() == '$' || (text.size() >= 2 && text[0] == '0' &&
                                                  (text[1] == 'x' || text[1] == 'X')))) {
        text.remove_prefix(text.front() == '$' ? 1 : 2);
        if (text.empty())
            return std::nullopt;
        for (char c : text) {
            const int d = HexDigit(c);
            if (d < 0)
                return std::nullopt;
            value = value * 16 + d;
            if (value > 0xFFFFFFFFLL)
                return std::nullopt;
        }
        // Hexadecimal gives the 32-bit pattern: $FFFFFFFF is -1.
        auto bits = static_cast<std::uint32_t>(value);
        // Negating the unsigned pattern wraps by definition: "-$1" becomes 0xFFFFFFFF and so -1.
        if (negative)
            bits = 0u - bits;
        return static_cast<std::int32_t>(bits);
    }
    if (text.empty())
        return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Allows one more than the largest value, because -2147483648 is valid; the check after
        // the sign is applied turns away 2147483648 without a minus.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

IniFile IniFile::Parse(std::string_view text) {
    IniFile ini;
    Section* current = nullptr;
    ForEachLine(text, [&](const Line& line) {
        // A header seen before leads back to its first section, so the parts of a split section
        // merge. FindOrAdd may move the sections in memory, but its result replaces current in the
        // same step, so the pointer stays valid.
        if (line.kind == Line::Kind::Section)
            current = &ini.FindOrAdd(line.name);
        else if (line.kind == Line::Kind::Entry && current != nullptr)
            AddEntry(*current, std::string(line.name), std::string(line.value));
    });
    return ini;
}

std::string IniFile::ToText() const {
    std::string out;
    for (const Section& s : sections_) {
        out += '[';
        out += s.name;
        out += "]\n";
        for (const Entry& e : s.entries) {
            out += e.key;
            out += '=';
            out += e.value;
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

// The pointer holds only until a section is added, since that may move the vector's elements.
const IniFile::Section* IniFile::Find(std::string_view section) const {
    const auto it = bySection_.find(Fold(section));
    return it == bySection_.end() ? nullptr : &sections_[it->second];
}

IniFile::Section& IniFile::FindOrAdd(std::string_view section) {
    // The size before the push is the position the new section gets. For a known name try_emplace
    // changes nothing, and the section keeps its first spelling.
    const auto [it, added] = bySection_.try_emplace(Fold(section), sections_.size());
    if (added)
        sections_.push_back(Section{std::string(section), {}, {}});
    return sections_[it->second];
}

void IniFile::AddEntry(Section& s, std::string key, std::string value) {
    // try_emplace leaves the position of an earlier equal key alone, so lookups find the first
    // entry while ToText still writes the later ones. The key has to be folded before it is moved
    // from.
    s.byKey.try_emplace(Fold(key), s.entries.size());
    s.entries.push_back(Entry{std::move(key), std::move(value)});
}

bool IniFile::HasKeys(std::string_view section) const {
    const Section* s = Find(section);
    return s != nullptr && !s->entries.empty();
}

// A key with nothing after its "=" gives an empty string, not nothing; ReadString therefore
// returns "" for it and not the fallback.
std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
    const Section* s = Find(section);
    if (s == nullptr)
        return std::nullopt;
    const auto it = s->byKey.find(Fold(key));
    if (it == s->byKey.end())
        return std::nullopt;
    return s->entries[it->second].value;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
    auto value = Value(section, key);
    return value ? std::move(*value) : std::string(fallback);
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int32_t fallback) const {
    const auto value = Value(section, key);
    if (!value)
        return fallback;
    // The fallback also stands in for a value that is no valid integer, an empty one included.
    return ParseIniInteger(*value).value_or(fallback);
}

std::vector<std::pair<std::int64_t, std::string>>
IniFile::NumberedValues(std::string_view section) const {
    std::vector<std::pair<std::int64_t, std::string>> out;
    const Section* s = Find(section);
    if (s == nullptr)
        return out;
    for (const Entry& e : s->entries) {
        // Only the spelling the writer uses: digits without a leading zero.
        const std::string& k = e.key;
        // At most ten digits also keeps std::stoll from going out of range; the result can still
        // exceed 32 bits, hence the 64-bit numbers.
        if (k.empty() || k.size() > 10 || k.front() == '0' ||
            !std::all_of(k.begin(), k.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        out.emplace_back(std::stoll(k), e.value);
    }
    // unique drops only neighbours and keeps the first, so equal numbers must stay in file order:
    // 2=b, 1=a, 2=c gives (1, a), (2, b).
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              out.end());
    return out;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // Names are put on one line before they are looked up, so the name searched for is the one
    // that gets stored.
    Section& s = FindOrAdd(OneLine(section));
    const std::string k = OneLine(key);
    const auto it = s.byKey.find(Fold(k));
    if (it != s.byKey.end())
        s.entries[it->second].value = OneLine(value);
    else
        AddEntry(s, k, OneLine(value));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

// One pass over the lines notes a replacement for each key found; the missing keys then go into a
// single insertion, and the result is put together from old text and changes. With "[A]\nx=1\n"
// and x=2, y=3 for A, bytes 6 to 7 become "2" and "y=3\n" goes in at 8, giving "[A]\nx=2\ny=3\n".
std::string SetIniValuesInPlace(std::string_view text, std::string_view section,
                                const std::vector<std::pair<std::string, std::string>>& values) {
    struct Change {
        // The bytes from at up to, but not including, to give way to text; equal positions make it
        // a pure insertion.
        std::size_t at;
        std::size_t to;
        std::string text;
    };
    std::vector<Change> changes;
    std::vector<bool> found(values.size(), false);
    const std::string wanted = Fold(OneLine(section));
    bool inSection = false;
    std::optional<Line> lastOfSection; // its header or key line that comes last
    Line lastLine;
    ForEachLine(text, [&](const Line& line) {
        lastLine = line;
        // Goes back to true at each further header of the same name, so a key is found in a later
        // part too, just as Parse merges the parts.
        if (line.kind == Line::Kind::Section)
            inSection = Fold(line.name) == wanted;
        if (!inSection || line.kind == Line::Kind::Ignored)
            return;
        lastOfSection = line;
        // The reader takes a key's first line; later ones stay as they are.
        for (std::size_t i = 0; line.kind == Line::Kind::Entry && i < values.size(); ++i) {
            if (!found[i] && Fold(line.name) == Fold(OneLine(values[i].first))) {
                found[i] = true;
                // Blanks around the old value go with it: "k = 1 " set to 2 becomes "k =2".
                changes.push_back({line.valueStart, line.end, OneLine(values[i].second)});
            }
        }
    });

    const std::string_view lineEnd = LineEndOf(text);
    std::string added;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (found[i])
            continue;
        added += OneLine(values[i].first);
        added += '=';
        added += OneLine(values[i].second);
        added += lineEnd;
    }
    if (!added.empty()) {
        // For an empty text lastLine still has its zeros, so the insertion lands at the start.
        const Line& after = lastOfSection ? *lastOfSection : lastLine;
        std::string insert;
        if (!text.empty() && after.end == after.next)
            insert += lineEnd; // that line ends the text without a line end
        if (lastOfSection) {
            // After the section's last part, where the reader puts new keys too.
            insert += added;
        } else {
            // A new section at the end, set apart by an empty line and
            // followed by one, as ToText writes sections.
            if (!text.empty() && !lastLine.blank)
                insert += lineEnd;
            // For "[A]\nx=1" and y=2 in a new section B, the insertion is "\n\n[B]\ny=2\n\n": the
            // first line end closes the last line, the second makes the empty line.
            insert += '[';
            insert += OneLine(section);
            insert += ']';
            insert += lineEnd;
            insert += added;
            insert += lineEnd;
        }
        changes.push_back({after.next, after.next, std::move(insert)});
    }

    std::sort(changes.begin(), changes.end(),
              [](const Change& a, const Change& b) { return a.at < b.at; });
    std::string out;
    out.reserve(text.size() + 256);
    // Positions refer to the old text and copied only moves forward, which is why the changes are
    // sorted first. Each round copies the untouched bytes before a change, adds its text and skips
    // what it replaces.
    std::size_t copied = 0;
    for (const Change& c : changes) {
        out.append(text.substr(copied, c.at - copied));
        out += c.text;
        copied = c.to;
    }
    out.append(text.substr(copied));
    return out;
}

} // namespace zarnu
