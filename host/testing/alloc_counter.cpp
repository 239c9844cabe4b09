/*
 * Replaces every global operator new and delete so that allocations can be counted and large ones
 * refused, with the state kept in process-wide atomics. Every new form goes through Allocate,
 * which counts while armed, then applies the refusal threshold, then uses malloc or the platform's
 * aligned allocator. AllocationCounter arms and resets the counts, and LargeAllocationRefusal sets
 * the threshold. Each delete must go to the matching free: Free picks by alignment.
 */
#include "testing/alloc_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "platform/platform.h"

namespace {

std::atomic<bool> g_armed{false};
std::atomic<long> g_allocations{0};
std::atomic<unsigned long long> g_bytes{0};
std::atomic<unsigned long long> g_refusedFrom{0};  // 0: none refused

void* Allocate(std::size_t size, std::size_t align) {
    // Counting comes before the refusal check, so a refused request is still counted.
    if (g_armed.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
        g_bytes.fetch_add(size, std::memory_order_relaxed);
    }
    const unsigned long long refused = g_refusedFrom.load(std::memory_order_relaxed);
    if (refused != 0 && size >= refused) throw std::bad_alloc();
    // malloc(0) may return null, which the check below would turn into std::bad_alloc.
    if (size == 0) size = 1;
    // The plain forms pass alignment 0, so they always use malloc.
    void* p = align > alignof(std::max_align_t) ? kvh::platform::AllocateAligned(align, size) : std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}

// Frees what Allocate gave for the same alignment.
void Free(void* p, std::size_t align) {
    if (align > alignof(std::max_align_t))
        kvh::platform::FreeAligned(p);
    else
        std::free(p);
}

}  // namespace

namespace kvt {

// Counts are reset before arming, so a second counter resets the first's counts.
AllocationCounter::AllocationCounter() {
    g_allocations = 0;
    g_bytes = 0;
    g_armed = true;
}
AllocationCounter::~AllocationCounter() { g_armed = false; }
long AllocationCounter::count() {
    // Disarmed before reading, so allocations made after the read are not counted.
    g_armed = false;
    return g_allocations.load();
}
unsigned long long AllocationCounter::bytes() {
    g_armed = false;
    return g_bytes.load();
}

// 0 would mean nothing is refused, so a request of 0 becomes 1 and refuses every allocation.
LargeAllocationRefusal::LargeAllocationRefusal(unsigned long long bytes) { g_refusedFrom = bytes < 1 ? 1 : bytes; }
LargeAllocationRefusal::~LargeAllocationRefusal() { g_refusedFrom = 0; }

bool CountsPluginAllocations() { return kvh::platform::LibrariesShareOperatorNew(); }

}  // namespace kvt

void* operator new(std::size_t n) { return Allocate(n, 0); }
void* operator new[](std::size_t n) { return Allocate(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return Allocate(n, std::size_t(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return Allocate(n, std::size_t(a)); }
// Unaligned new always came from malloc, so std::free matches it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t a) noexcept { Free(p, std::size_t(a)); }
void operator delete[](void* p, std::align_val_t a) noexcept { Free(p, std::size_t(a)); }
void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { Free(p, std::size_t(a)); }
void operator delete[](void* p, std::size_t, std::align_val_t a) noexcept { Free(p, std::size_t(a)); }
