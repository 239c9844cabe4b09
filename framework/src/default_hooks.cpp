// Empty hooks for programs that link the framework without being a plug-in
// (tests, benchmarks). An ordinary archive member: the linker takes it only
// when the program defines neither hook itself.
#include "framework/module.h"

void initialize() {}
void cleanup() {}
