// What the desktop's media controls show of the playing title: its artist,
// album, track number and picture, read by a client of a private session bus
// from the real program.
#include "fixtures/Fixtures.h"
#include "fixtures/Services.h"
#include "player/support/PlayerTesting.h"
#include "ui/support/ZarnuProgram.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace zarnu {
namespace {

using namespace std::chrono_literals;
using test::BackgroundProcess;
using test::CommandOptions;
using test::PrivateBus;
using test::WaitUntil;
using test::ZarnuProgram;

// Picture bytes of a kind of their own, zero bytes among them.
std::string PictureBytes(char seed) {
    // The length is given because the content is binary. The result is 3008 bytes: the eight-byte
    // PNG signature and 3000 bytes of pattern. It is no decodable image, so a test can only
    // compare it byte by byte.
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    // Since 7 and 256 share no factor, the pattern runs through all byte values every 256 steps.
    // Seed 1 gives 1, 8, 15 and so on, reaching its first zero at i = 73 (511 + 1 = 512).
    // Different small seeds differ from the first pattern byte on, so the bytes tell which picture
    // was taken.
    for (int i = 0; i < 3000; ++i)
        bytes += static_cast<char>((i * 7 + seed) % 256);
    return bytes;
}

// An MP3 tone behind a hand-made ID3v2 tag of these frames.
void WriteTaggedMp3(const std::string& path, const std::vector<fixtures::Id3v2Frame>& frames) {
    fixtures::ToneSpec spec;
    spec.format = fixtures::Format::Mp3;
    spec.seconds = 30.0;
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(fixtures::WriteTone(path, spec));
    fixtures::Id3v2Spec tag;
    tag.frames = frames;
    // The tone is read back whole before the same path is written again, now with the tag in front
    // of it.
    ASSERT_TRUE(fixtures::WriteBytes(path, fixtures::Id3v2Tag(tag) + fixtures::ReadBytes(path)));
}

// The title is the same in every file, so tests tell the titles apart by file path or artist. The
// track is stored as written, "07/12" included.
std::vector<fixtures::Id3v2Frame> TextFrames(const std::string& artist, const std::string& album,
                                             const std::string& track) {
    return {{"TIT2", fixtures::Id3v2Text(3, "Ein Lied")},
            {"TPE1", fixtures::Id3v2Text(3, artist)},
            {"TALB", fixtures::Id3v2Text(3, album)},
            {"TRCK", fixtures::Id3v2Text(3, track)}};
}

fixtures::Id3v2Frame PictureFrame(int type, const std::string& bytes) {
    // The explicit 11 counts the leading zero, the nine characters of the MIME type and its
    // closing zero; without it the string would end at the first zero and be empty. After the type
    // byte, the single '\0' is an empty description, and the picture follows directly.
    return {"APIC", std::string("\0image/png\0", 11) + static_cast<char>(type) + '\0' + bytes};
}

// Gives an empty string for a missing value or a URL that is not a local file. Percent escapes are
// decoded, so the result compares with plain paths.
std::string FileOfUrl(const QVariant& url) {
    return QUrl(url.toString()).toLocalFile().toStdString();
}

// A test first fills the music folder through Folder and WriteTaggedMp3, then calls Start, and
// from then on reads the running program over the bus.
class ZarnuMetadata : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running.
    void SetUp() override { ASSERT_FALSE(bus_.Address().empty()) << "dbus-daemon did not start"; }

    void Start(const std::vector<std::pair<std::string, std::string>>& env) {
        std::ofstream ini(dir_.file("zarnu.ini"));
        ini << "[zarnu]\nFadeout=0\nSoundOutput=0\n[IncludeDirs]\nn=1\n1=" << music_ << "\n";
        // Closing writes out the buffered settings before the program starts and reads them.
        ini.close();
        CommandOptions options;
        // The bus addresses keep the program off the real session and system buses of the machine.
        options.env = {{"QT_QPA_PLATFORM", "offscreen"},
                       {"SDL_AUDIODRIVER", "dummy"},
                       {"DBUS_SESSION_BUS_ADDRESS", bus_.Address()},
                       {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus"}};
        options.env.insert(options.env.end(), env.begin(), env.end());
        zarnu_ = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{ZarnuProgram(), dir_.path()}, options, dir_.file("log"));
        // A missing key reads as a null QVariant, so this waits both for the player to appear on
        // the bus and for its first title.
        ASSERT_TRUE(WaitUntil([&] { return !Metadata().value("xesam:url").isNull(); }))
            << fixtures::ReadBytes(dir_.file("log"));
    }
    std::string Folder(const std::string& name) {
        const std::string folder = music_ + "/" + name;
        // An existing folder is no error, so tests may call this repeatedly for the same name. The
        // music folder itself is created along the way.
        std::filesystem::create_directories(folder);
        return folder;
    }

    // The player's metadata as any client reads it; empty while it is not on the bus.
    QVariantMap Metadata() {
        QDBusConnection connection =
            QDBusConnection::connectToBus(QString::fromStdString(bus_.Address()), "metadata");
        const QDBusMessage reply =
            connection.call(QDBusMessage::createMethodCall("org.mpris.MediaPlayer2.zarnu",
                                                           "/org/mpris/MediaPlayer2",
                                                           "org.freedesktop.DBus.Properties", "Get")
                            << QString("org.mpris.MediaPlayer2.Player") << QString("Metadata"));
        // Frees the connection name, so that each call opens a connection of its own. The reply
        // stays valid without it.
        QDBusConnection::disconnectFromBus("metadata");
        // An error reply, as when nobody owns the player's name yet, becomes an empty map, which
        // lets callers poll.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // Get wraps the property in a variant. Inside is the still marshalled dictionary, which
        // qdbus_cast turns into a map.
        const QVariant value = reply.arguments().at(0).value<QDBusVariant>().variant();
        return qdbus_cast<QVariantMap>(value);
    }
    // Skips until every title has played once: their metadata by file.
    std::map<std::string, QVariantMap> MetadataOfEach(std::size_t titles) {
        std::map<std::string, QVariantMap> seen;
        // Titles are keyed by file, so a repeated one only overwrites its entry. After 60 skips
        // the map may hold fewer titles than asked for, which the caller has to check.
        for (int skips = 0; skips < 60 && seen.size() < titles; ++skips) {
            // A title starts once its loudness is measured: none plays meanwhile.
            WaitUntil([&] { return !Metadata().value("xesam:url").toString().isEmpty(); }, 5s);
            const QVariantMap now = Metadata();
            seen[FileOfUrl(now.value("xesam:url"))] = now;
            // Kept from before the skip, so that the wait below can notice the change.
            const QVariant url = now.value("xesam:url");
            Next();
            // The draw may pick the same title again, which changes nothing.
            WaitUntil([&] { return Metadata().value("xesam:url") != url; }, 1s);
        }
        return seen;
    }
    void Next() { test::Playerctl(bus_).Run({"next"}); }

    PrivateBus bus_;
    fixtures::TempDir dir_;
    // Initialised from dir_, which therefore has to be declared before it.
    std::string music_ = dir_.file("music");
    // Declared last and so destroyed first, while the folder and the bus still exist.
    std::unique_ptr<BackgroundProcess> zarnu_;
};

TEST_F(ZarnuMetadata, ArtistAlbumTrackAndPictureOfEachTitle) {
    const std::string picture = PictureBytes(1);
    const std::string back = PictureBytes(2);
    // The front cover wins over the back cover stored before it, and over a cover file.
    const std::string embedded = Folder("embedded") + "/a.mp3";
    auto frames = TextFrames("Künstlerin", "Ein Album", "07/12");
    // Type 4 is the back cover and type 3 the front cover, so taking simply the first picture
    // would fail the test.
    frames.push_back(PictureFrame(4, back));
    frames.push_back(PictureFrame(3, picture));
    WriteTaggedMp3(embedded, frames);
    ASSERT_TRUE(fixtures::WriteBytes(Folder("embedded") + "/cover.jpg", PictureBytes(3)));
    // The same picture in another title: one file in the cache.
    const std::string same = Folder("embedded") + "/b.mp3";
    frames = TextFrames("Noch eine", "Ein Album", "8");
    frames.push_back(PictureFrame(3, picture));
    WriteTaggedMp3(same, frames);
    // A cover file beside a title without a picture, its name in capitals.
    const std::string beside = Folder("beside") + "/c.mp3";
    WriteTaggedMp3(beside, TextFrames("Eine Band", "Zweites Album", "3"));
    const std::string coverFile = Folder("beside") + "/Cover.JPG";
    ASSERT_TRUE(fixtures::WriteBytes(coverFile, PictureBytes(4)));
    // A second candidate in the same folder; Cover.JPG is expected to win over it.
    ASSERT_TRUE(fixtures::WriteBytes(Folder("beside") + "/front.png", PictureBytes(5)));
    // No tags, no picture, no cover file.
    fixtures::TempDir unused;
    const std::string plain = test::WriteTones(unused, 1, 30.0).front();
    const std::string bare = Folder("bare") + "/d.wav";
    std::filesystem::copy_file(plain, bare);

    const std::string cache = dir_.file("cache");
    Start({{"XDG_CACHE_HOME", cache}});
    const std::map<std::string, QVariantMap> seen = MetadataOfEach(4);
    // Fatal, because the at() calls below throw for a title that was never seen.
    ASSERT_EQ(seen.size(), 4u);

    const QVariantMap& first = seen.at(embedded);
    EXPECT_EQ(first.value("xesam:artist"), QVariant(QStringList{QString::fromUtf8("Künstlerin")}));
    EXPECT_EQ(first.value("xesam:album"), QVariant(QString("Ein Album")));
    // Of "07/12" only the track number remains, without its leading zero and the total.
    EXPECT_EQ(first.value("xesam:trackNumber"), QVariant(7));
    const std::string cached = FileOfUrl(first.value("mpris:artUrl"));
    // Searching backwards from position 0 can match only there, so this tests for a prefix.
    EXPECT_EQ(cached.rfind(cache + "/zarnu/covers/", 0), 0u) << cached;
    EXPECT_EQ(fixtures::ReadBytes(cached), picture);
    EXPECT_EQ(seen.at(same).value("mpris:artUrl"), first.value("mpris:artUrl"));
    EXPECT_EQ(seen.at(same).value("xesam:trackNumber"), QVariant(8));
    std::set<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(cache + "/zarnu/covers"))
        written.insert(entry.path().string());
    // Exactly one file: the two titles share it, and neither the back cover nor a cover file was
    // copied into the cache.
    EXPECT_EQ(written, std::set<std::string>{cached});

    const QVariantMap& second = seen.at(beside);
    EXPECT_EQ(second.value("xesam:artist"), QVariant(QStringList{"Eine Band"}));
    EXPECT_EQ(second.value("xesam:trackNumber"), QVariant(3));
    // A cover file is announced at its own place, not as a copy in the cache.
    EXPECT_EQ(FileOfUrl(second.value("mpris:artUrl")), coverFile);

    const QVariantMap& third = seen.at(bare);
    EXPECT_TRUE(third.contains("xesam:title"));
    // Unknown values have to be left out entirely, not sent empty.
    for (const char* absent : {"xesam:artist", "xesam:album", "xesam:trackNumber", "mpris:artUrl"})
        EXPECT_FALSE(third.contains(absent)) << absent;
    EXPECT_EQ(zarnu_->Stop(), 0) << fixtures::ReadBytes(dir_.file("log"));
}

TEST_F(ZarnuMetadata, PicturesAreCachedInTheHomeWithoutACacheFolderSet) {
    const std::string picture = PictureBytes(6);
    auto frames = TextFrames("Eine Band", "Ein Album", "1");
    // The only picture is of type 0, neither front nor back cover, and is still expected to be
    // used.
    frames.push_back(PictureFrame(0, picture));
    WriteTaggedMp3(Folder("one") + "/a.mp3", frames);
    const std::string home = dir_.file("home");
    // The variable is set but empty, which has to count as not set and lead to .cache in the home.
    Start({{"XDG_CACHE_HOME", ""}, {"HOME", home}});
    const std::string cached = FileOfUrl(Metadata().value("mpris:artUrl"));
    EXPECT_EQ(cached.rfind(home + "/.cache/zarnu/covers/", 0), 0u) << cached;
    EXPECT_EQ(fixtures::ReadBytes(cached), picture);
}

TEST_F(ZarnuMetadata, PanelsAreToldTheNextTitlesArtist) {
    WriteTaggedMp3(Folder("one") + "/a.mp3", TextFrames("Erste Band", "Ein Album", "1"));
    WriteTaggedMp3(Folder("two") + "/b.mp3", TextFrames("Zweite Band", "Ein Album", "2"));
    Start({{"XDG_CACHE_HOME", dir_.file("cache")}});
    const std::string followed = dir_.file("followed");
    // With --follow, playerctl keeps running and prints a line whenever the artist changes, so the
    // file grows with each announcement.
    BackgroundProcess follow({"playerctl", "--player=zarnu", "--follow", "metadata", "artist"},
                             {"", {{"DBUS_SESSION_BUS_ADDRESS", bus_.Address()}}}, followed);
    ASSERT_TRUE(WaitUntil([&] { return !fixtures::ReadBytes(followed).empty(); }));
    const std::string before = fixtures::ReadBytes(followed);
    // Either title may be drawn first. If "Erste Band" was printed, "Zweite Band" is awaited, and
    // the other way round.
    const std::string expected = before == "Erste Band\n" ? "Zweite Band\n" : "Erste Band\n";
    // The draw may pick the same title again: skip until the other one is announced.
    bool told = false;
    for (int skips = 0; skips < 20 && !told; ++skips) {
        Next();
        told = WaitUntil(
            [&] { return fixtures::ReadBytes(followed).find(expected) != std::string::npos; }, 1s);
    }
    EXPECT_TRUE(told) << fixtures::ReadBytes(followed);
}

} // namespace
} // namespace zarnu
