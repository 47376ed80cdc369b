// The scan's own readers on damaged files of every format they know: what
// the damage leaves readable is read, the rest gives the file name and no
// length, in a bounded number of reads.

#include "info/GetInfo.h"

#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "fixtures/Damaged.h"
#include "info/SoundSession.h"
#include "tag/FileBytes.h"
#include "tag/FileReader.h"
#include "tag/TitleReader.h"
#include "util/TextCodec.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zarnu {
namespace {

constexpr std::int32_t kUnknown = 4242;

class DamagedHeadersTest : public test::SoundSession {
  protected:
    JukeboxState state;

    void SetUp() override { state.TitleTemplate = DefaultTitleTemplate; }

    fixtures::TempDir dir_;
};

TEST_F(DamagedHeadersTest, WhatIsLeftIsReadAndTheRestGivesTheFileName) {
    const std::vector<fixtures::NamedFile> good = fixtures::GoodTitleFiles(dir_.file("good"));
    ASSERT_EQ(good.size(), 9u);
    std::vector<fixtures::NamedFile> files = fixtures::DamagedTitleFiles(good);
    ASSERT_GT(files.size(), 40u);
    files.insert(files.end(), good.begin(), good.end());
    for (const fixtures::NamedFile& file : files) {
        SCOPED_TRACE(file.name);
        const std::string path = dir_.file(file.name);
        ASSERT_TRUE(fixtures::WriteBytes(path, file.bytes));
        const std::filesystem::path name(file.name);

        TPlaylistItem item;
        InitItem(item);
        item.FileName = path;
        item.Length = kUnknown;
        EXPECT_EQ(ReadTitleInfo(&item, name.extension().string(), nullptr, 0, state.TitleTemplate),
                  0u);
        EXPECT_TRUE(IsValidUtf8(item.Title));
        if (file.title)
            EXPECT_NE(item.Title.find("Eine Band \u2013 Ein Lied"), std::string::npos)
                << item.Title;
        else
            EXPECT_EQ(item.Title, name.stem().string());
        if (file.length)
            EXPECT_NE(item.Length, kUnknown);
        else
            EXPECT_EQ(item.Length, kUnknown);

        // The reader's own bound: a header walk costs few reads, whatever it claims.
        const std::unique_ptr<tag::FileReader> reader = tag::FileReader::Open(path.c_str());
        tag::FileBytes bytes(*reader);
        const tag::TitleTags tags = tag::ReadTitleTags(bytes);
        EXPECT_LE(bytes.Reads(), 4);
        EXPECT_TRUE(tags.lengthMs == -1 || (tags.lengthMs > 0 && tags.lengthMs <= 1000));
    }
}

} // namespace
} // namespace zarnu
