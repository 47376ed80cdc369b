// The ring between a stream's decoding thread and the output's callback:
// contiguous spans at the wrap, order and channels kept, skipping what a seek
// made old, and a producer and a consumer on two threads.

#include "sound/RingBuffer.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace zarnu::sound {
namespace {

// Frame i holds i on the left and -i - 0.5 on the right.
std::vector<float> Frames(std::size_t from, std::size_t count) {
    std::vector<float> frames;
    for (std::size_t i = from; i < from + count; ++i) {
        frames.push_back(static_cast<float>(i));
        frames.push_back(-static_cast<float>(i) - 0.5f);
    }
    return frames;
}

std::vector<float> Drain(RingBuffer& ring, std::size_t frames) {
    std::vector<float> out(2 * frames, 0.0f);
    out.resize(2 * ring.MixInto(out.data(), frames, 1.0f));
    return out;
}

TEST(RingBuffer, CapacityIsAPowerOfTwoAtLeastAsAsked) {
    const struct {
        std::size_t asked;
        std::size_t capacity;
    } cases[] = {{0, 1}, {1, 1}, {3, 4}, {8, 8}, {22050, 32768}, {24000, 32768}, {96000, 131072}};
    for (const auto& c : cases)
        EXPECT_EQ(RingBuffer(c.asked).Capacity(), c.capacity) << c.asked;
}

TEST(RingBuffer, SpansStopAtTheWrapAndTheNextBeginsAtTheStart) {
    RingBuffer ring(8);
    ASSERT_EQ(ring.Write(Frames(0, 6).data(), 6), 6u);
    EXPECT_EQ(Drain(ring, 6), Frames(0, 6));

    std::span<float> free = ring.WritableSpan();
    EXPECT_EQ(free.size(), 2u * 2); // frames 6 and 7 up to the end
    const auto tail = Frames(6, 2);
    std::copy(tail.begin(), tail.end(), free.begin());
    ring.Commit(2);
    free = ring.WritableSpan();
    EXPECT_EQ(free.size(), 6u * 2); // then from the start up to what is stored
    const auto head = Frames(8, 6);
    std::copy(head.begin(), head.end(), free.begin());
    ring.Commit(6);
    EXPECT_TRUE(ring.WritableSpan().empty());

    EXPECT_EQ(ring.ReadableSpan().size(), 2u * 2);
    EXPECT_EQ(ring.Readable(), 8u);
    EXPECT_EQ(Drain(ring, 100), Frames(6, 8)); // both spans, in order, channels kept
    EXPECT_EQ(ring.Readable(), 0u);
}

TEST(RingBuffer, WriteAcrossTheWrapTakesWhatFitsAndMixAddsScaled) {
    RingBuffer ring(8);
    ASSERT_EQ(ring.Write(Frames(0, 5).data(), 5), 5u);
    ASSERT_EQ(Drain(ring, 5).size(), 10u);
    EXPECT_EQ(ring.Write(Frames(5, 12).data(), 12), 8u);

    std::vector<float> out(2 * 8, 1.0f);
    EXPECT_EQ(ring.MixInto(out.data(), 8, 0.5f), 8u);
    const auto expected = Frames(5, 8);
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_FLOAT_EQ(out[i], 1.0f + 0.5f * expected[i]) << i;
}

TEST(RingBuffer, SkipToDropsWhatCameBeforeAPosition) {
    RingBuffer ring(16);
    ring.Write(Frames(0, 10).data(), 10);
    const std::uint64_t mark = ring.WritePosition();
    EXPECT_EQ(mark, 10u);
    ring.Write(Frames(100, 3).data(), 3);
    ring.SkipTo(mark);
    EXPECT_EQ(ring.Readable(), 3u);
    ring.SkipTo(4); // behind what was read already: nothing happens
    EXPECT_EQ(Drain(ring, 16), Frames(100, 3));
}

TEST(RingBuffer, AProducerAndAConsumerOnTwoThreadsKeepEveryFrameInOrder) {
    constexpr std::size_t kFrames = 400'000;
    RingBuffer ring(1024);
    std::thread producer([&] {
        std::mt19937 random(7);
        std::size_t next = 0;
        while (next < kFrames) {
            const std::size_t want = std::min<std::size_t>(1 + random() % 700, kFrames - next);
            next += ring.Write(Frames(next, want).data(), want);
        }
    });
    std::mt19937 random(11);
    std::size_t next = 0;
    std::size_t wrong = 0;
    std::vector<float> out;
    while (next < kFrames) {
        const std::size_t want = 1 + random() % 500;
        out.assign(2 * want, 0.0f);
        const std::size_t got = ring.MixInto(out.data(), want, 1.0f);
        for (std::size_t i = 0; i < got; ++i, ++next) {
            if (out[2 * i] != static_cast<float>(next) ||
                out[2 * i + 1] != -static_cast<float>(next) - 0.5f)
                ++wrong;
        }
    }
    producer.join();
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(ring.Readable(), 0u);
}

} // namespace
} // namespace zarnu::sound
