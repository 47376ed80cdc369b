// Replaces the program's allocator to report allocations and frees made in
// the audio callback (see RealtimeTesting.h).

#include "sound/Realtime.h"
#include "sound/RealtimeTesting.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Checks C++ allocations and frees, and where ZARNU_WATCH_MALLOC is 1 also malloc, calloc, realloc
// and free, and reports those made inside the audio callback. The operators go through Allocate,
// AllocateAligned and Free, which check first and then use the C allocator. A report reaches the
// handler set at that moment: Abort ends the program, while Record counts during the life of a
// RealtimeViolations object. The counters and the handler are shared by the whole program, so such
// objects must not overlap.
#define ZARNU_WATCH_MALLOC 0
#else
#define ZARNU_WATCH_MALLOC 1
#endif

namespace zarnu::sound::test {

namespace {

// Atomic because the callback may count on one thread while a test reads on another.
std::atomic<int> locks{0};
std::atomic<int> allocations{0};
std::atomic<int> frees{0};

// Compares plain C strings, as building a std::string here could allocate inside the callback.
// Anything but "lock" and "allocation" counts as a free.
void Record(const char* what) noexcept {
    if (std::strcmp(what, "lock") == 0)
        ++locks;
    else if (std::strcmp(what, "allocation") == 0)
        ++allocations;
    else
        ++frees;
}

// Write results are dropped since the program ends anyway; the `!` is there because GCC can still
// warn about an ignored result after a plain void cast.
void Abort(const char* what) noexcept {
    // No stdio: it may allocate, and this runs inside the callback.
    constexpr char kPrefix[] = "realtime violation in the audio callback: ";
    (void)!::write(2, kPrefix, sizeof kPrefix - 1);
    (void)!::write(2, what, std::strlen(what));
    (void)!::write(2, "\n", 1);
    std::abort();
}

// Its initialiser installs Abort during static initialisation, so no test has to ask for the
// watch.
const bool installed = [] {
    SetRealtimeViolationHandler(&Abort);
    return true;
}();

void CheckAllocation() noexcept {
    if (InAudioCallback())
        ReportRealtimeViolation("allocation");
}

// Freeing null does nothing, so it is not reported even in the callback.
void CheckFree(void* pointer) noexcept {
    if (pointer != nullptr && InAudioCallback())
        ReportRealtimeViolation("free");
}

// A request for 0 bytes becomes 1, because malloc(0) may return null and OrThrow would take that
// for a failure. Where malloc is watched, the call passes a second check there.
void* Allocate(std::size_t size) noexcept {
    CheckAllocation();
    return std::malloc(size == 0 ? 1 : size);
}

// posix_memalign wants at least pointer alignment, so 4 becomes 8 on a 64-bit system. It returns
// an error code, 0 for success, and its blocks go back through free like any other.
void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    CheckAllocation();
    const auto align = static_cast<std::size_t>(alignment);
    void* pointer = nullptr;
    return ::posix_memalign(&pointer, std::max(align, sizeof(void*)), size == 0 ? 1 : size) == 0
               ? pointer
               : nullptr;
}

void* OrThrow(void* pointer) {
    if (pointer == nullptr)
        throw std::bad_alloc();
    return pointer;
}

void Free(void* pointer) noexcept {
    CheckFree(pointer);
    std::free(pointer);
}

} // namespace

bool WatchesMalloc() {
    return ZARNU_WATCH_MALLOC != 0;
}

RealtimeViolations::RealtimeViolations() {
    (void)installed;
    // Cleared before Record is installed, so a report arriving right afterwards is not wiped out.
    locks = allocations = frees = 0;
    SetRealtimeViolationHandler(&Record);
}

// Goes back to Abort, not to whichever handler was set before.
RealtimeViolations::~RealtimeViolations() {
    SetRealtimeViolationHandler(&Abort);
}

// Three separate loads, not one snapshot; the sum is dependable once the callback is quiet.
int RealtimeViolations::Count() const {
    return locks + allocations + frees;
}

int RealtimeViolations::Of(const std::string& what) const {
    return what == "lock" ? locks.load() : what == "allocation" ? allocations.load() : frees.load();
}

// Builds strings and so may allocate; call it outside the callback.
std::string RealtimeViolations::Summary() const {
    return "lock " + std::to_string(locks) + ", allocation " + std::to_string(allocations) +
           ", free " + std::to_string(frees);
}

} // namespace zarnu::sound::test

using zarnu::sound::test::Allocate;
using zarnu::sound::test::AllocateAligned;
using zarnu::sound::test::Free;
using zarnu::sound::test::OrThrow;

void* operator new(std::size_t size) {
    return OrThrow(Allocate(size));
}
void* operator new[](std::size_t size) {
    return OrThrow(Allocate(size));
}
// The nothrow forms hand a null result to the caller instead of passing it through OrThrow.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return OrThrow(AllocateAligned(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return OrThrow(AllocateAligned(size, alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, alignment);
}

void operator delete(void* pointer) noexcept {
    Free(pointer);
}
void operator delete[](void* pointer) noexcept {
    Free(pointer);
}
// The size is not needed, as free finds the block from its pointer alone.
void operator delete(void* pointer, std::size_t) noexcept {
    Free(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    Free(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    Free(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
    Free(pointer);
}
// Aligned blocks need no release of their own, so these forms share Free with the rest.
void operator delete(void* pointer, std::align_val_t) noexcept {
    Free(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept {
    Free(pointer);
}
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept {
    Free(pointer);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept {
    Free(pointer);
}
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
    Free(pointer);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
    Free(pointer);
}

#if ZARNU_WATCH_MALLOC
// glibc's own allocator under the C library's names, so that C code called
// from the callback is watched too.
extern "C" {
// Forwarding to these names instead of malloc and free keeps the replacements below from calling
// themselves.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void __libc_free(void* pointer);

void* malloc(std::size_t size) noexcept {
    zarnu::sound::test::CheckAllocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    zarnu::sound::test::CheckAllocation();
    return __libc_calloc(count, size);
}
// Counts as an allocation whatever the sizes, even when the block shrinks or stays in place; no
// free is reported for the old block.
void* realloc(void* pointer, std::size_t size) noexcept {
    zarnu::sound::test::CheckAllocation();
    return __libc_realloc(pointer, size);
}
void free(void* pointer) noexcept {
    zarnu::sound::test::CheckFree(pointer);
    __libc_free(pointer);
}
}
#endif
