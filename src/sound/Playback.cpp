#include "sound/Playback.h"

#include "sound/Decoder.h"
#include "sound/Source.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace zarnu::sound {

namespace {

std::int64_t Milliseconds(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

std::int64_t Nanoseconds(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// A seek's generation and the ring position where its frames begin, in one word.
constexpr std::uint64_t kGenerationMask = 0xFFFF;
std::uint64_t Mark(std::uint32_t generation, std::uint64_t position) {
    return position << 16 | (generation & kGenerationMask);
}
bool MarkIs(std::uint64_t mark, std::uint32_t generation) {
    return (mark & kGenerationMask) == (generation & kGenerationMask);
}
std::uint64_t MarkPosition(std::uint64_t mark) {
    return mark >> 16;
}

// While half a second is buffered the decoding thread looks again after this;
// that is far more, so the callback never runs dry.
constexpr auto kRefillPoll = std::chrono::milliseconds(10);

} // namespace

Playback::Playback(std::shared_ptr<const Source> source)
    : source_(std::move(source)), length_(source_->lengthMs) {}

Playback::~Playback() {
    EndDecoding();
}

void Playback::EndDecoding() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        sounding_.store(false);
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    source_.reset();
}

std::int64_t Playback::PositionLocked(Clock::time_point now) const {
    std::int64_t position = baseMs_;
    if (mode_ == Mode::OnClock && playing_) {
        position += Milliseconds(now - startedAt_);
    } else if (mode_ == Mode::OnDevice) {
        const Heard heard = heard_.Load();
        std::int64_t frames = 0;
        if (heard.generation == generation_) {
            if (heard.finished)
                return length_;
            frames = heard.before + heard.last;
            if (playing_) {
                // What the last callback handed over is heard over the length of its buffer.
                const std::int64_t since = std::max<std::int64_t>(
                    0, (Nanoseconds(now) - heard.atNs) / 1'000'000 * outputRate_ / 1000);
                frames = heard.before + std::min(heard.last, since);
            }
        }
        position += frames * 1000 / outputRate_;
    }
    return std::clamp<std::int64_t>(position, 0, length_);
}

void Playback::SeekLocked(std::int64_t ms, Clock::time_point now) {
    baseMs_ = ms;
    startedAt_ = now;
    ++generation_;
    wanted_.store(generation_, std::memory_order_release);
    seekPending_ = true;
    seekMs_ = ms;
    wake_.notify_all();
}

void Playback::Start(int outputRate) {
    std::lock_guard lock(mutex_);
    if (playing_ || quit_)
        return;
    const auto now = Now();
    std::int64_t position = PositionLocked(now);
    const bool rewind = position >= length_;
    if (rewind)
        position = 0;
    if (outputRate <= 0) {
        if (mode_ == Mode::OnDevice || rewind)
            SeekLocked(position, now);
        sounding_.store(false);
        mode_ = Mode::OnClock;
        baseMs_ = position;
        startedAt_ = now;
        playing_ = true;
        return;
    }
    // Half a second buffered, and as much again free: after a seek the new
    // frames go in at once, beside the old ones the callback has yet to skip.
    if (!ring_)
        ring_ = std::make_unique<RingBuffer>(static_cast<std::size_t>(outputRate));
    if (mode_ != Mode::OnDevice || rewind || outputRate_ != outputRate) {
        outputRate_ = outputRate;
        SeekLocked(position, now);
    }
    mode_ = Mode::OnDevice;
    playing_ = true;
    sounding_.store(true);
    if (!thread_.joinable())
        thread_ = std::thread(&Playback::DecodeLoop, this);
}

void Playback::Stop() {
    std::lock_guard lock(mutex_);
    if (!playing_)
        return;
    const auto now = Now();
    const std::int64_t position = PositionLocked(now);
    playing_ = false;
    sounding_.store(false);
    if (mode_ == Mode::OnDevice) {
        // Go on later from what was heard, not from what was buffered.
        const Heard heard = heard_.Load();
        if (heard.generation != generation_ || !heard.finished)
            SeekLocked(position, now);
    } else {
        baseMs_ = position;
    }
}

void Playback::SetTime(std::int64_t ms) {
    std::lock_guard lock(mutex_);
    SeekLocked(std::clamp<std::int64_t>(ms, 0, length_), Now());
}

std::int64_t Playback::Time() const {
    std::lock_guard lock(mutex_);
    return PositionLocked(Now());
}

void Playback::SetVolume(int volume) {
    gain_.store(static_cast<float>(std::clamp(volume, 0, 255)) / 255.0f);
}

void Playback::SetLevel(float gain) {
    level_.store(std::max(gain, 0.0f));
}

void Playback::Fade(bool in, std::int64_t frames) {
    fadeDirection_.store(in ? 1 : -1, std::memory_order_relaxed);
    fadeFrames_.store(std::max<std::int64_t>(frames, 1), std::memory_order_relaxed);
    fadeId_.fetch_add(1, std::memory_order_release);
}

float Playback::FadeAt(std::int64_t frame) const noexcept {
    const int direction = fadeDirection_.load(std::memory_order_relaxed);
    if (direction == 0)
        return 1.0f;
    const double t =
        std::min(1.0, static_cast<double>(frame) /
                          static_cast<double>(fadeFrames_.load(std::memory_order_relaxed)));
    const double angle = t * std::numbers::pi / 2;
    return static_cast<float>(direction > 0 ? std::sin(angle) : std::cos(angle));
}

bool Playback::Mix(float* out, int frames, Clock::time_point now, float master) noexcept {
    if (!ring_)
        return false; // never started on a device
    const bool sounding = sounding_.load(std::memory_order_acquire);
    const std::uint32_t wanted = wanted_.load(std::memory_order_acquire);
    const std::uint64_t mark = mark_.load(std::memory_order_acquire);
    if (!MarkIs(mark, wanted))
        return sounding; // the decoding thread has yet to follow the last seek: silence
    if (wanted != mixGeneration_) {
        mixGeneration_ = wanted;
        consumed_ = 0;
        finished_ = false;
    }
    // What was decoded before the seek is never heard.
    ring_->SkipTo(MarkPosition(mark));
    if (finished_ || !sounding)
        return sounding;
    const bool ended = ended_.load(std::memory_order_acquire) == wanted;
    const std::size_t stored = ring_->Readable();
    // Frames written after a newer mark belong to a later seek.
    if (mark_.load(std::memory_order_acquire) != mark)
        return sounding;
    // A change of volume or level glides over one buffer instead of clicking.
    const float gain = gain_.load() * level_.load() * master;
    const float from = mixedGain_ < 0.0f ? gain : mixedGain_;
    mixedGain_ = gain;
    // A fade follows its curve in straight pieces of one buffer each.
    const std::uint32_t fadeId = fadeId_.load(std::memory_order_acquire);
    if (fadeId != mixFadeId_) {
        mixFadeId_ = fadeId;
        fadeDone_ = 0;
    }
    const float fadeFrom = FadeAt(fadeDone_);
    const float fadeTo = FadeAt(fadeDone_ + frames);
    const std::size_t count =
        ring_->MixInto(out, std::min(stored, static_cast<std::size_t>(frames)), from * fadeFrom,
                       gain * fadeTo, static_cast<std::size_t>(frames));
    fadeDone_ += static_cast<std::int64_t>(count);
    Heard heard;
    heard.generation = wanted;
    heard.before = consumed_;
    heard.last = static_cast<std::int64_t>(count);
    heard.atNs = Nanoseconds(now);
    consumed_ += heard.last;
    finished_ = heard.finished = count < static_cast<std::size_t>(frames) && ended;
    heard_.Store(heard);
    return sounding;
}

void Playback::DecodeLoop() {
    std::unique_ptr<AudioDecoder> decoder;
    int decoderRate = 0;
    std::vector<float> chunk;
    std::size_t done = 0;
    bool last = false;
    bool ended = false;
    std::uint32_t generation = 0;
    std::uint64_t from = 0; // where the frames of this generation begin in the ring
    std::size_t ahead = 0;  // how many of them to keep buffered

    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (seekPending_) {
            seekPending_ = false;
            generation = generation_;
            const std::int64_t target = seekMs_;
            const int rate = outputRate_;
            chunk.clear();
            done = 0;
            last = false;
            ended = false;
            lock.unlock();
            if (!decoder || decoderRate != rate) {
                decoder = CreateDecoder(*source_, rate);
                decoderRate = rate;
            }
            if (decoder)
                decoder->Seek(target);
            from = ring_->WritePosition();
            ahead = static_cast<std::size_t>(rate / 2);
            mark_.store(Mark(generation, from), std::memory_order_release);
            if (!decoder)
                ended_.store(generation, std::memory_order_release);
            lock.lock();
            ended = !decoder;
            continue;
        }
        if (ended) {
            wake_.wait(lock);
            continue;
        }
        if (done < chunk.size()) {
            const std::size_t room = ahead - std::min(ahead, ring_->StoredSince(from));
            done +=
                2 * ring_->Write(chunk.data() + done, std::min(room, (chunk.size() - done) / 2));
            if (done < chunk.size())
                wake_.wait_for(lock, kRefillPoll);
            continue;
        }
        if (last) {
            ended = true;
            ended_.store(generation, std::memory_order_release);
            continue;
        }
        lock.unlock();
        chunk.clear();
        done = 0;
        try {
            last = !decoder->Read(chunk);
        } catch (const std::exception&) {
            last = true; // out of memory in a damaged file: end the title here
        }
        lock.lock();
        if (generation != generation_) {
            // A seek came in meanwhile; what was decoded belongs to the old position.
            chunk.clear();
            last = false;
        }
    }
}

} // namespace zarnu::sound
