// What an exception says could not be had: memory, or a thread. Told by the
// exception's type and error code, never by the words of its message.
#pragma once

namespace kvh {

enum class Shortage {
    None,    // not a shortage: a fault, to be reported as one
    Memory,  // std::bad_alloc, or a std::system_error for ENOMEM
    Thread,  // a std::system_error for EAGAIN: a thread that could not start
};

// Of the exception being handled: call only in a catch block, or in a
// terminate handler for one that nothing caught. Allocates nothing.
Shortage CurrentShortage();

// What to tell: "out of memory", "cannot start a thread (a process or thread
// limit?)"; empty for Shortage::None.
const char* ShortageWords(Shortage shortage);

}  // namespace kvh
