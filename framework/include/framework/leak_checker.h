// Whether this build runs AddressSanitizer's leak checker, decided when
// compiling: KV_LEAK_CHECKER is defined then, with the checker's interface.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KV_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_LEAK_CHECKER 1
#endif
#endif

#ifdef KV_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif
