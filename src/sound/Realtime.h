#pragma once

#include <mutex>

namespace zarnu::sound {

// Marks the calling thread, for the scope's life, as running the output's
// callback, which must neither wait for a lock nor allocate nor free.
class AudioCallbackScope {
  public:
    AudioCallbackScope() noexcept;
    ~AudioCallbackScope();
    AudioCallbackScope(const AudioCallbackScope&) = delete;
    AudioCallbackScope& operator=(const AudioCallbackScope&) = delete;

  private:
    bool outer_;
};

// Whether the calling thread is inside the output's callback; always false
// when the checks are built out (ZARNU_RT_CHECK off).
bool InAudioCallback() noexcept;

// Receives what the callback did that it must not ("lock", "allocation",
// "free"). Without a handler nothing happens: the test programs install one,
// and the allocator they replace reports through it too.
using RealtimeViolationHandler = void (*)(const char* what) noexcept;
void SetRealtimeViolationHandler(RealtimeViolationHandler handler) noexcept;
void ReportRealtimeViolation(const char* what) noexcept;

// The sound layer's mutex: reports a lock taken inside the callback.
class CheckedMutex {
  public:
    void lock() {
        Check();
        mutex_.lock();
    }
    bool try_lock() {
        Check();
        return mutex_.try_lock();
    }
    void unlock() noexcept { mutex_.unlock(); }

  private:
    static void Check() noexcept {
#if ZARNU_RT_CHECK
        if (InAudioCallback())
            ReportRealtimeViolation("lock");
#endif
    }
    std::mutex mutex_;
};

} // namespace zarnu::sound
