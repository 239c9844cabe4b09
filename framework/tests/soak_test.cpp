// Loads, uses and unloads the test plug-in many times: each unload must give
// back everything its load made (factories, interface records, instances,
// cached services). Sanitizer builds ask the leak checker; other builds
// compare the heap in use before and after, less what the same number of
// loads of a library of the runtime alone leaves: a Windows DLL carries its
// own C++ runtime, whose one-off allocations stay behind at each unload.
#include <gtest/gtest.h>

#include <string>

#include "fake_host.h"
#include "framework/leak_checker.h"
#include "platform/platform.h"

using fake::Query;
using fake::Rel;
using fake::Table;

namespace {

const std::string kPath = std::string(KV_TEST_PLUGIN_DIR) + "/kvtest.kv";
const std::string kBaselinePath = std::string(KV_TEST_PLUGIN_DIR) + "/kvbaseline.kv";

// Loads and unloads the baseline library, calling its entry point.
void LoadBaseline() {
    std::string why;
    void* handle = kvh::platform::OpenLibrary(kBaselinePath, why);
    ASSERT_NE(handle, nullptr) << why;
    auto create = reinterpret_cast<KvModuleCreateFn>(kvh::platform::FindSymbol(handle, KV_MODULE_ENTRY_NAME));
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create(), nullptr);
    kvh::platform::CloseLibrary(handle);
}

// One host session: load, hand the context, make and drop every server, unload.
void LoadUseUnload(fake::Root& root) {
    std::string why;
    void* handle = kvh::platform::OpenLibrary(kPath, why);
    ASSERT_NE(handle, nullptr) << why;
    auto create = reinterpret_cast<KvModuleCreateFn>(kvh::platform::FindSymbol(handle, KV_MODULE_ENTRY_NAME));
    ASSERT_NE(create, nullptr);
    void* mod = create();
    ASSERT_NE(mod, nullptr);
    void* need = Query(mod, kv::guid_NeedContext);
    ASSERT_NE(need, nullptr);
    fake::AddRef(root.ptr());  // the module owns this reference
    Table<vt_IKvNeedContext>(need)->SetContext(need, root.ptr());
    Rel(need);
    for (const char* server : {"passthrough", "kvtest.packet", "kvtest.PFX"}) {
        void* obj = nullptr;
        ASSERT_EQ(Table<vt_IKvModule>(mod)->Generate(mod, server, nullptr, &obj), KV_OK);
        void* tags = Query(obj, kv::guid_TagDescription);
        ASSERT_NE(tags, nullptr);
        Rel(tags);
        Rel(obj);
    }
    Rel(mod);
    kvh::platform::CloseLibrary(handle);
    EXPECT_FALSE(kvh::platform::LibraryLoaded(kPath)) << "the plug-in stayed loaded";
}

// How much the heap grew over `cycles` calls of `cycle`.
template <class Cycle>
size_t HeapGrowth(int cycles, Cycle cycle) {
    const size_t before = kvh::platform::HeapInUse();
    for (int i = 0; i < cycles; ++i) cycle();
    const size_t after = kvh::platform::HeapInUse();
    return after > before ? after - before : 0;
}

}  // namespace

TEST(Soak, LoadAndUnloadLeaveNothingBehind) {
    fake::Root root;
    for (int i = 0; i < 20; ++i) {  // the loader's own first-time allocations
        LoadBaseline();
        LoadUseUnload(root);
    }
    constexpr int kCycles = 200;
    const size_t runtime = HeapGrowth(kCycles, LoadBaseline);
    const size_t plugin = HeapGrowth(kCycles, [&] { LoadUseUnload(root); });
    EXPECT_EQ(root.refs(), 1);  // every root reference handed over came back
    EXPECT_EQ(root.mutexesLive.load(), 0);
#ifdef KV_LEAK_CHECKER
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    (void)runtime, (void)plugin;
#else
    // A leaked factory with its records is hundreds of bytes per cycle.
    EXPECT_LT(plugin > runtime ? plugin - runtime : 0, kCycles * 16u)
        << "heap grew by " << plugin << " bytes, " << runtime << " of them the runtime's";
#endif
}
