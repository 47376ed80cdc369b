/*
 * Keeps a per-thread mark for running the audio callback and hands violations to one process-wide
 * handler; without ZARNU_RT_CHECK no thread is ever marked.
 */
#include "sound/Realtime.h"

#include <atomic>

namespace zarnu::sound {

namespace {

#if ZARNU_RT_CHECK
constinit thread_local bool inCallback = false;
#endif
std::atomic<RealtimeViolationHandler> handler{nullptr};

} // namespace

#if ZARNU_RT_CHECK
// outer_ reads the mark before it is set, so a nested scope's end leaves it standing.
AudioCallbackScope::AudioCallbackScope() noexcept : outer_(!inCallback) {
    inCallback = true;
}

AudioCallbackScope::~AudioCallbackScope() {
    if (outer_)
        inCallback = false;
}

bool InAudioCallback() noexcept {
    return inCallback;
}
#else
AudioCallbackScope::AudioCallbackScope() noexcept : outer_(false) {}
AudioCallbackScope::~AudioCallbackScope() = default;
bool InAudioCallback() noexcept {
    return false;
}
#endif

void SetRealtimeViolationHandler(RealtimeViolationHandler next) noexcept {
    handler.store(next);
}

void ReportRealtimeViolation(const char* what) noexcept {
    // Loaded once, so a handler removed meanwhile is not called as null.
    if (const RealtimeViolationHandler h = handler.load())
        h(what);
}

} // namespace zarnu::sound
