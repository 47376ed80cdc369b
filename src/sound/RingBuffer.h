#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace zarnu::sound {

// Interleaved stereo frames between the decoding thread and the output; the
// owner serialises access.
class RingBuffer {
  public:
    void Resize(std::size_t frames) {
        data_.assign(frames * 2, 0.0f);
        Clear();
    }
    void Clear() noexcept { head_ = size_ = 0; }
    std::size_t Capacity() const noexcept { return data_.size() / 2; }
    std::size_t Size() const noexcept { return size_; }

    // Stores up to `frames` frames; returns how many fitted.
    std::size_t Write(const float* in, std::size_t frames) {
        const std::size_t capacity = Capacity();
        const std::size_t count = std::min(frames, capacity - size_);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = (head_ + size_ + i) % capacity * 2;
            data_[at] = in[2 * i];
            data_[at + 1] = in[2 * i + 1];
        }
        size_ += count;
        return count;
    }

    // Adds up to `frames` frames, scaled by `gain`, to `out`; returns how many there were.
    std::size_t MixInto(float* out, std::size_t frames, float gain) {
        const std::size_t capacity = Capacity();
        const std::size_t count = std::min(frames, size_);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = (head_ + i) % capacity * 2;
            out[2 * i] += data_[at] * gain;
            out[2 * i + 1] += data_[at + 1] * gain;
        }
        if (count > 0)
            head_ = (head_ + count) % capacity;
        size_ -= count;
        return count;
    }

  private:
    std::vector<float> data_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

} // namespace zarnu::sound
