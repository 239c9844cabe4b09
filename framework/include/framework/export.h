// How a plug-in library exports its entry point, the one symbol the system
// loader finds by name: a DLL export on Windows (the attribute form for GCC,
// the keyword for other compilers), default visibility in an ELF or Mach-O
// library built with hidden visibility.
#pragma once

#if defined(_WIN32) && defined(__GNUC__)
#define KV_MODULE_EXPORT __attribute__((dllexport))
#elif defined(_WIN32)
#define KV_MODULE_EXPORT __declspec(dllexport)
#else
#define KV_MODULE_EXPORT __attribute__((visibility("default")))
#endif
