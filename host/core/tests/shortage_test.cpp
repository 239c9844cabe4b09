// Memory or a thread that could not be had, told by the exception's type and
// code, never by its words.
#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/shortage.h"

namespace kvh {
namespace {

template <class E>
Shortage shortageOf(const E& exception) {
    try {
        throw exception;
    } catch (...) {
        return CurrentShortage();
    }
}

std::system_error systemError(int code) { return std::system_error(code, std::generic_category(), "start"); }

TEST(Shortage, IsToldByTheExceptionsTypeAndCode) {
    EXPECT_EQ(shortageOf(std::bad_alloc()), Shortage::Memory);
    EXPECT_EQ(shortageOf(std::bad_array_new_length()), Shortage::Memory);
    EXPECT_EQ(shortageOf(systemError(ENOMEM)), Shortage::Memory);
    // A process or thread limit, with memory to spare.
    EXPECT_EQ(shortageOf(systemError(EAGAIN)), Shortage::Thread);
    // Faults, whatever their words say.
    EXPECT_EQ(shortageOf(systemError(EACCES)), Shortage::None);
    EXPECT_EQ(shortageOf(std::runtime_error("pthread_create: Resource temporarily unavailable")), Shortage::None);
    EXPECT_EQ(shortageOf(std::runtime_error("out of memory")), Shortage::None);
    EXPECT_EQ(shortageOf(42), Shortage::None);
}

}  // namespace
}  // namespace kvh
