// The platform body for Linux and macOS.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/platform.h"

#if defined(__APPLE__)
#include <malloc/malloc.h>
#else
#include <malloc.h>
#endif

namespace kvh::platform {

void* OpenLibrary(const std::string& path, std::string& why) {
    // RTLD_NOW resolves every symbol at load time, so a library with a missing dependency fails
    // here with a reason rather than later at a call. RTLD_LOCAL keeps its symbols out of the
    // lookup of libraries loaded after it.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror can return null when no error is pending, which is why "unknown" is the
        // fallback.
        const char* error = dlerror();
        why = error ? error : "unknown";
    }
    return library;
}

void* FindSymbol(void* library, const char* name) { return dlsym(library, name); }

void CloseLibrary(void* library) { dlclose(library); }

bool LibraryLoaded(const std::string& path) {
    // RTLD_NOLOAD returns a handle only for a library already in the process. That handle still
    // adds a reference, so it is closed at once to leave the count as it was.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library) dlclose(library);
    return library != nullptr;
}

std::string LibraryContaining(const void* address) {
    Dl_info info{};
    // dladdr returns 0 when no loaded object holds the address, and dli_fname may be null even on
    // success. Either case gives "".
    return dladdr(address, &info) != 0 && info.dli_fname ? info.dli_fname : "";
}

bool LibrariesShareOperatorNew() { return true; }

unsigned long ProcessId() { return static_cast<unsigned long>(::getpid()); }

char PathListSeparator() { return ':'; }

bool SameExistingFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// O_NONBLOCK lets open return at once on a FIFO with no writer. The flag stays on the descriptor,
// so ReadSome on an empty pipe returns -1 with EAGAIN instead of waiting.
int OpenForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

long long ReadSome(int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); }

void CloseFile(int fd) { ::close(fd); }

bool StatusOf(int fd, FileStatus& status) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    using std::filesystem::file_type;
    // fstat describes the open file itself and never a symbolic link. Any mode not listed maps to
    // unknown.
    status.type = S_ISREG(st.st_mode)    ? file_type::regular
                  : S_ISDIR(st.st_mode)  ? file_type::directory
                  : S_ISFIFO(st.st_mode) ? file_type::fifo
                  : S_ISCHR(st.st_mode)  ? file_type::character
                  : S_ISBLK(st.st_mode)  ? file_type::block
                  : S_ISSOCK(st.st_mode) ? file_type::socket
                                         : file_type::unknown;
    status.size = uint64_t(st.st_size);
    return true;
}

void* AllocateAligned(size_t alignment, size_t size) {
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up.
    // For example, alignment 64 and size 100 give (163 / 64) * 64 = 128.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void FreeAligned(void* p) { std::free(p); }

size_t HeapInUse() {
#if defined(__APPLE__)
    malloc_statistics_t stats{};
    // A null zone asks for the totals over every malloc zone.
    malloc_zone_statistics(nullptr, &stats);
    return stats.size_in_use;
#else
    // uordblks counts the bytes in chunks currently allocated.
    return mallinfo2().uordblks;
#endif
}

}  // namespace kvh::platform
