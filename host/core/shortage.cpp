#include "shortage.h"

#include <new>
#include <system_error>

namespace kvh {

Shortage CurrentShortage() {
    // Rethrown in place: std::rethrow_exception would allocate, and memory
    // is what may have run out.
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return Shortage::Memory;
    } catch (const std::system_error& e) {
        // EAGAIN is what starting a thread fails with at a process or thread
        // limit, with memory to spare.
        if (e.code() == std::errc::not_enough_memory) return Shortage::Memory;
        if (e.code() == std::errc::resource_unavailable_try_again) return Shortage::Thread;
    } catch (...) {
    }
    return Shortage::None;
}

const char* ShortageWords(Shortage shortage) {
    switch (shortage) {
        case Shortage::Memory:
            return "out of memory";
        case Shortage::Thread:
            return "cannot start a thread (a process or thread limit?)";
        case Shortage::None:
            break;
    }
    return "";
}

}  // namespace kvh
