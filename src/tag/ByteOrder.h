/*
 * Puts unsigned integers together from single bytes in a stated order, so the result depends
 * neither on the machine's byte order nor on the alignment of `p`. The caller must make sure that
 * all the bytes exist.
 */
#pragma once

#include <cstdint>

namespace zarnu::tag {

// Each byte is widened before the shift; as a signed int, 0x80 shifted by 24 would not fit.
inline std::uint32_t Little32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

inline std::uint64_t Little64(const std::uint8_t* p) {
    return std::uint64_t{Little32(p)} | (std::uint64_t{Little32(p + 4)} << 32);
}

inline std::uint16_t Little16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t Big32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// The bytes 01 02 03 give 0x010203; the top byte stays 0.
inline std::uint32_t Big24(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | std::uint32_t{p[2]};
}

inline std::uint64_t Big64(const std::uint8_t* p) {
    return (std::uint64_t{Big32(p)} << 32) | std::uint64_t{Big32(p + 4)};
}

inline std::uint16_t Big16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

} // namespace zarnu::tag
