/*
 * Inflates zlib data in one pass, into a buffer allocated at the full limit and then cut to what
 * came out.
 */
#include "tag/Inflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace zarnu::tag {

std::string InflateStart(std::string_view compressed, std::size_t limit) {
    std::string out(limit, '\0');
    z_stream stream{};
    if (limit == 0 || inflateInit(&stream) != Z_OK)
        return {};
    // zlib counts in uInt: with 32 bits, an unclamped 4294967297 would wrap to 1.
    constexpr std::size_t kMost = std::numeric_limits<uInt>::max();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(std::min(compressed.size(), kMost));
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(std::min(limit, kMost));
    inflate(&stream, Z_FINISH); // the output ends at the limit or where the stream does
    // total_out counts the bytes written even when inflate reports an error.
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

} // namespace zarnu::tag
