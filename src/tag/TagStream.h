#pragma once

#include <taglib/tiostream.h>

#include <cstdint>
#include <memory>
#include <string>

namespace zarnu::tag {

class FileReader;

// A read-only TagLib stream over a file the sound layer has already opened. It
// reads at offsets through a small window instead of seeking a C stream: TagLib
// asks for the file's length before many of its reads, which costs three
// system calls each on its own file stream. Reads, seeks and the length behave
// as on TagLib's file stream; writing does nothing.
class TagStream : public TagLib::IOStream {
  public:
    TagStream(const FileReader& file, std::string name);
    TagStream(const TagStream&) = delete;
    TagStream& operator=(const TagStream&) = delete;

    TagLib::FileName name() const override { return name_.c_str(); }
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long = 0, unsigned long = 0) override {}
    void removeBlock(unsigned long = 0, unsigned long = 0) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return true; }
    void seek(long offset, Position p = Beginning) override;
    void clear() override {}
    long tell() const override { return position_; }
    long length() override { return size_; }
    void truncate(long) override {}

  private:
    std::size_t Read(long at, char* out, std::size_t size);

    const FileReader& file_;
    const std::string name_;
    const long size_;
    long position_ = 0;
    std::unique_ptr<char[]> window_;
    long windowStart_ = 0;
    std::size_t windowFilled_ = 0;
};

} // namespace zarnu::tag
