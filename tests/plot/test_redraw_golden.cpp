// SPDX-License-Identifier: GPL-3.0-or-later
// Golden images: the exact pixels, axis labels and error of whole redraws, and
// the exact readout texts after them, stored as fingerprints taken from the
// plain implementation. Any change to the drawing or the model that is meant
// to be faster must leave every one of them unchanged.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "plot/rastercanvas.h"
#include "plot/readout.h"
#include "plot/redraw.h"
#include "support/fakes.h"
#include "support/guiapp.h"

namespace platograph {
namespace {

using testing::EnsureGuiApplication;
using testing::FakeAxisLabels;
using testing::FakeEntryBoxes;

// FNV-1a, 64 bits.
class Fingerprint {
public:
    void Add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash_ ^= bytes[i];
            hash_ *= 0x100000001b3ull;
        }
    }
    void Add(const std::string& text) { Add(text.data(), text.size() + 1); }
    std::uint64_t Value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

struct GoldenCase {
    const char* name;
    std::array<const char*, 7> texts;  // tab order: End I, Step V, # Grid Lines, End V, Ra, B+, Rk
    bool overlays;                     // all five on, or all off
    std::int32_t width, height;
    const char* error;                 // message the redraw ends with, "" for none
    std::uint64_t fingerprint;         // of the pixels and the sixteen axis labels
};

const GoldenCase kCases[] = {
    {"heaviest", {"500", "1", "20", "2000", "10000", "200", "4990"}, true, 462, 224, "",
     0xaf28b6da937d6ef3ull},
    {"default_all", {"80", "2", "8", "300", "10000", "200", "590"}, true, 462, 224, "",
     0xdf63446d60f31c50ull},
    {"default_large", {"80", "2", "8", "300", "10000", "200", "590"}, false, 923, 447, "",
     0x658324ae995c327eull},
    {"positive_grid", {"80", "-2", "8", "300", "1000", "200", "590"}, true, 462, 224, "",
     0x2024dcf3249b673cull},
    {"negative_rk", {"100", "5", "12", "1000", "5000", "400", "-590"}, true, 462, 224, "",
     0x104c61b9af7af6c7ull},
    {"negative_end_v", {"80", "2", "8", "-300", "10000", "200", "590"}, true, 462, 224, "",
     0xb3918db154d2bf63ull},
    {"negative_end_i", {"-80", "2", "8", "300", "10000", "200", "590"}, true, 462, 224, "Floating point division by zero",
     0x6aac8318bb1f9c70ull},
    {"hyperbola_far_left", {"-1", "2", "8", "50", "10000", "200", "590"}, true, 462, 224,
     "Floating point division by zero", 0x48ee9fa3b4ae5d76ull},
    {"tiny_plot", {"80", "2", "8", "300", "10000", "200", "590"}, true, 3, 2, "",
     0x699ebeac6bd5202aull},
};

struct Drawn {
    std::string error;
    std::uint64_t fingerprint = 0;
};

Drawn Draw(const GoldenCase& c, PlotState& state) {
    EnsureGuiApplication();
    FakeEntryBoxes boxes;
    for (std::size_t i = 0; i < kAllEntries.size(); ++i) boxes.Set(kAllEntries[i], c.texts[i]);
    FakeAxisLabels labels;
    RasterCanvas canvas(c.width, c.height);
    const Overlays overlays{c.overlays, c.overlays, c.overlays, c.overlays, c.overlays};
    Drawn drawn;
    try {
        platograph::Redraw(state, boxes, labels, canvas, overlays);
    } catch (const std::exception& e) {
        drawn.error = e.what();
    }
    Fingerprint f;
    const QImage& image = canvas.Image();
    for (int y = 0; y < image.height(); ++y)
        f.Add(image.constScanLine(y), static_cast<std::size_t>(image.width()) * 4);
    for (const auto& t : labels.voltage) f.Add(t);
    for (const auto& t : labels.current) f.Add(t);
    drawn.fingerprint = f.Value();
    return drawn;
}

class RedrawGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(RedrawGolden, PixelsLabelsAndErrorUnchanged) {
    const GoldenCase& c = GetParam();
    PlotState state;
    const Drawn drawn = Draw(c, state);
    EXPECT_EQ(drawn.error, c.error);
    EXPECT_EQ(drawn.fingerprint, c.fingerprint) << std::hex << "0x" << drawn.fingerprint << "ull";
}

INSTANTIATE_TEST_SUITE_P(Settings, RedrawGolden, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Readouts one after another over the heaviest plot: each search starts from
// the plate resistance the one before found.
TEST(ReadoutGolden, TextsUnchanged) {
    PlotState state;
    Draw(kCases[0], state);
    const std::array<std::array<std::int32_t, 2>, 8> points = {
        {{231, 140}, {0, 223}, {308, 84}, {461, 0}, {10, 200}, {100, 100}, {-5, 230}, {400, 12}}};
    const std::vector<std::string> expected = {
        "| Vp=  1 kv    Vg= -63.2 v    Ip= 188. ma    P= 188. w    mu=  12.4    gm= 55.7 ma/v    rp= 223. ohm",
        "| Vp=  0.00 v    Vg=  101. v    Ip= 2.23 ma    P= 0 w    mu=  0    gm= 0 ma/v    rp= 223. ohm",
        "| Vp=  1.33 kv    Vg= -88.8 v    Ip= 313. ma    P= 417. w    mu=  12.1    gm= 107 ma/v    rp= 113. ohm",
        "| Vp=  2 kv    Vg= -143. v    Ip= 500. ma    P= 998. w    mu=  12.0    gm= 244 ma/v    rp= 49.1 ohm",
        "| Vp=  43.0 v    Vg=  0.87 v    Ip= 53.6 ma    P= 2.32 w    mu=  18.7    gm= 21.3 ma/v    rp= 880. ohm",
        "| Vp=  433. v    Vg= -16.7 v    Ip= 277. ma    P= 120. w    mu=  13.2    gm= 39.3 ma/v    rp= 337. ohm",
        "| Vp= -22.0 v    Vg= -110. v    Ip= -13.4 ma    P= 290 mw    mu=  11.4    gm= 0 ma/v    rp= 337. ohm",
        "| Vp=  1.73 kv    Vg= -121. v    Ip= 473. ma    P= 819. w    mu=  12.0    gm= 199 ma/v    rp= 60.1 ohm",
    };
    std::vector<std::string> texts;
    for (const auto& p : points) texts.push_back(CursorReadout(state, p[0], p[1], 224));
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], expected[i]) << "point " << i << ": \"" << texts[i] << "\"";
}

}  // namespace
}  // namespace platograph
