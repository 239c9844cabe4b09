#include "worker_start.h"

#include <sys/mman.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>

namespace kvr {

namespace {

// One start at a time, and the most threads that have worked at once so far.
std::mutex gStartLock;
uint32_t gGathered = 1;
// Starts under way, or that ended before every thread came: the library may
// still be starting their threads.
std::atomic<int> gUnfinishedStarts{0};

// What the threads of one start share. It lives as long as the last of them:
// a task the library failed to wait for may still look at it.
struct Gathering {
    explicit Gathering(uint32_t threads)
        : threads(threads), deadline(std::chrono::steady_clock::now() + std::chrono::seconds(1)) {}

    // Holds the calling thread until every thread has come, so that no
    // thread takes two iterations and the library has to start them all;
    // or until the start gave up, or the deadline passed.
    void arriveAndWait() {
        std::unique_lock<std::mutex> lock(mutex);
        if (++arrived == threads) changed.notify_all();
        changed.wait_until(lock, deadline, [this] { return arrived >= threads || givenUp; });
    }
    void giveUp() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            givenUp = true;
        }
        changed.notify_all();
    }
    uint32_t came() {
        std::lock_guard<std::mutex> lock(mutex);
        return arrived;
    }

    const uint32_t threads;
    const std::chrono::steady_clock::time_point deadline;
    std::mutex mutex;
    std::condition_variable changed;
    uint32_t arrived = 0;
    bool givenUp = false;
    tbb::task_group_context context;
};

}  // namespace

bool StartingWorkers() { return gUnfinishedStarts.load() > 0; }

std::errc WhyAThreadCannotStart() {
    // A worker's stack, mapped as the system maps one: as much address space
    // and as much committed memory.
    const size_t bytes =
        std::max<size_t>(tbb::global_control::active_value(tbb::global_control::thread_stack_size), 1 << 20);
    void* stack = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) return std::errc::not_enough_memory;
    ::munmap(stack, bytes);
    return std::errc::resource_unavailable_try_again;
}

uint32_t StartWorkers(uint32_t threads) {
    const auto limit = tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
    threads = uint32_t(std::min<size_t>({size_t(threads), limit, size_t(tbb::this_task_arena::max_concurrency())}));
    if (threads < 2) return 0;
    std::lock_guard<std::mutex> lock(gStartLock);
    if (threads <= gGathered) return 0;
    gUnfinishedStarts.fetch_add(1);
    auto g = std::make_shared<Gathering>(threads);
    try {
        tbb::parallel_for(
            uint32_t(0), threads, uint32_t(1), [g](uint32_t) { g->arriveAndWait(); }, tbb::simple_partitioner(),
            g->context);
    } catch (const std::bad_alloc&) {
        g->giveUp();
        throw;
    } catch (...) {
        // The body throws nothing: the library could not start a thread.
        g->giveUp();
        if (WhyAThreadCannotStart() == std::errc::not_enough_memory) throw std::bad_alloc();
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "cannot start a worker thread");
    }
    const uint32_t came = g->came();
    if (came < threads) return came;
    gGathered = threads;
    gUnfinishedStarts.fetch_sub(1);
    return came;
}

}  // namespace kvr
