#include "sound/Playback.h"

#include "sound/Decoder.h"
#include "sound/Source.h"

#include <algorithm>
#include <vector>

namespace zarnu::sound {

namespace {

std::int64_t Milliseconds(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

} // namespace

Playback::Playback(std::shared_ptr<const Source> source)
    : source_(std::move(source)), length_(source_->lengthMs) {}

Playback::~Playback() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

std::int64_t Playback::PositionLocked(Clock::time_point now) const {
    std::int64_t position = baseMs_;
    if (mode_ == Mode::OnClock && playing_) {
        position += Milliseconds(now - startedAt_);
    } else if (mode_ == Mode::OnDevice) {
        if (finished_)
            return length_;
        std::int64_t heard = consumed_;
        if (playing_) {
            // What the last callback handed over is heard over the length of its buffer.
            const std::int64_t since =
                std::max<std::int64_t>(0, Milliseconds(now - lastMixAt_)) * outputRate_ / 1000;
            heard = consumedBefore_ + std::min(lastMix_, since);
        }
        position += heard * 1000 / outputRate_;
    }
    return std::clamp<std::int64_t>(position, 0, length_);
}

void Playback::SeekLocked(std::int64_t ms, Clock::time_point now) {
    baseMs_ = ms;
    startedAt_ = now;
    ++generation_;
    ring_.Clear();
    seekPending_ = true;
    seekMs_ = ms;
    decoderEnded_ = false;
    finished_ = false;
    consumed_ = consumedBefore_ = lastMix_ = 0;
    wake_.notify_all();
}

void Playback::Start(int outputRate) {
    std::lock_guard lock(mutex_);
    if (playing_)
        return;
    const auto now = Now();
    std::int64_t position = PositionLocked(now);
    const bool rewind = position >= length_;
    if (rewind)
        position = 0;
    if (outputRate <= 0) {
        if (mode_ == Mode::OnDevice || rewind)
            SeekLocked(position, now);
        mode_ = Mode::OnClock;
        baseMs_ = position;
        startedAt_ = now;
        playing_ = true;
        return;
    }
    if (mode_ != Mode::OnDevice || rewind || outputRate_ != outputRate) {
        outputRate_ = outputRate;
        SeekLocked(position, now);
    }
    mode_ = Mode::OnDevice;
    playing_ = true;
    consumedBefore_ = consumed_;
    lastMix_ = 0;
    lastMixAt_ = now;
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
    if (mode_ == Mode::OnDevice) {
        // Go on later from what was heard, not from what was buffered.
        if (!finished_)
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
    std::lock_guard lock(mutex_);
    gain_ = static_cast<float>(std::clamp(volume, 0, 255)) / 255.0f;
}

void Playback::Mix(float* out, int frames, Clock::time_point now) {
    {
        std::lock_guard lock(mutex_);
        if (!playing_ || mode_ != Mode::OnDevice || finished_)
            return;
        const auto count =
            static_cast<std::int64_t>(ring_.MixInto(out, static_cast<std::size_t>(frames), gain_));
        consumedBefore_ = consumed_;
        consumed_ += count;
        lastMix_ = count;
        lastMixAt_ = now;
        if (count < frames && decoderEnded_ && !seekPending_)
            finished_ = true;
    }
    wake_.notify_all();
}

void Playback::DecodeLoop() {
    std::unique_ptr<AudioDecoder> decoder;
    int decoderRate = 0;
    std::vector<float> chunk;
    std::size_t done = 0;
    bool last = false;
    std::uint64_t generation = 0;

    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (seekPending_) {
            seekPending_ = false;
            generation = generation_;
            const std::int64_t target = seekMs_;
            const int rate = outputRate_;
            if (ring_.Capacity() != static_cast<std::size_t>(rate / 2))
                ring_.Resize(static_cast<std::size_t>(rate / 2));
            chunk.clear();
            done = 0;
            last = false;
            lock.unlock();
            if (!decoder || decoderRate != rate) {
                decoder = CreateDecoder(*source_, rate);
                decoderRate = rate;
            }
            if (decoder)
                decoder->Seek(target);
            lock.lock();
            if (!decoder && generation == generation_)
                decoderEnded_ = true;
            continue;
        }
        if (decoderEnded_) {
            wake_.wait(lock);
            continue;
        }
        if (done < chunk.size()) {
            done += 2 * ring_.Write(chunk.data() + done, (chunk.size() - done) / 2);
            if (done < chunk.size())
                wake_.wait_for(lock, std::chrono::milliseconds(10));
            continue;
        }
        if (last) {
            decoderEnded_ = true;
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
