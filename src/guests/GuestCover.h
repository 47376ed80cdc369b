#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace zarnu {

// A title's picture as the guests' page gets it.
struct GuestCoverImage {
    std::string bytes;
    std::string contentType;
    std::string etag; // quoted, as the header carries it
};

// The picture in `file` scaled down to at most kCoverSide pixels on its
// longer side (a smaller one keeps its size), as JPEG; null when the file
// is missing or no picture.
std::shared_ptr<const GuestCoverImage> ScaleCover(const std::string& file);

constexpr int kCoverSide = 600;

// The last title's picture, scaled once and shared by every phone that asks;
// safe from any thread.
class GuestCovers {
  public:
    std::shared_ptr<const GuestCoverImage> For(const std::string& file);

  private:
    std::mutex mutex_;
    std::string file_;
    std::shared_ptr<const GuestCoverImage> image_;
};

} // namespace zarnu
