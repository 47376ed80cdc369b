#pragma once

#include <atomic>
#include <cstdint>

namespace zarnu::sound {

// What the output's callback last handed over of one stream, written by the
// callback alone and read by the control thread without a lock: a sequence
// count, odd while a write is under way, tells the reader to read again. No
// fences: ThreadSanitizer does not follow them, acquire and release it does.
struct Heard {
    std::uint32_t generation = 0; // the seek these frames follow
    std::int64_t before = 0;      // frames handed over before the last callback
    std::int64_t last = 0;        // frames of the last callback
    std::int64_t atNs = 0;        // when the last callback ran, on the sound clock
    bool finished = false;        // the stream's end has been handed over
};

class HeardPosition {
  public:
    void Store(const Heard& heard) noexcept {
        const std::uint32_t sequence = sequence_.load(std::memory_order_relaxed);
        sequence_.store(sequence + 1, std::memory_order_relaxed);
        // Release on each field: a reader that sees one new value sees the odd count too.
        generation_.store(heard.generation, std::memory_order_release);
        before_.store(heard.before, std::memory_order_release);
        last_.store(heard.last, std::memory_order_release);
        atNs_.store(heard.atNs, std::memory_order_release);
        finished_.store(heard.finished, std::memory_order_release);
        sequence_.store(sequence + 2, std::memory_order_release);
    }

    Heard Load() const noexcept {
        for (;;) {
            const std::uint32_t sequence = sequence_.load(std::memory_order_acquire);
            Heard heard;
            heard.generation = generation_.load(std::memory_order_acquire);
            heard.before = before_.load(std::memory_order_acquire);
            heard.last = last_.load(std::memory_order_acquire);
            heard.atNs = atNs_.load(std::memory_order_acquire);
            heard.finished = finished_.load(std::memory_order_acquire);
            if ((sequence & 1) == 0 && sequence_.load(std::memory_order_relaxed) == sequence)
                return heard;
        }
    }

  private:
    std::atomic<std::uint32_t> sequence_{0};
    std::atomic<std::uint32_t> generation_{0};
    std::atomic<std::int64_t> before_{0};
    std::atomic<std::int64_t> last_{0};
    std::atomic<std::int64_t> atNs_{0};
    std::atomic<bool> finished_{false};
};

} // namespace zarnu::sound
