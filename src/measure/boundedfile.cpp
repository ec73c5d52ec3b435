// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/boundedfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platograph {

namespace {

// Reads a regular file or standard input into one string under a byte limit and words the
// failures. A path is opened first and then judged by fstat on the open descriptor, so type and
// size belong to the very file that is read. Both sources end in the same read loop, which
// enforces the limit by itself.
[[noreturn]] void Raise(const std::string& what) { throw BoundedFileError(what); }

// An errno of 0 becomes EIO, so that a failure is not explained as a success.
std::string Reason(int error) { return std::strerror(error != 0 ? error : EIO); }

// Closes the descriptor it owns.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    // A copy would close the same number twice, the second time perhaps a descriptor opened since.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }

private:
    int fd_;
};

// What a file of this type is, for a file that is not a regular one.
const char* NotAFile(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
    if (S_ISFIFO(mode)) return "is a pipe, not a file";
    if (S_ISSOCK(mode)) return "is a socket, not a file";
    return "is not a regular file";
}

// Up to maxBytes + 1 bytes of fd, to its end.
std::string ReadUpTo(int fd, std::size_t maxBytes, std::size_t expected, const std::string& what) {
    std::string text;
    text.reserve(std::min(expected, maxBytes) + 1);
    char buffer[65536];
    while (text.size() <= maxBytes) {
        // With maxBytes 10 and 8 bytes held, want is 3: an 11th byte ends the loop and proves the
        // excess, while a file of exactly 10 goes round again and returns at got == 0.
        const std::size_t want = std::min(sizeof buffer, maxBytes + 1 - text.size());
        const ssize_t got = ::read(fd, buffer, want);
        if (got < 0) {
            // A signal came before any byte was transferred, so trying again loses nothing.
            if (errno == EINTR) continue;
            Raise("cannot be read (" + Reason(errno) + ")");
        }
        if (got == 0) return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    Raise("holds more bytes than " + what + " may (at most " + std::to_string(maxBytes) + " bytes)");
}

}  // namespace

std::string TooLargeText(std::uintmax_t bytes, std::size_t maxBytes, const std::string& what) {
    return std::to_string(bytes) + " bytes is more than " + what + " holds (at most " + std::to_string(maxBytes) +
           " bytes)";
}

std::string FileNameInMessages(const std::string& path) {
    if (path == kStandardInputName) return kStandardInputText;
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ReadBoundedFile(const std::string& path, std::size_t maxBytes, const std::string& what) {
    // No type or size check here, so piped input is accepted; expected is 0 because the length is
    // unknown.
    if (path == kStandardInputName) return ReadUpTo(STDIN_FILENO, maxBytes, 0, what);
    // Non-blocking: a pipe without a writer must not hold the open.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.Get() < 0) Raise("cannot be opened (" + Reason(errno) + ")");
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) Raise("cannot be opened (" + Reason(errno) + ")");
    // Comes before the size check because st_size gives a content length for regular files, not
    // for devices or pipes.
    if (!S_ISREG(info.st_mode)) Raise(NotAFile(info.st_mode));
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    if (size > maxBytes) Raise(TooLargeText(size, maxBytes, what));
    return ReadUpTo(fd.Get(), maxBytes, static_cast<std::size_t>(size), what);
}

}  // namespace platograph
