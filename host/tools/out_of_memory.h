// Memory, or a thread, that runs out in kvrender, wherever it runs out: a
// message naming what was being done, and exit code 1, never an abort.
#pragma once

#include <string>

namespace kvt {

// What kvrender is doing ("loading the scene", "rendering the 320 x 240
// frame", "encoding the 320 x 240 frame"), for the message.
void SetActivity(const std::string& activity);
const char* Activity();

// An exception that leaves a thread kvrender did not start (a worker of the
// threading library that could not start the next one) ends the process:
// when it tells of memory or a thread that could not be had, or comes while
// the library's workers are started, with "kvrender: out of memory while
// <activity>" (or "cannot start a thread (a process or thread limit?) while
// <activity>"), the temporary output files removed and exit code 1.
// Anything else still aborts, as a fault should.
void EndUncaughtShortageWithAMessage();

// Flushes the standard streams and ends the process with `code` at once,
// without static destructors (threads may still use what they would tear down).
[[noreturn]] void EndAtOnce(int code);

}  // namespace kvt
