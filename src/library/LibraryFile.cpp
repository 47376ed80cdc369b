/*
 * Turns a list of titles into the file's bytes and back. WordWriter and WordReader fix how a
 * number and a string are laid out, and the field sequence in AssembleLibraryFile must match the
 * one in ReadEntry, since nothing in the data marks where a field or an entry begins. Writing
 * takes one pass for the count and the size and a second for the entries. Reading takes entry
 * after entry until the words run out or one is incomplete, then compares the number read with the
 * count word.
 */
#include "library/LibraryFile.h"

#include "util/TextCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zarnu {

namespace {

constexpr std::size_t WordBytes = 4;
constexpr std::size_t FixedEntryWords = 7; // also the least an entry can take

std::string_view StoredText(const std::string& text) {
    const std::string_view view = text;
    return view.substr(0, view.find('\0'));
}

// The added word makes room for the zero byte: 3 bytes take one word, 4 bytes take two, an empty
// string takes one.
std::size_t StringWords(std::size_t length) {
    return length / WordBytes + 1;
}

class WordWriter {
  public:
    explicit WordWriter(std::string& out) : out_(out) {}

    void Number(std::int32_t value) {
        // Shifting the unsigned value puts the low byte first on any host: 1 becomes 01 00 00 00,
        // and -1 becomes four FF bytes.
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            out_ += static_cast<char>(bits >> shift & 0xFF);
    }
    void Text(std::string_view text) {
        out_.append(text);
        out_.append(StringWords(text.size()) * WordBytes - text.size(), '\0');
    }

  private:
    std::string& out_;
};

class WordReader {
  public:
    // A trailing part of a word is left out, so 10 bytes count as 8. As at_ moves by whole words
    // only, it never passes the end and size() - at_ cannot wrap.
    explicit WordReader(std::string_view data)
        : data_(data.substr(0, data.size() / WordBytes * WordBytes)) {}

    bool Number(std::int32_t& value) {
        if (data_.size() - at_ < WordBytes)
            return false;
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < WordBytes; ++i)
            bits |= std::uint32_t{static_cast<unsigned char>(data_[at_ + i])} << (8 * i);
        value = static_cast<std::int32_t>(bits);
        at_ += WordBytes;
        return true;
    }
    bool Text(std::string& value) {
        const std::string_view rest = data_.substr(at_);
        const std::size_t length = rest.find('\0');
        if (length == std::string_view::npos)
            return false;
        // The zero byte lies in a whole word of the data, so the advance stays inside.
        value.assign(rest.substr(0, length));
        at_ += StringWords(length) * WordBytes;
        return true;
    }
    std::size_t WordsLeft() const { return (data_.size() - at_) / WordBytes; }

  private:
    std::string_view data_;
    std::size_t at_ = 0;
};

bool ReadEntry(WordReader& in, TPlaylistItem& item) {
    // The caller passes the same item again after moving from it, so it is reset first. The chain
    // below reads the fields in file order and stops at the first that does not fit; the item is
    // then only partly filled and must not be used.
    InitItem(item);
    const bool complete = in.Number(item.Left) && in.Number(item.Right) && in.Text(item.FileName) &&
                          in.Number(item.FileTime) && in.Number(item.FileSize) &&
                          in.Text(item.Title) && in.Number(item.Length) && in.Number(item.Rating) &&
                          in.Number(item.Plays);
    if (!complete)
        return false;
    // Another program's file, or a damaged one, may hold any bytes, and every
    // reader of a title expects UTF-8: one that is not is read as code page
    // 1252, as zarnu.ini is. The path stays the file system's own bytes.
    if (!IsValidUtf8(item.Title))
        item.Title = Cp1252ToUtf8WithC1Controls(item.Title);
    UpdateItemTexts(item);
    return true;
}

} // namespace

std::string AssembleLibraryFile(std::initializer_list<std::span<const TPlaylistItem>> ranges) {
    return AssembleLibraryFile(ranges, {});
}

std::string AssembleLibraryFile(std::initializer_list<std::span<const TPlaylistItem>> ranges,
                                std::span<const EntryLinks> links) {
    // The count stands before the entries, so it has to be known first. The size is summed along
    // with it to allocate once: a 5-byte FileName and a 4-byte Title make 7 + 2 + 2 words, 44
    // bytes.
    std::size_t count = 0;
    std::size_t bytes = WordBytes;
    for (const auto& range : ranges) {
        count += range.size();
        for (const TPlaylistItem& item : range)
            bytes += (FixedEntryWords + StringWords(StoredText(item.FileName).size()) +
                      StringWords(StoredText(item.Title).size())) *
                     WordBytes;
    }

    std::string out;
    out.reserve(bytes);
    WordWriter words(out);
    words.Number(static_cast<std::int32_t>(count));
    std::size_t k = 0;
    for (const auto& range : ranges) {
        for (const TPlaylistItem& item : range) {
            // k runs on across the ranges; entries past the end of links keep the Left and Right
            // of their record.
            const bool given = k < links.size();
            words.Number(given ? links[k].Left : item.Left);
            words.Number(given ? links[k].Right : item.Right);
            ++k;
            words.Text(StoredText(item.FileName));
            words.Number(item.FileTime);
            words.Number(item.FileSize);
            words.Text(StoredText(item.Title));
            words.Number(item.Length);
            words.Number(item.Rating);
            words.Number(item.Plays);
        }
    }
    return out;
}

ParsedLibrary ParseLibraryFile(std::string_view data) {
    ParsedLibrary parsed;
    WordReader in(data);
    std::int32_t count = 0;
    if (!in.Number(count))
        return parsed;
    // A count beyond what the data can hold must not reserve memory for it.
    const std::size_t fit = in.WordsLeft() / FixedEntryWords;
    // With 70 words left, fit is 10: a count of 1000 or -1 reserves 10, while a count of 3
    // reserves 3 and the vector grows if more entries follow.
    parsed.records.reserve(count < 0 ? fit : std::min(static_cast<std::size_t>(count), fit));
    TPlaylistItem item;
    while (in.WordsLeft() > 0) {
        if (!ReadEntry(in, item)) {
            parsed.damaged = true;
            break;
        }
        parsed.records.push_back(std::move(item));
    }
    // The sign is tested before the cast, which would turn a negative count into a huge one.
    if (count < 0 || parsed.records.size() != static_cast<std::size_t>(count))
        parsed.damaged = true;
    if (parsed.records.size() < parsed.records.capacity())
        parsed.records.shrink_to_fit();
    return parsed;
}

} // namespace zarnu
