// What the stand-in host and its tests ask of the operating system, in one
// place: loading plug-in libraries, search-path lists, file identity, input
// files read as bytes, aligned memory and the heap in use. CMake compiles one
// body: posix.cpp (Linux, macOS) or windows.cpp. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace kvh::platform {

// ---- shared libraries ----

// Loads the library at `path` with every symbol resolved now and none of its
// symbols offered to later loads. Null on failure, with the loader's own
// reason in `why`.
void* OpenLibrary(const std::string& path, std::string& why);
// The address of the exported function `name`, or null.
void* FindSymbol(void* library, const char* name);
// Drops this process's reference to a library that OpenLibrary loaded.
void CloseLibrary(void* library);
// Whether the library file at `path` is loaded in this process; never loads it.
bool LibraryLoaded(const std::string& path);
// The file of the loaded library (or program) that holds `address`, or "".
std::string LibraryContaining(const void* address);
// Whether a loaded library allocates through this program's operator new
// when the program replaces it. Not so on Windows: a DLL carries its own.
bool LibrariesShareOperatorNew();

// This process's id, for names of its own among other runs' files.
unsigned long ProcessId();

// ---- files ----

// The separator of the folders in a search-path variable (KV_PLUGIN_PATH).
char PathListSeparator();
// Whether two paths name one existing file, asked of the files themselves
// (device and inode; volume and file index): links and every spelling of a
// path included.
bool SameExistingFile(const std::string& a, const std::string& b);

// Opens `path` for reading as bytes (no line-end translation), not inherited
// by child processes, and at once even when it is a FIFO without a writer.
// -1 with errno set on failure.
int OpenForReading(const std::string& path);
// Reads at most `size` bytes: the count read, 0 at the end, -1 with errno set.
long long ReadSome(int fd, void* buffer, size_t size);
void CloseFile(int fd);
// The kind and size of an open file; false with errno set on failure.
struct FileStatus {
    std::filesystem::file_type type = std::filesystem::file_type::unknown;
    uint64_t size = 0;
};
bool StatusOf(int fd, FileStatus& status);

// ---- memory ----

// `size` bytes aligned to `alignment` (a power of two), or null; freed by
// FreeAligned and by nothing else.
void* AllocateAligned(size_t alignment, size_t size);
void FreeAligned(void* p);
// The bytes of the C heap in use, for leak checks that compare two moments.
size_t HeapInUse();

}  // namespace kvh::platform
