#include "tag/Mp4Reader.h"

#include "tag/ByteOrder.h"
#include "util/TextCodec.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace zarnu::tag {

namespace {

// Atoms visited before a tree counts as hostile; a real file has a few dozen.
constexpr int kMaxAtoms = 4096;
// An item's value is read up to this size; pictures are passed over.
constexpr std::uint32_t kMaxItem = 64 * 1024;

struct Atom {
    std::int64_t at = 0;   // of its header
    std::int64_t body = 0; // of its content
    std::int64_t end = 0;
    char type[5] = {};
};

// The atom at `at` inside [at, parentEnd); nothing when its header or its
// size does not fit there. Size 0 runs to the parent's end, size 1 has a
// 64-bit size behind the type.
std::optional<Atom> AtomAt(FileBytes& file, std::int64_t at, std::int64_t parentEnd) {
    if (parentEnd - at < 8)
        return std::nullopt;
    const std::uint8_t* h = file.At(at, 8);
    if (h == nullptr)
        return std::nullopt;
    Atom atom;
    atom.at = at;
    std::memcpy(atom.type, h + 4, 4);
    std::uint64_t size = Big32(h);
    atom.body = at + 8;
    if (size == 1) {
        const std::uint8_t* large = parentEnd - at >= 16 ? file.At(at + 8, 8) : nullptr;
        if (large == nullptr)
            return std::nullopt;
        size = Big64(large);
        atom.body = at + 16;
    } else if (size == 0) {
        size = static_cast<std::uint64_t>(parentEnd - at);
    }
    if (size < static_cast<std::uint64_t>(atom.body - at) ||
        size > static_cast<std::uint64_t>(parentEnd - at))
        return std::nullopt;
    atom.end = at + static_cast<std::int64_t>(size);
    return atom;
}

bool Is(const Atom& atom, const char* type) {
    return std::memcmp(atom.type, type, 4) == 0;
}

struct Track {
    bool sound = false;
    std::uint32_t timescale = 0;
    std::uint64_t duration = 0;
    std::uint64_t skipped = 0; // the media before the first edit: the encoder's priming
    char codec[4] = {};        // the first sample description's format
    std::uint32_t packets = 0; // as the sample size table counts them
};

struct Movie {
    std::optional<Track> sound; // the first sound track
    std::vector<TagField> fields;
};

class Walker {
  public:
    explicit Walker(FileBytes& file) : file_(file) {}

    // Calls visit(atom) for each child of [begin, end); stops at a damaged one.
    template <typename Visit> void Children(std::int64_t begin, std::int64_t end, Visit visit) {
        for (std::int64_t at = begin; at < end && atoms_ < kMaxAtoms; ++atoms_) {
            const std::optional<Atom> atom = AtomAt(file_, at, end);
            if (!atom)
                return;
            visit(*atom);
            at = atom->end;
        }
    }

    FileBytes& File() { return file_; }
    // Reads a full atom's version and the fixed fields behind it.
    const std::uint8_t* Body(const Atom& atom, std::size_t size) {
        return atom.end - atom.body >= static_cast<std::int64_t>(size) ? file_.At(atom.body, size)
                                                                       : nullptr;
    }

  private:
    FileBytes& file_;
    int atoms_ = 0;
};

void ReadMediaHeader(Walker& walker, const Atom& mdhd, Track& track) {
    const std::uint8_t* p = walker.Body(mdhd, 4);
    if (p == nullptr)
        return;
    if (p[0] == 1) {
        if ((p = walker.Body(mdhd, 4 + 16 + 4 + 8)) != nullptr) {
            track.timescale = Big32(p + 20);
            track.duration = Big64(p + 24);
        }
    } else if ((p = walker.Body(mdhd, 4 + 8 + 4 + 4)) != nullptr) {
        track.timescale = Big32(p + 12);
        track.duration = Big32(p + 16);
    }
}

// Where the edit list's first edit that shows media begins: the decoder
// drops the samples before it.
void ReadEdits(Walker& walker, const Atom& elst, Track& track) {
    const std::uint8_t* p = walker.Body(elst, 8);
    if (p == nullptr)
        return;
    const bool wide = p[0] == 1;
    const std::uint32_t count = Big32(p + 4);
    const std::size_t entry = wide ? 20 : 12;
    if (count == 0 || count > 16 ||
        (elst.end - elst.body - 8) < static_cast<std::int64_t>(count * entry))
        return;
    p = walker.Body(elst, 8 + count * entry);
    if (p == nullptr)
        return;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* e = p + 8 + i * entry;
        const std::int64_t mediaTime =
            wide ? static_cast<std::int64_t>(Big64(e + 8))
                 : static_cast<std::int64_t>(static_cast<std::int32_t>(Big32(e + 4)));
        if (mediaTime >= 0) { // -1 marks an empty edit
            track.skipped = static_cast<std::uint64_t>(mediaTime);
            return;
        }
    }
}

// minf/stbl: the codec of stsd's first entry and stsz's packet count.
void ReadSampleTables(Walker& walker, const Atom& minf, Track& track) {
    walker.Children(minf.body, minf.end, [&](const Atom& stbl) {
        if (!Is(stbl, "stbl"))
            return;
        walker.Children(stbl.body, stbl.end, [&](const Atom& table) {
            if (Is(table, "stsd")) {
                if (const std::uint8_t* p = walker.Body(table, 16))
                    std::memcpy(track.codec, p + 12, 4);
            } else if (Is(table, "stsz") || Is(table, "stz2")) {
                if (const std::uint8_t* p = walker.Body(table, 12))
                    track.packets = Big32(p + 8);
            }
        });
    });
}

void ReadTrack(Walker& walker, const Atom& trak, Movie& movie) {
    Track track;
    walker.Children(trak.body, trak.end, [&](const Atom& child) {
        if (Is(child, "edts")) {
            walker.Children(child.body, child.end, [&](const Atom& elst) {
                if (Is(elst, "elst"))
                    ReadEdits(walker, elst, track);
            });
        } else if (Is(child, "mdia")) {
            walker.Children(child.body, child.end, [&](const Atom& part) {
                if (Is(part, "minf"))
                    ReadSampleTables(walker, part, track);
                else if (Is(part, "mdhd"))
                    ReadMediaHeader(walker, part, track);
                else if (Is(part, "hdlr"))
                    if (const std::uint8_t* p = walker.Body(part, 12))
                        track.sound = std::memcmp(p + 8, "soun", 4) == 0;
            });
        }
    });
    if (track.sound && !movie.sound)
        movie.sound = track;
}

std::string Text(std::string_view bytes) {
    return ReplaceInvalidUtf8(CutAtZero(bytes), InvalidUtf8Unit::Byte);
}

// "©nam" with its first byte as the character it stands for.
std::string ItemName(const Atom& item) {
    const auto first = static_cast<unsigned char>(item.type[0]);
    std::string rest(item.type + 1, 3);
    return first == 0xA9 ? "\u00a9" + Text(rest) : Text(std::string(item.type, 4));
}

const char* SlotOf(const std::string& name) {
    static constexpr std::pair<const char*, const char*> kSlots[] = {
        {"\u00a9nam", "TITLE"}, {"\u00a9ART", "ARTIST"}, {"\u00a9alb", "ALBUM"},
        {"\u00a9day", "YEAR"},  {"\u00a9gen", "GENRE"},  {"\u00a9cmt", "COMMENT"},
        {"trkn", "TRACK"},      {"gnre", "GENRE"},
    };
    for (const auto& [item, slot] : kSlots)
        if (name == item)
            return slot;
    return nullptr;
}

constexpr std::uint32_t kUtf8 = 1;
constexpr std::uint32_t kUtf16 = 2;
constexpr std::uint32_t kJpeg = 13;
constexpr std::uint32_t kPng = 14;
constexpr std::uint32_t kBmp = 27;
constexpr std::uint32_t kSigned = 21;
constexpr std::uint32_t kUnsigned = 22;

std::uint64_t BigNumber(const std::uint8_t* p, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value = (value << 8) | p[i];
    return value;
}

// The field of one "data" atom of an item, when it holds a text, a number or a picture.
std::optional<TagField> DataField(Walker& walker, const std::string& name, const Atom& data) {
    const std::int64_t size = data.end - data.body;
    if (size < 8)
        return std::nullopt;
    const std::uint8_t* h = walker.Body(data, 8);
    if (h == nullptr)
        return std::nullopt;
    const std::uint32_t type = Big32(h) & 0xFFFFFF;
    const std::int64_t valueSize = size - 8;
    const char* slot = SlotOf(name);
    TagField field{kTagMp4, slot ? slot : name, {}};
    if (type == kJpeg || type == kPng || type == kBmp) {
        field.value = PictureText(type == kJpeg  ? "image/jpeg"
                                  : type == kPng ? "image/png"
                                                 : "image/bmp",
                                  valueSize);
        return field;
    }
    if (valueSize > kMaxItem)
        return std::nullopt;
    const std::uint8_t* p = walker.Body(data, static_cast<std::size_t>(size));
    if (p == nullptr)
        return std::nullopt;
    const std::uint8_t* value = p + 8;
    const auto length = static_cast<std::size_t>(valueSize);
    if (name == "trkn" || name == "disk") {
        if (length < 4)
            return std::nullopt;
        field.value = std::to_string(Big16(value + 2));
    } else if (name == "gnre") {
        if (length < 2 || Big16(value) == 0)
            return std::nullopt;
        field.value = std::to_string(Big16(value) - 1); // stored as the ID3v1 code plus one
    } else if (type == kUtf8) {
        field.value = Text(std::string_view(reinterpret_cast<const char*>(value), length));
    } else if (type == kUtf16) {
        field.value = Text(Utf16ToUtf8(
            std::string_view(reinterpret_cast<const char*>(value), length), ByteOrder::BigEndian));
    } else if ((type == kSigned || type == kUnsigned || type == 0) && length >= 1 && length <= 8) {
        const std::uint64_t number = BigNumber(value, length);
        if (type == kSigned && length < 8 && (value[0] & 0x80) != 0)
            field.value = std::to_string(static_cast<std::int64_t>(number) -
                                         (std::int64_t{1} << (8 * length)));
        else
            field.value = std::to_string(number);
    } else {
        return std::nullopt;
    }
    return field;
}

void ReadItems(Walker& walker, const Atom& ilst, std::vector<TagField>& out) {
    walker.Children(ilst.body, ilst.end, [&](const Atom& item) {
        std::string name = ItemName(item);
        const bool freeform = name == "----";
        walker.Children(item.body, item.end, [&](const Atom& part) {
            if (freeform && Is(part, "name")) {
                if (part.end - part.body >= 4 && part.end - part.body <= 4 + 255)
                    if (const std::uint8_t* p = walker.Body(part, part.end - part.body))
                        name = Text(
                            std::string_view(reinterpret_cast<const char*>(p + 4),
                                             static_cast<std::size_t>(part.end - part.body - 4)));
            } else if (Is(part, "data")) {
                if (std::optional<TagField> field = DataField(walker, name, part))
                    out.push_back(std::move(*field));
            }
        });
    });
}

// udta/meta/ilst; meta is a full atom, its children behind four bytes.
void ReadUserData(Walker& walker, const Atom& udta, Movie& movie) {
    walker.Children(udta.body, udta.end, [&](const Atom& meta) {
        if (!Is(meta, "meta"))
            return;
        walker.Children(meta.body + 4, meta.end, [&](const Atom& ilst) {
            if (Is(ilst, "ilst"))
                ReadItems(walker, ilst, movie.fields);
        });
    });
}

void ReadMovie(Walker& walker, const Atom& moov, Movie& movie) {
    walker.Children(moov.body, moov.end, [&](const Atom& child) {
        if (Is(child, "trak")) {
            ReadTrack(walker, child, movie);
        } else if (Is(child, "udta")) {
            ReadUserData(walker, child, movie);
        }
    });
}

// AAC's decoder makes a whole frame of every packet, the last one's padding
// included; other codecs give what the media header's duration says.
constexpr std::uint64_t kAacFrame = 1024;

// The samples the decoder gives, less the priming it drops.
std::int64_t LengthMs(const Movie& movie) {
    if (!movie.sound || movie.sound->timescale == 0)
        return -1;
    const Track& track = *movie.sound;
    const bool aac = std::memcmp(track.codec, "mp4a", 4) == 0 && track.packets > 0;
    const std::uint64_t decoded = aac ? track.packets * kAacFrame : track.duration;
    if (track.skipped >= decoded || decoded > static_cast<std::uint64_t>(INT64_MAX))
        return -1;
    return LengthMsOf(static_cast<std::int64_t>(decoded - track.skipped), track.timescale);
}

} // namespace

TitleTags ReadMp4(FileBytes& file) {
    TitleTags tags;
    const std::optional<Atom> first = AtomAt(file, 0, file.Size());
    if (!first || !Is(*first, "ftyp"))
        return tags;
    tags.recognised = true;
    Walker walker(file);
    Movie movie;
    walker.Children(0, file.Size(), [&](const Atom& atom) {
        if (Is(atom, "moov"))
            ReadMovie(walker, atom, movie);
    });
    tags.lengthMs = LengthMs(movie);
    tags.fields = std::move(movie.fields);
    return tags;
}

} // namespace zarnu::tag
