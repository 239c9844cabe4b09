/*
 * Checks and reads the files a scene names. InputPath resolves a relative name against the scene's
 * folder, and NotARegularFile checks a path by name before anything is opened. ReadInputFile
 * instead opens first and judges the kind and size of the open descriptor, so what it checks is
 * the file it then reads. ReadUpTo does that reading, growing one buffer toward a hard ceiling,
 * and ReadInputFile turns its three outcomes into messages built around the caller's `what`.
 */
#include "core/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/memory_limit.h"
#include "platform/platform.h"

namespace kvh {

// An absolute `name` comes back unchanged; "clip.png" in folder "scenes" gives "scenes/clip.png",
// joined with the platform's separator.
std::string InputPath(const std::string& folder, const std::string& name) {
    const std::filesystem::path file = name;
    return file.is_relative() ? (std::filesystem::path(folder) / file).string() : name;
}

bool SameExistingFile(const std::string& a, const std::string& b) { return platform::SameExistingFile(a, b); }

std::string NotARegularFileReason(std::filesystem::file_type type) {
    using std::filesystem::file_type;
    if (type == file_type::regular) return "";
    // Kinds not listed here, such as unknown, fall to "of another kind".
    const char* kind = type == file_type::directory                               ? "a folder"
                       : type == file_type::fifo                                  ? "a FIFO or pipe"
                       : type == file_type::character || type == file_type::block ? "a device"
                       : type == file_type::socket                                ? "a socket"
                                                                                  : "of another kind";
    return std::string("not a regular file (") + kind + ")";
}

std::string NotARegularFile(const std::string& path) {
    std::error_code ec;
    const std::filesystem::file_type type = std::filesystem::status(path, ec).type();
    // A failed status call, a missing path and an unknown state all give "", so the later open
    // reports the error itself.
    if (ec || type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::none) return "";
    return NotARegularFileReason(type);
}

ReadUpToResult ReadUpTo(int fd, uint64_t maxBytes, uint64_t expected, std::string& text) {
    // One byte more than the file should hold: its end is seen without
    // growing the buffer, and so is a file that grew.
    const uint64_t most = maxBytes + 1;
    // The first buffer holds the expected size plus one, at least 4096 bytes, never more than
    // `most`: a 10-byte file gets 4096 bytes.
    text.resize(size_t(std::min(most, std::max<uint64_t>(expected + 1, 4096))));
    size_t filled = 0;
    for (;;) {
        if (filled == text.size()) {
            // Only a buffer full at `most` holds a byte beyond maxBytes, so the read stops there
            // as Beyond. With maxBytes 5000 and expected 4000, the buffer is 4001, then min(5001,
            // 8002) = 5001.
            if (filled == most) {
                text.clear();
                return ReadUpToResult::Beyond;
            }
            text.resize(size_t(std::min<uint64_t>(most, uint64_t(filled) * 2)));
        }
        const long long n = platform::ReadSome(fd, text.data() + filled, text.size() - filled);
        // A read interrupted by a signal is retried rather than taken for a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            text.clear();
            return ReadUpToResult::Failed;
        }
        // A read of zero bytes marks the end of the file.
        if (n == 0) break;
        filled += size_t(n);
    }
    // Trims the spare room so `text` holds exactly the bytes read.
    text.resize(filled);
    return ReadUpToResult::Whole;
}

bool ReadInputFile(const std::string& path, const std::string& what, uint64_t maxBytes, std::string& text,
                   std::string& why, bool* missing) {
    // Cleared first, so every false return leaves `text` empty, and `missing` stays false unless
    // the open failed with ENOENT.
    text.clear();
    if (missing) *missing = false;
    // A FIFO without a writer opens at once, and is refused.
    const int fd = platform::OpenForReading(path);
    if (fd < 0) {
        if (missing) *missing = errno == ENOENT;
        why = "cannot open " + what + " (" + std::strerror(errno) + ")";
        return false;
    }
    // Closes the descriptor on every return below, successful or not.
    struct Closer {
        int fd;
        ~Closer() { platform::CloseFile(fd); }
    } closer{fd};
    platform::FileStatus st;
    if (!platform::StatusOf(fd, st)) {
        why = "cannot read " + what + " (" + std::strerror(errno) + ")";
        return false;
    }
    if (std::string kind = NotARegularFileReason(st.type); !kind.empty()) {
        why = "cannot read " + what + ": " + kind;
        return false;
    }
    const std::string over = "the memory limit of " + DescribeBytes(maxBytes) + " (--max-memory raises it)";
    // Refused before a byte is read when the size at open already passes the limit.
    if (st.size > maxBytes) {
        why = what + " of " + std::to_string(st.size) + " bytes is larger than " + over;
        return false;
    }
    switch (ReadUpTo(fd, maxBytes, st.size, text)) {
        case ReadUpToResult::Whole:
            return true;
        case ReadUpToResult::Beyond:
            why = what + " grew beyond " + over + " while it was read";
            return false;
        case ReadUpToResult::Failed:
            break;
    }
    // Failed reaches this line, and the message takes errno as the failed read left it.
    why = "cannot read " + what + " (" + std::strerror(errno) + ")";
    return false;
}

}  // namespace kvh
