// The threading library's worker threads, started before any work needs
// them. A thread the library fails to start in the middle of parallel work
// (a tree build in the ray tracer) ends that work half-way, leaving a task
// that reads freed memory, or a wait that never ends; started first, a
// failure comes before any other work.
#pragma once

#include <cstdint>
#include <system_error>

namespace kvr {

// Has the library start its workers until `threads` threads (the caller's
// included, and no more than the arena the caller is in and the process's
// limit allow) have worked at once, or a second has passed. The library keeps
// its workers for the life of the process, so a count reached once is not
// gathered again. Returns how many threads it gathered: 0 when none were
// needed. Throws std::bad_alloc when memory for a thread, or for the
// library's work, cannot be had, and std::system_error (EAGAIN) when a thread
// cannot start on the calling thread for another reason; one that fails on a
// worker ends the process through std::terminate while StartingWorkers()
// holds.
uint32_t StartWorkers(uint32_t threads);

// Whether StartWorkers is under way. An exception that escapes a worker of
// the library then is a thread it could not start.
bool StartingWorkers();

// Why a thread could not start, asked of the system after it failed (the
// threading library's message is words, and the system reports a stack that
// cannot be mapped and a thread limit alike as EAGAIN):
// std::errc::not_enough_memory when a worker's stack cannot be mapped now,
// std::errc::resource_unavailable_try_again otherwise. Allocates nothing.
std::errc WhyAThreadCannotStart();

}  // namespace kvr
