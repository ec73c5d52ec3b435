// SPDX-License-Identifier: GPL-3.0-or-later
// A whole headless redraw: arbitrary texts in the seven boxes, arbitrary
// toggles and plot sizes, drawn into the raster canvas, followed by cursor
// readouts on the resulting scale. A redraw that ends with an error message is
// fine; a crash, a sanitizer report, another exception type or a redraw (or
// readout) slower than half a second is a failure.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "fuzz_common.h"
#include "plot/rastercanvas.h"
#include "plot/readout.h"
#include "plot/redraw.h"
#include "support/fakes.h"
#include "support/guiapp.h"

using namespace platograph;
using platograph::fuzz::Fail;

namespace {

struct Size {
    std::int32_t w, h;
};
// The design size first; then degenerate, small, odd and large plot areas.
constexpr std::array<Size, 8> kSizes = {
    {{462, 224}, {1, 1}, {2, 3}, {50, 25}, {101, 7}, {923, 447}, {1600, 900}, {462, 1}}};

constexpr auto kLimit = std::chrono::milliseconds(500);

// The canvases, like the application, live until the process ends; destroying
// them from the exit handlers would run Qt's teardown after libFuzzer's.
RasterCanvas& CanvasOfSize(std::size_t index) {
    static std::array<RasterCanvas*, kSizes.size()> canvases{};
    if (!canvases[index]) canvases[index] = new RasterCanvas(kSizes[index].w, kSizes[index].h);
    return *canvases[index];
}

template <typename F>
std::chrono::steady_clock::duration TimeOf(F& f, const char* what) {
    const auto start = std::chrono::steady_clock::now();
    try {
        f();
    } catch (const std::exception&) {
        // an error message for the user; the window goes on
    } catch (...) {
        Fail("unknown exception", what);
    }
    return std::chrono::steady_clock::now() - start;
}

// A redraw over the limit is timed once more before it counts: the first one
// at a plot size pays for the canvas and the work pool's start, and a machine
// busy with other work (CI runs the fuzz targets side by side) can stall any
// one call. An input whose redraw is really slow is slow both times.
template <typename F>
void Timed(F f, const char* what, std::string_view input) {
    auto elapsed = TimeOf(f, what);
    if (elapsed > kLimit) elapsed = TimeOf(f, what);
    if (elapsed > kLimit) {
        std::fprintf(stderr, "%s took %.3f s\n", what, std::chrono::duration<double>(elapsed).count());
        Fail(what, input);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    testing::EnsureGuiApplication();
    return 0;
}

// Input: a flag byte (bits 0-4 the five toggles, bits 5-7 the plot size), two
// bytes placing a cursor, then the box texts in tab order, one per line; boxes
// without a line keep their default texts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    const auto flags = in.Take<std::uint8_t>();
    const auto cursorX = in.Take<std::uint8_t>();
    const auto cursorY = in.Take<std::uint8_t>();
    const std::string_view texts = in.Rest();

    testing::FakeEntryBoxes boxes;
    std::size_t pos = 0;
    for (Entry box : kAllEntries) {
        if (pos > texts.size()) break;
        std::size_t end = texts.find('\n', pos);
        if (end == std::string_view::npos) end = texts.size();
        boxes.Set(box, std::string(texts.substr(pos, end - pos)));
        pos = end + 1;
    }

    Overlays overlays;
    overlays.Imax = flags & 1;
    overlays.Vmax = flags & 2;
    overlays.Wp = flags & 4;
    overlays.RkLine = flags & 8;
    overlays.LoadLine = flags & 16;
    const std::size_t sizeIndex = (flags >> 5) % kSizes.size();
    RasterCanvas& canvas = CanvasOfSize(sizeIndex);
    const Size plot = kSizes[sizeIndex];

    PlotState state;
    DiscardingLabels labels;
    Timed([&] { platograph::Redraw(state, boxes, labels, canvas, overlays); }, "redraw too slow", texts);

    // Readouts on whatever scale the redraw left, inside and just outside the plot.
    const std::array<std::array<std::int32_t, 2>, 4> points = {
        {{plot.w / 2, plot.h / 2},
         {plot.w * cursorX / 255, plot.h * cursorY / 255},
         {-1 - cursorX, plot.h + cursorY},
         {0, 0}}};
    for (const auto& p : points)
        Timed([&] { CursorReadout(state, p[0], p[1], plot.h); }, "readout too slow", texts);
    return 0;
}
