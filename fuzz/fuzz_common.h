// Small helpers shared by the fuzz targets: a byte reader, the seven entry
// boxes as plain strings, a label sink that keeps nothing, and a hard failure
// that libFuzzer records as a crash.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "plot/entries.h"
#include "plot/redraw.h"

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

inline std::size_t Index(Entry box) { return static_cast<std::size_t>(box); }

// The seven boxes, starting from the window's default texts.
class FakeBoxes : public EntryBoxes {
public:
    std::array<std::string, 7> texts{"80", "2", "8", "300", "10000", "200", "590"};
    std::array<bool, 7> caretAtEnd{};

    std::string Text(Entry box) const override { return texts[Index(box)]; }
    void SetText(Entry box, const std::string& text) override {
        texts[Index(box)] = text;
        caretAtEnd[Index(box)] = false;
    }
    void CaretToEnd(Entry box) override { caretAtEnd[Index(box)] = true; }
};

class NullLabels : public AxisLabelSink {
public:
    void SetVoltageLabel(int k, const std::string&) override {
        if (k < 1 || k > 10) Fail("voltage label index out of range");
    }
    void SetCurrentLabel(int k, const std::string&) override {
        if (k < 1 || k > 5) Fail("current label index out of range");
    }
};

}  // namespace platograph::fuzz
