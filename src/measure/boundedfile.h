// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of a file that a reader takes whole (a tracer file, a tube file):
// a regular file, or standard input, never more than a limit. The file's type
// and size are checked before a byte is read, and reading stops one byte past
// the limit whatever the file grew to meanwhile, so that a device, a pipe, a
// folder or a huge file fails at once with its reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace platograph {

// Why a file could not be read; what() is the reason without the file's name
// ("is a folder, not a file", "cannot be opened (No such file or directory)").
class BoundedFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "-" as a file name: standard input.
inline constexpr const char* kStandardInputName = "-";
// How messages name standard input.
inline constexpr const char* kStandardInputText = "standard input";

// The whole file at path ("-": standard input, read to its end) of at most
// maxBytes bytes; what names the kind of file in the size message ("a tube
// file"). Raises BoundedFileError for a file that cannot be opened or read,
// that is not a regular file (a folder, a device, a pipe, a socket), or that
// holds more than maxBytes.
std::string ReadBoundedFile(const std::string& path, std::size_t maxBytes, const std::string& what);

// "N bytes is more than WHAT holds (at most M bytes)".
std::string TooLargeText(std::uintmax_t bytes, std::size_t maxBytes, const std::string& what);

// The name a message gives the file at path: its name without folders, or
// "standard input" for "-".
std::string FileNameInMessages(const std::string& path);

}  // namespace platograph
