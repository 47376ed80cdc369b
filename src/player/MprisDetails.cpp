/*
 * Collects artist, album, track number and picture of a title for the desktop's media controls.
 * ReadMprisDetails takes the texts from tag slots already read, then looks for a picture in two
 * steps: the embedded one, stored through CachedPicture, and failing that a cover file beside the
 * title through FolderCover. Failures along the way are not reported but end in an empty value, so
 * a title can still be shown without its picture.
 */
#include "player/MprisDetails.h"

#include "util/File.h"
#include "util/UserAccount.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <array>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace zarnu {

namespace {

// Positions in the tag array; they must match the order in which TemplateSlots is filled.
constexpr std::size_t kArtistSlot = 0;
constexpr std::size_t kAlbumSlot = 2;
constexpr std::size_t kTrackSlot = 3;

// A picture file's extension by its first bytes, so that viewers know it.
std::string_view PictureExtension(const std::string& bytes) {
    // rfind with position 0 is a prefix test, and data shorter than the signature simply does not
    // match. An unknown format gets no extension but is cached all the same.
    if (bytes.rfind("\xFF\xD8\xFF", 0) == 0)
        return ".jpg";
    if (bytes.rfind("\x89PNG", 0) == 0)
        return ".png";
    if (bytes.rfind("GIF8", 0) == 0)
        return ".gif";
    return "";
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The place of a cover file's name among the names looked for; none for another name.
std::optional<std::size_t> CoverRank(std::string_view name) {
    // The position is the rank, and the lower one wins: cover.png (2) beats folder.jpg (3).
    // Entries must be lower case, because only the file's name is folded before the comparison.
    static constexpr std::array<std::string_view, 9> kNames = {
        "cover.jpg",  "cover.jpeg", "cover.png",  "folder.jpg", "folder.jpeg",
        "folder.png", "front.jpg",  "front.jpeg", "front.png",
    };
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        const std::string_view wanted = kNames[i];
        if (name.size() != wanted.size())
            continue;
        bool same = true;
        for (std::size_t c = 0; c < name.size() && same; ++c)
            same = LowerAscii(name[c]) == wanted[c];
        if (same)
            return i;
    }
    return std::nullopt;
}

std::string HomeFolder() {
    // A relative or empty HOME is passed over in favour of the home folder in the user's account.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        return home;
    if (const auto account = CurrentUserAccount())
        return account->home;
    return {};
}

} // namespace

std::optional<std::int32_t> TrackNumberOf(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    // 64 bits wide so that a value like 3000000000 is parsed and then refused by the range check
    // below. Parsing stops at the first character that is no digit, so "07/12" gives 7.
    std::int64_t number = 0;
    const char* begin = text.data() + start;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(begin, end, number);
    // The order matters: for an empty or blank text from_chars reports an error, and *begin is
    // then not read past the end.
    if (error != std::errc() || stop == begin || *begin == '-' || number <= 0 ||
        number > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(number);
}

std::string CoverCacheFolder() {
    // The XDG rules ignore a relative path.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache == '/')
        return std::string(cache) + "/zarnu/covers";
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.cache/zarnu/covers";
}

std::string CachedPicture(const std::string& bytes, const std::string& folder) {
    if (bytes.empty() || folder.empty())
        return {};
    // fromRawData does not copy, which is fine as bytes outlives the call. Naming by content lets
    // the titles of an album with the same picture share one file.
    const QByteArray hash =
        QCryptographicHash::hash(
            QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())),
            QCryptographicHash::Sha256)
            .toHex();
    std::string path = folder + "/" + hash.toStdString() + std::string(PictureExtension(bytes));
    std::error_code error;
    // Written whole or not at all: a file of the right size is the picture.
    if (std::filesystem::is_regular_file(path, error) &&
        std::filesystem::file_size(path, error) == bytes.size() && !error)
        return path;
    // Its error is not looked at, since a folder that could not be made shows as a failed write
    // just below.
    std::filesystem::create_directories(folder, error);
    try {
        if (TryReplaceFileContent(path, bytes))
            return {};
    } catch (const FileError&) {
        return {}; // a full disk: the title shows without its picture
    }
    return path;
}

std::string FolderCover(const std::string& fileName) {
    const std::size_t slash = fileName.rfind('/');
    // Keeps the slash, so that "/a.mp3" gives "/" and not an empty folder name.
    const std::string folder = slash == std::string::npos ? "." : fileName.substr(0, slash + 1);
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    std::optional<std::size_t> bestRank;
    std::string best;
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        const std::optional<std::size_t> rank = CoverRank(name);
        // Names of one rank (Cover.jpg, cover.JPG) are taken in byte order, the same each time.
        if (!rank || (bestRank && (*rank > *bestRank || (*rank == *bestRank && name >= best))))
            continue;
        // A separate error code: the loop ends when error is set, and one entry whose type cannot
        // be read must not end the search.
        std::error_code typeError;
        if (!entries->is_regular_file(typeError))
            continue;
        // Recorded only after the type check, so a folder named cover.jpg does not shut out a real
        // folder.jpg.
        bestRank = rank;
        best = name;
    }
    if (!bestRank)
        return {};
    // Keeps the form of the title's path: "song.mp3" yields "cover.jpg", without the "./" used for
    // listing.
    return (slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1)) + best;
}

MprisDetails ReadMprisDetails(const TemplateSlots& tags, TSoundStream stream,
                              const std::string& fileName) {
    MprisDetails details;
    details.artist = tags[kArtistSlot];
    details.album = tags[kAlbumSlot];
    details.trackNumber = TrackNumberOf(tags[kTrackSlot]);
    const std::string embedded = sound::EmbeddedPicture(stream);
    if (!embedded.empty())
        details.pictureFile = CachedPicture(embedded, CoverCacheFolder());
    // Also reached when there is an embedded picture but the cache could not take it.
    if (details.pictureFile.empty())
        details.pictureFile = FolderCover(fileName);
    return details;
}

} // namespace zarnu
