#include "common/IniFile.h"

#include <algorithm>
#include <limits>

namespace zarnu {

namespace {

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

} // namespace

std::optional<std::int32_t> ParseIniInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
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
    while (!text.empty()) {
        // A line ends at LF, CR LF or a lone CR.
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = Trim(text.substr(0, end));
        std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end != std::string_view::npos && text[end] == '\r' && next < text.size() &&
            text[next] == '\n')
            ++next;
        text.remove_prefix(next);

        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            current = &ini.FindOrAdd(Trim(line.substr(1, line.size() - 2)));
            continue;
        }
        const std::size_t eq = line.find('=');
        if (current == nullptr || eq == std::string_view::npos)
            continue;
        AddEntry(*current, std::string(Trim(line.substr(0, eq))),
                 std::string(Trim(line.substr(eq + 1))));
    }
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

const IniFile::Section* IniFile::Find(std::string_view section) const {
    const auto it = bySection_.find(Fold(section));
    return it == bySection_.end() ? nullptr : &sections_[it->second];
}

IniFile::Section& IniFile::FindOrAdd(std::string_view section) {
    const auto [it, added] = bySection_.try_emplace(Fold(section), sections_.size());
    if (added)
        sections_.push_back(Section{std::string(section), {}, {}});
    return sections_[it->second];
}

void IniFile::AddEntry(Section& s, std::string key, std::string value) {
    s.byKey.try_emplace(Fold(key), s.entries.size());
    s.entries.push_back(Entry{std::move(key), std::move(value)});
}

bool IniFile::HasKeys(std::string_view section) const {
    const Section* s = Find(section);
    return s != nullptr && !s->entries.empty();
}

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
        if (k.empty() || k.size() > 10 || k.front() == '0' ||
            !std::all_of(k.begin(), k.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        out.emplace_back(std::stoll(k), e.value);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              out.end());
    return out;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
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

} // namespace zarnu
