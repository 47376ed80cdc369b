#pragma once

#include "sound/Clock.h"
#include "sound/RingBuffer.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace zarnu::sound {

struct Source;

// The play state of one stream. On a device it decodes on a thread of its own
// into a ring buffer of half a second, which the output's callback drains; on
// the silent output its position runs on the clock alone. The calling thread
// never waits for decoding.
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

    // On the output's thread: adds up to `frames` frames to `out`.
    void Mix(float* out, int frames, Clock::time_point now);

  private:
    enum class Mode { Idle, OnClock, OnDevice };
    std::int64_t PositionLocked(Clock::time_point now) const;
    void SeekLocked(std::int64_t ms, Clock::time_point now);
    void DecodeLoop();

    const std::shared_ptr<const Source> source_;
    const std::int64_t length_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool quit_ = false;
    Mode mode_ = Mode::Idle;
    bool playing_ = false;
    int outputRate_ = 0;
    float gain_ = 1.0f;
    std::int64_t baseMs_ = 0;       // position at the last seek, start or stop
    Clock::time_point startedAt_{}; // silent clock: when it ran on from baseMs_

    // Between the decoding thread and the output; a seek begins a new generation.
    RingBuffer ring_;
    std::uint64_t generation_ = 0;
    bool seekPending_ = true;
    std::int64_t seekMs_ = 0;
    bool decoderEnded_ = false;
    bool finished_ = false;
    std::int64_t consumed_ = 0;       // frames handed to the output since the last seek
    std::int64_t consumedBefore_ = 0; // ... before the last callback
    std::int64_t lastMix_ = 0;        // frames of the last callback
    Clock::time_point lastMixAt_{};
};

} // namespace zarnu::sound
