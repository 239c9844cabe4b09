// Loads a built test plug-in with the system loader. Each Plugin is a fresh
// copy of the file, so that each test sees newly initialised statics even
// when an earlier copy is still loaded. The copy is unloaded and deleted
// with the Plugin (a loaded library cannot be deleted everywhere).
#pragma once

#include <atomic>
#include <filesystem>
#include <string>

#include "kv/kv_abi.h"
#include "platform/platform.h"

namespace fake {

struct Plugin {
    std::string path;
    void* handle = nullptr;
    KvModuleCreateFn create = nullptr;

    explicit Plugin(const char* name) {
        static std::atomic<int> serial{0};
        const std::filesystem::path src = std::filesystem::path(KV_TEST_PLUGIN_DIR) / (std::string(name) + ".kv");
        const std::string copy = std::string(name) + "-" + std::to_string(kvh::platform::ProcessId()) + "-" +
                                 std::to_string(serial++) + ".kv";
        path = (std::filesystem::temp_directory_path() / copy).string();
        std::filesystem::copy_file(src, path, std::filesystem::copy_options::overwrite_existing);
        std::string why;
        handle = kvh::platform::OpenLibrary(path, why);
        if (handle)
            create = reinterpret_cast<KvModuleCreateFn>(kvh::platform::FindSymbol(handle, KV_MODULE_ENTRY_NAME));
    }
    ~Plugin() { Unload(); }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;
    // Unloads the library (its static destructors run now) and deletes the copy.
    void Unload() {
        if (handle) kvh::platform::CloseLibrary(handle);
        handle = nullptr;
        create = nullptr;
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

}  // namespace fake
