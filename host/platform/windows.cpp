// The platform body for Windows. <windows.h> stays in this file: it defines
// macros (CreateMutex among them) that would rename members of the ABI.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <malloc.h>
#include <sys/stat.h>

#include <climits>

#include "platform/platform.h"

namespace kvh::platform {
namespace {

std::wstring Wide(const std::string& utf8) {
    // The first call, with no buffer, returns the count of wide characters needed, and the second
    // call fills the string. The explicit length means no terminator is counted, and an empty
    // input gives an empty result.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
    return wide;
}

std::string Narrow(const std::wstring& wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

// The system's text for an error code, as the loader's message.
std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its pointer
    // through the address passed, hence the cast of &text. That buffer is the one LocalFree
    // releases. n counts characters without the terminator and is 0 on failure.
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message(text ? text : "", n);
    LocalFree(text);
    // System messages end in a line break, which is trimmed. The result then reads as the text
    // followed by " (error N)".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return (message.empty() ? "unknown" : message) + " (error " + std::to_string(code) + ")";
}

}  // namespace

void* OpenLibrary(const std::string& path, std::string& why) {
    // No dialog box for a file that is no library or misses a dependency.
    DWORD previousMode = 0;
    // The error mode is per thread and is restored right after the load, so other threads keep
    // their own.
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    HMODULE library = LoadLibraryW(Wide(path).c_str());
    // GetLastError is read before SetThreadErrorMode runs again, since that call could replace the
    // last error.
    const DWORD error = GetLastError();
    SetThreadErrorMode(previousMode, nullptr);
    // The system's message does not name the file, so the path is prefixed. The POSIX loader's
    // text already includes it.
    if (!library) why = path + ": " + SystemMessage(error);
    return reinterpret_cast<void*>(library);
}

void* FindSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

bool LibraryLoaded(const std::string& path) {
    HMODULE library = nullptr;
    // With UNCHANGED_REFCOUNT no reference is taken, so nothing needs releasing. The name is only
    // matched against modules already loaded.
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, Wide(path).c_str(), &library) != 0;
}

std::string LibraryContaining(const void* address) {
    HMODULE library = nullptr;
    // FROM_ADDRESS makes the second argument an address inside the module rather than a name. The
    // cast only meets the parameter's type.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<const wchar_t*>(address), &library))
        return "";
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        // A name that does not fit is truncated and n equals the buffer size, so only n below the
        // size means the whole name was read. The buffer then doubles, for example from MAX_PATH
        // to twice that, and the call is tried again.
        const DWORD n = GetModuleFileNameW(library, name.data(), DWORD(name.size()));
        if (n == 0) return "";
        if (n < name.size()) {
            name.resize(n);
            break;
        }
        name.resize(name.size() * 2);
    }
    return Narrow(name);
}

bool LibrariesShareOperatorNew() { return false; }

unsigned long ProcessId() { return GetCurrentProcessId(); }

char PathListSeparator() { return ';'; }

bool SameExistingFile(const std::string& a, const std::string& b) {
    // Opening with no access rights asks only for identity. FILE_FLAG_BACKUP_SEMANTICS is what
    // lets a folder be opened, and the share flags keep files held open elsewhere from blocking
    // this.
    auto identify = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        // No access asked: the file's identity only, also of a folder.
        HANDLE h = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        const bool known = GetFileInformationByHandle(h, &info) != 0;
        CloseHandle(h);
        return known;
    };
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    // A file is named by its volume serial number together with its 64-bit index, stored as two
    // halves.
    return identify(a, ia) && identify(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

// _O_BINARY stops CR LF translation and the ending of input at byte 0x1A. _O_NOINHERIT keeps the
// descriptor from child processes.
int OpenForReading(const std::string& path) { return _wopen(Wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT); }

long long ReadSome(int fd, void* buffer, size_t size) {
    // _read takes an unsigned count and returns an int, so a request is capped at INT_MAX bytes. A
    // caller wanting more gets a short count and reads again.
    return _read(fd, buffer, unsigned(size < INT_MAX ? size : INT_MAX));
}

void CloseFile(int fd) { _close(fd); }

bool StatusOf(int fd, FileStatus& status) {
    struct _stat64 st {};
    if (_fstat64(fd, &st) != 0) return false;
    using std::filesystem::file_type;
    // The CRT's stat reports no socket or block device kinds, so only these four are told apart.
    const auto kind = st.st_mode & _S_IFMT;
    status.type = kind == _S_IFREG   ? file_type::regular
                  : kind == _S_IFDIR ? file_type::directory
                  : kind == _S_IFIFO ? file_type::fifo
                  : kind == _S_IFCHR ? file_type::character
                                     : file_type::unknown;
    status.size = uint64_t(st.st_size);
    return true;
}

// _aligned_malloc takes the size first, in the reverse order of aligned_alloc, and needs no
// rounding.
void* AllocateAligned(size_t alignment, size_t size) { return _aligned_malloc(size, alignment); }

void FreeAligned(void* p) { _aligned_free(p); }

size_t HeapInUse() {
    size_t used = 0;
    _HEAPINFO entry{};
    // With the entry zeroed, _heapwalk starts from the first block of the CRT heap. It stops at
    // the end or on any heap error, and only blocks marked in use are summed.
    while (_heapwalk(&entry) == _HEAPOK)
        if (entry._useflag == _USEDENTRY) used += entry._size;
    return used;
}

}  // namespace kvh::platform
