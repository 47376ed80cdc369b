#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace zarnu::sound {

// Interleaved stereo frames from one producing thread to one consuming thread,
// without a lock: each side moves only its own position and reads the other's
// with acquire, so what it sees of the frames is complete. The capacity is a
// power of two fixed at construction; positions count frames from the start
// and never wrap, and a mask turns them into places in the buffer.
class RingBuffer {
  public:
    // Room for at least `frames` frames.
    explicit RingBuffer(std::size_t frames);
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    std::size_t Capacity() const noexcept { return mask_ + 1; }

    // Producer: the free frames up to the end of the buffer (two samples
    // each), then Commit of how many of them were filled.
    std::span<float> WritableSpan() noexcept;
    void Commit(std::size_t frames) noexcept;
    // Stores up to `frames` frames; returns how many fitted.
    std::size_t Write(const float* in, std::size_t frames) noexcept;
    // Where the next frame written will be.
    std::uint64_t WritePosition() const noexcept { return write_.load(std::memory_order_relaxed); }
    // How many frames from `position` on are stored and not yet read.
    std::size_t StoredSince(std::uint64_t position) const noexcept;

    // Consumer: the stored frames up to the end of the buffer, then Consume of
    // how many of them were used.
    std::span<const float> ReadableSpan() noexcept;
    void Consume(std::size_t frames) noexcept;
    // How many frames are stored.
    std::size_t Readable() const noexcept;
    // Adds up to `frames` frames, scaled by `gain`, to `out`; returns how many there were.
    std::size_t MixInto(float* out, std::size_t frames, float gain) noexcept;
    // The same with a gain that moves in a straight line from `from` to `to`
    // over `span` frames (at least `frames`), so a change makes no click.
    std::size_t MixInto(float* out, std::size_t frames, float from, float to,
                        std::size_t span) noexcept;
    // Drops what was stored before `position` (at most the write position).
    void SkipTo(std::uint64_t position) noexcept;

  private:
    std::unique_ptr<float[]> data_;
    std::size_t mask_;
    // Apart, so that each side's stores do not disturb the other's cache line.
    alignas(64) std::atomic<std::uint64_t> read_{0};
    alignas(64) std::atomic<std::uint64_t> write_{0};
};

} // namespace zarnu::sound
