#pragma once

#include "sound/Clock.h"
#include "sound/HeardPosition.h"
#include "sound/Realtime.h"
#include "sound/RingBuffer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <thread>

namespace zarnu::sound {

struct Source;

// The play state of one stream. On a device it decodes on a thread of its own
// half a second ahead into a ring buffer, which the output's callback
// drains without a lock; on the silent output its position runs on the clock
// alone. The calling thread never waits for decoding.
class Playback {
  public:
    explicit Playback(std::shared_ptr<const Source> source);
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // Sounds through the mixer at `outputRate`, or on the silent clock for 0.
    // A stream that has played to its end starts again from the beginning.
    void Start(int outputRate);
    // Silence; the position stays where it was heard.
    void Stop();
    void SetTime(std::int64_t ms);
    // The position being heard, in ms; the length once the end has been reached.
    std::int64_t Time() const;
    void SetVolume(int volume);
    // The levelling gain, a factor on the samples (1: as the file is).
    void SetLevel(float gain);
    // From the next buffer on, rises from silence (`in`) or falls to silence
    // over `frames` output frames on an equal-power curve (sine, cosine),
    // and then stays there.
    void Fade(bool in, std::int64_t frames);
    // Ends the decoding thread and lets go of the file, for a stream that is
    // closed while a callback may still hold it: it then mixes nothing more.
    void EndDecoding();

    // On the output's thread, one call at a time: adds up to `frames` frames
    // to `out`, scaled by `master` too; whether the stream is playing. Takes
    // no lock and allocates nothing.
    bool Mix(float* out, int frames, Clock::time_point now, float master = 1.0f) noexcept;

  private:
    enum class Mode { Idle, OnClock, OnDevice };
    std::int64_t PositionLocked(Clock::time_point now) const;
    void SeekLocked(std::int64_t ms, Clock::time_point now);
    void DecodeLoop();

    std::shared_ptr<const Source> source_; // let go of by EndDecoding
    const std::int64_t length_;

    // Between the control thread and the decoding thread; the callback never takes it.
    mutable CheckedMutex mutex_;
    std::condition_variable_any wake_;
    std::thread thread_;
    bool quit_ = false;
    Mode mode_ = Mode::Idle;
    bool playing_ = false;
    int outputRate_ = 0;
    std::int64_t baseMs_ = 0;       // position at the last seek, start or stop
    Clock::time_point startedAt_{}; // silent clock: when it ran on from baseMs_
    std::uint32_t generation_ = 0;  // of the last seek
    bool seekPending_ = true;       // for the decoding thread
    std::int64_t seekMs_ = 0;

    // Made by the first start on a device, before the decoding thread and the
    // callback see it; never replaced, as the stream never changes its rate.
    std::unique_ptr<RingBuffer> ring_;
    // Read by the callback: what it may play and how loud.
    std::atomic<bool> sounding_{false};
    std::atomic<float> gain_{1.0f};
    std::atomic<float> level_{1.0f};
    // The last fade asked for: its direction (+1 in, -1 out) and length,
    // seen by the callback once `fadeId_` changes.
    std::atomic<int> fadeDirection_{0};
    std::atomic<std::int64_t> fadeFrames_{0};
    std::atomic<std::uint32_t> fadeId_{0};
    std::atomic<std::uint32_t> wanted_{0}; // generation of the last seek
    // Written by the decoding thread: the generation whose frames it writes
    // (low 16 bits) and the ring's write position where they begin (the
    // rest), one value so that both are seen together; and the generation
    // whose last frame is in the ring.
    std::atomic<std::uint64_t> mark_{0};
    std::atomic<std::uint32_t> ended_{0};
    // The callback's own: frames handed over in `mixGeneration_`; and what it
    // publishes of them for the position.
    std::uint32_t mixGeneration_ = 0;
    std::int64_t consumed_ = 0;
    bool finished_ = false;
    float mixedGain_ = -1.0f; // the gain the last buffer ended with; none yet
    std::uint32_t mixFadeId_ = 0;
    std::int64_t fadeDone_ = 0; // frames of the fade mixed so far
    float FadeAt(std::int64_t frame) const noexcept;
    HeardPosition heard_;
};

} // namespace zarnu::sound
