#include "out_of_memory.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <system_error>

#include "core/shortage.h"
#include "output_file.h"
#include "worker_start.h"

namespace kvt {

namespace {

// Two buffers: the one not shown is written, then shown. A terminate handler
// on another thread reads whole text, without a lock or an allocation.
constexpr size_t kActivityLength = 200;
char gActivity[2][kActivityLength] = {{"starting"}, {}};
std::atomic<int> gShown{0};
std::terminate_handler gPrevious = nullptr;

// What the exception being handled says ran short; a worker of the threading
// library that fails while the workers are started is a thread that could
// not start, and the system tells why.
kvh::Shortage uncaughtShortage() {
    const kvh::Shortage shortage = kvh::CurrentShortage();
    if (shortage != kvh::Shortage::None || !kvr::StartingWorkers()) return shortage;
    return kvr::WhyAThreadCannotStart() == std::errc::not_enough_memory ? kvh::Shortage::Memory
                                                                         : kvh::Shortage::Thread;
}

void endOnShortage() {
    // Without an exception there is nothing to tell (std::current_exception()
    // only takes a reference: it allocates nothing).
    const kvh::Shortage shortage = std::current_exception() ? uncaughtShortage() : kvh::Shortage::None;
    if (shortage != kvh::Shortage::None) {
        // Several workers may fail at once: the first says it and ends the
        // process, the others wait for that.
        static std::atomic<bool> ending{false};
        if (ending.exchange(true))
            for (;;) ::pause();
        kvr::removeTemporaryFiles();
        char line[kActivityLength + 96];
        const int n = std::snprintf(line, sizeof line, "kvrender: %s while %s\n", kvh::ShortageWords(shortage),
                                    Activity());
        if (n > 0) (void)!::write(STDERR_FILENO, line, std::min(size_t(n), sizeof line - 1));
        ::_exit(1);
    }
    if (gPrevious) gPrevious();
    std::abort();
}

}  // namespace

void SetActivity(const std::string& activity) {
    const int next = 1 - gShown.load();
    std::snprintf(gActivity[next], kActivityLength, "%s", activity.c_str());
    gShown.store(next);
}

const char* Activity() { return gActivity[gShown.load()]; }

void EndUncaughtShortageWithAMessage() { gPrevious = std::set_terminate(endOnShortage); }

void EndAtOnce(int code) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace kvt
