/*
 * Mixes the playing streams into the device buffer while control threads change the set of
 * streams. Changes are made under control_ by copying the list, publishing the copy and retiring
 * the old one; Fill takes whichever list is published and reports its generation back. That report
 * is what lets a later change free retired lists, so the callback does not release a list itself.
 */
#include "sound/Mixer.h"

#include "sound/Clock.h"
#include "sound/Playback.h"

#include <algorithm>

namespace zarnu::sound {

// Publishing an empty list of generation 0 at once means Fill never meets a null pointer.
Mixer::Mixer() : current_(std::make_unique<const List>()) {
    published_.store(current_.get());
}

Mixer::~Mixer() = default;

// The caller holds control_. The old list is retired, not freed, since a callback may still be
// walking it: when list 5 replaces list 4, list 4 stays until generation 5 or later is
// acknowledged.
void Mixer::PublishLocked(std::vector<std::shared_ptr<Playback>> playbacks) {
    auto next = std::make_unique<const List>(List{std::move(playbacks), current_->generation + 1});
    published_.store(next.get(), std::memory_order_release);
    retired_.push_back(std::move(current_));
    current_ = std::move(next);
    FreeAcknowledgedLocked();
}

void Mixer::FreeAcknowledgedLocked() {
    // A callback that acknowledged generation n loaded list n; one that still
    // holds an older list ran before it, so every list older than n is free.
    const std::uint64_t acknowledged = acknowledged_.load(std::memory_order_acquire);
    std::erase_if(retired_, [&](const auto& list) { return list->generation < acknowledged; });
}

// Adding a stream twice leaves the list as it is, but still takes the chance to free retired
// lists.
void Mixer::Add(const std::shared_ptr<Playback>& playback) {
    std::lock_guard lock(control_);
    const auto& playing = current_->playbacks;
    if (std::find(playing.begin(), playing.end(), playback) != playing.end()) {
        FreeAcknowledgedLocked();
        return;
    }
    auto next = playing;
    next.push_back(playback);
    PublishLocked(std::move(next));
}

// After this returns, a running callback may still mix the stream once more from the old list,
// whose shared_ptr keeps it alive.
void Mixer::Remove(const Playback* playback) {
    std::lock_guard lock(control_);
    const auto& playing = current_->playbacks;
    if (std::none_of(playing.begin(), playing.end(),
                     [&](const auto& p) { return p.get() == playback; })) {
        FreeAcknowledgedLocked();
        return;
    }
    auto next = playing;
    std::erase_if(next, [&](const auto& p) { return p.get() == playback; });
    PublishLocked(std::move(next));
}

void Mixer::Clear() {
    std::lock_guard lock(control_);
    if (!current_->playbacks.empty())
        PublishLocked({});
    retired_.clear();
}

void Mixer::Fill(float* out, int frames) noexcept {
    const AudioCallbackScope scope;
    const List* list = published_.load(std::memory_order_acquire);
    const auto now = Now();
    const float volume = volume_.load();
    int playing = 0;
    for (const auto& playback : list->playbacks)
        playing += playback->Mix(out, frames, now, volume) ? 1 : 0;
    // Only a sum of streams is limited here: 0.8 and 0.7 add up to 1.5, which becomes 1.0.
    if (playing > 1) {
        for (int i = 0; i < 2 * frames; ++i)
            out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }
    // The release orders this thread's earlier reads of older lists before the control thread
    // frees them.
    acknowledged_.store(list->generation, std::memory_order_release);
}

} // namespace zarnu::sound
