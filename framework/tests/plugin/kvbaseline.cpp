// A library with the C++ runtime that a plug-in links, exception support
// included, and nothing of the framework: what loading and unloading it
// leaves on the heap is the runtime's own (a Windows DLL carries its own
// runtime). The soak test's baseline.
#include <stdexcept>

#include "framework/export.h"

extern "C" KV_MODULE_EXPORT void* _IKvModule_Create(void) { return nullptr; }

// Never called: it links the runtime's exception support, as the framework
// does in every plug-in.
void kvbaselineThrow() { throw std::runtime_error("not called"); }
