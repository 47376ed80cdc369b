/*
 * Moves stereo frames through a circular buffer by two growing counters whose difference is the
 * fill level. The producer fills the free run at its position and publishes it with Commit; the
 * consumer mixes the stored run and frees it with Consume. A run stops at the buffer's end, so
 * Write and MixInto take up to two to get past the wrap.
 */
#include "sound/RingBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zarnu::sound {

// Rounds up to a power of two for the mask: 44100 frames become 65536, held in 131072 zeroed
// floats. Zero frames still give a capacity of one.
RingBuffer::RingBuffer(std::size_t frames)
    : data_(new float[2 * std::bit_ceil(std::max<std::size_t>(frames, 1))]()),
      mask_(std::bit_ceil(std::max<std::size_t>(frames, 1)) - 1) {}

std::span<float> RingBuffer::WritableSpan() noexcept {
    const std::uint64_t write = write_.load(std::memory_order_relaxed);
    const std::uint64_t read = read_.load(std::memory_order_acquire);
    const std::size_t at = write & mask_;
    const std::size_t free = Capacity() - static_cast<std::size_t>(write - read);
    // With capacity 8, write 14 and read 9, the place is 6 and 3 frames are free, but only 2 fit
    // before the end; the third needs another call.
    return {data_.get() + 2 * at, 2 * std::min(free, Capacity() - at)};
}

void RingBuffer::Commit(std::size_t frames) noexcept {
    // Must follow the copying: the release store lets a consumer that sees the new count see the
    // samples too.
    write_.store(write_.load(std::memory_order_relaxed) + frames, std::memory_order_release);
}

std::size_t RingBuffer::Write(const float* in, std::size_t frames) noexcept {
    std::size_t done = 0;
    for (int part = 0; part < 2 && done < frames; ++part) {
        const std::span<float> span = WritableSpan();
        const std::size_t count = std::min(frames - done, span.size() / 2);
        if (count == 0)
            break;
        std::memcpy(span.data(), in + 2 * done, 2 * count * sizeof(float));
        Commit(count);
        done += count;
    }
    return done;
}

std::size_t RingBuffer::StoredSince(std::uint64_t position) const noexcept {
    // Frames already read or skipped do not count: position 100, read 110 and write 130 give 20.
    const std::uint64_t from = std::max(position, read_.load(std::memory_order_acquire));
    const std::uint64_t write = write_.load(std::memory_order_relaxed);
    return write > from ? static_cast<std::size_t>(write - from) : 0;
}

std::span<const float> RingBuffer::ReadableSpan() noexcept {
    const std::uint64_t read = read_.load(std::memory_order_relaxed);
    const std::uint64_t write = write_.load(std::memory_order_acquire);
    const std::size_t at = read & mask_;
    const auto stored = static_cast<std::size_t>(write - read);
    return {data_.get() + 2 * at, 2 * std::min(stored, Capacity() - at)};
}

void RingBuffer::Consume(std::size_t frames) noexcept {
    read_.store(read_.load(std::memory_order_relaxed) + frames, std::memory_order_release);
}

std::size_t RingBuffer::Readable() const noexcept {
    const std::uint64_t read = read_.load(std::memory_order_acquire);
    return static_cast<std::size_t>(write_.load(std::memory_order_acquire) - read);
}

std::size_t RingBuffer::MixInto(float* out, std::size_t frames, float gain) noexcept {
    return MixInto(out, frames, gain, gain, frames);
}

std::size_t RingBuffer::MixInto(float* out, std::size_t frames, float from, float to,
                                std::size_t span) noexcept {
    // The slope depends on span, not on frames, so a short buffer stops partway along the line
    // instead of reaching its end early.
    const float step = span > 0 ? (to - from) / static_cast<float>(span) : 0.0f;
    std::size_t done = 0;
    for (int part = 0; part < 2 && done < frames; ++part) {
        const std::span<const float> stored = ReadableSpan();
        const std::size_t count = std::min(frames - done, stored.size() / 2);
        if (count == 0)
            break;
        float* target = out + 2 * done;
        for (std::size_t i = 0; i < count; ++i) {
            // Counting done keeps the line unbroken across the wrap. From 0 to 1 over 4 frames the
            // gains are 0.25, 0.5, 0.75 and 1.
            const float gain = from + step * static_cast<float>(done + i + 1);
            target[2 * i] += stored[2 * i] * gain;
            target[2 * i + 1] += stored[2 * i + 1] * gain;
        }
        Consume(count);
        done += count;
    }
    return done;
}

void RingBuffer::SkipTo(std::uint64_t position) noexcept {
    // A position already passed is ignored, so repeating the same skip for every buffer never
    // moves reading back.
    if (position > read_.load(std::memory_order_relaxed))
        read_.store(position, std::memory_order_release);
}

} // namespace zarnu::sound
