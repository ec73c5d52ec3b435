// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers shared by the fuzz targets: a byte reader and a hard failure
// that libFuzzer records as a crash. The fake entry boxes and label sink come
// from tests/support.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>


namespace platograph::fuzz {

[[noreturn]] inline void Fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "FUZZ FAILURE: %s [%.*s]\n", what, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

// Consumes the input front to back; past the end it yields zeros.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t Left() const { return size_ - pos_; }

    template <typename T>
    T Take() {
        T value{};
        unsigned char bytes[sizeof(T)] = {};
        const std::size_t n = Left() < sizeof(T) ? Left() : sizeof(T);
        if (n > 0) std::memcpy(bytes, data_ + pos_, n);
        pos_ += n;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

    // The rest of the input as text.
    std::string_view Rest() {
        std::string_view rest(reinterpret_cast<const char*>(data_ + pos_), Left());
        pos_ = size_;
        return rest;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace platograph::fuzz
