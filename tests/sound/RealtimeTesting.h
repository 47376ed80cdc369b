#pragma once

// The sound tests' watch over the audio callback: this program's allocator
// reports every allocation and free made inside the callback, as the sound
// layer's mutex reports every lock. Unless a test records them, a report ends
// the program at once with its reason.

#include <atomic>
#include <string>

namespace zarnu::sound::test {

// Whether allocations through malloc are watched too (not under a sanitizer,
// which brings its own malloc); operator new and delete always are.
bool WatchesMalloc();

// Records the reports while it lives instead of ending the program.
class RealtimeViolations {
  public:
    RealtimeViolations();
    ~RealtimeViolations();
    RealtimeViolations(const RealtimeViolations&) = delete;
    RealtimeViolations& operator=(const RealtimeViolations&) = delete;

    int Count() const;
    // "lock 2, allocation 1, free 0", for a failure message.
    std::string Summary() const;
    int Of(const std::string& what) const;
};

} // namespace zarnu::sound::test
