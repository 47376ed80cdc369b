/*
 * Checks three helpers that a library update uses: packing a file time into a 32-bit DOS date and
 * time, comparing folder paths without regard to case, and recognising audio file names. The two
 * time tests fix the process time zone through TimeZone before they convert, because the packed
 * value holds local time. Their inputs come from Utc, whose results do not depend on that zone.
 * The other tests are tables and single calls that share no state.
 */
#include "update/DosTime.h"
#include "update/FolderMatch.h"
#include "update/FolderScan.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace zarnu {
namespace {

// Pins the local time zone for the duration of a test.
class TimeZone {
  public:
    explicit TimeZone(const char* zone) {
        // The old value is copied before setenv runs, since that call may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv("TZ"))
            old_ = old, hadOld_ = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        // A TZ that was not set is removed again, because an empty TZ is a setting of its own.
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

  private:
    std::string old_;
    bool hadOld_ = false;
};

// timegm reads the fields as UTC whatever TZ says. Years count from 1900 and months from 0, so May
// 2024 becomes 124 and 4.
std::time_t Utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return timegm(&tm);
}

TEST(DosTimeTest, PacksLocalTimeAndClampsToTheDosRange) {
    const TimeZone utc("UTC");
    struct Case {
        std::time_t time;
        std::uint32_t packed;
    };
    const Case cases[] = {
        {Utc(1980, 1, 1, 0, 0, 0), 0x00210000u},
        {Utc(1980, 1, 1, 0, 0, 1), 0x00210000u}, // two-second steps, truncated
        {Utc(2024, 5, 17, 13, 45, 31),
         (44u << 25) | (5u << 21) | (17u << 16) | (13u << 11) | (45u << 5) | 15u},
        {Utc(2107, 12, 31, 23, 59, 59), kDosTimeMax},
        {Utc(1979, 12, 31, 23, 59, 59), kDosTimeMin},
        {0, kDosTimeMin},
        {-86400 * 365, kDosTimeMin},
        {Utc(2108, 1, 1, 0, 0, 0), kDosTimeMax},
        {Utc(3000, 6, 1, 12, 0, 0), kDosTimeMax},
    };
    // Compared as unsigned because the year field reaches bit 31 from 2044 on: 64 << 25 is
    // 0x80000000.
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<std::uint32_t>(ToDosDateTime(c.time)), c.packed) << c.time;
}

TEST(DosTimeTest, UsesTheLocalTimeOfThatDate) {
    const TimeZone berlin("Europe/Berlin");
    // 10:00 UTC is 11:00 in winter and 12:00 in summer.
    EXPECT_EQ(ToDosDateTime(Utc(2023, 1, 15, 10, 0, 0)) & 0xFFFF, 11 << 11);
    // The mask leaves the time half: the hour from bit 11 up, the minute from bit 5, two-second
    // steps below.
    EXPECT_EQ(ToDosDateTime(Utc(2023, 7, 15, 10, 0, 0)) & 0xFFFF, 12 << 11);
}

TEST(FolderMatchTest, FoldsUnicodeCaseAndNothingElse) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"/Musik/Live", "/musik/LIVE", true},
        {"/M\xc3\x9c"
         "SIK",
         "/m\xc3\xbcsik", true},                                          // MÜSIK / müsik
        {"/\xd0\x9c\xd1\x83\xd0\xb7", "/\xd0\xbc\xd0\xa3\xd0\x97", true}, // Муз / мУЗ
        {"/Musik/", "/Musik", false},
        {"/Musik", "/Musik ", false},
        {"/a\xff", "/A\xff", true},                // not UTF-8: the ASCII letters still fold
        {"/a\xff", "/a\xfe", false},               // and the other bytes must be equal
        {"/\xc3\xa4\xff", "/\xc3\x84\xff", false}, // no Unicode folding in invalid text
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
    const FolderExclusions exclusions({"/Musik/Live", "/x/\xc3\x84rger"});
    EXPECT_TRUE(exclusions.Matches("/musik/live"));
    EXPECT_TRUE(exclusions.Matches("/X/\xc3\xa4RGER"));
    EXPECT_FALSE(exclusions.Matches("/musik/live/"));
    EXPECT_FALSE(FolderExclusions({}).Matches("/"));
}

TEST(FolderMatchTest, AudioExtensions) {
    EXPECT_EQ(AudioExtension("Song.MP3"), ".mp3");
    EXPECT_EQ(AudioExtension("a.b.Ogg"), ".ogg");
    EXPECT_EQ(AudioExtension(".wav"), ".wav");
    EXPECT_EQ(AudioExtension("x.mp3.bak"), "");
    EXPECT_EQ(AudioExtension("mp3"), "");
    // The literal is split because a hex escape takes in every hex digit that follows, so the 3
    // would become part of it.
    EXPECT_EQ(AudioExtension("x.m\xc3\xa4"
                             "3"),
              "");
}

} // namespace
} // namespace zarnu
