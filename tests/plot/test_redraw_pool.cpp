// SPDX-License-Identifier: GPL-3.0-or-later
// The redraw draws the same picture whether the model's points are worked out
// on the calling thread alone or on the work pool: a table of settings (the
// heaviest drop-down settings, all overlays, the widest settings, redraws that
// end in a fault part way) drawn on 1, 2 and 8 threads, compared pixel for
// pixel, label for label and message for message.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cstdint>
#include <exception>
#include <string>

#include "plot/rastercanvas.h"
#include "plot/redraw.h"
#include "support/fakes.h"
#include "support/guiapp.h"
#include "support/poolsettings.h"

namespace platograph {
namespace {

using testing::FakeAxisLabels;
using testing::FakeEntryBoxes;

struct PoolCase {
    const char* name;
    std::array<const char*, 7> texts;  // tab order: End I, Step V, # Grid Lines, End V, Ra, B+, Rk
    std::int32_t width, height;
};

const PoolCase kCases[] = {
    {"heaviest", {"500", "1", "20", "2000", "10000", "200", "4990"}, 462, 224},
    {"default", {"80", "2", "8", "300", "10000", "200", "590"}, 462, 224},
    {"widest", {"2000", "100", "50", "5000", "1000", "400", "10"}, 462, 224},
    {"full_hd", {"500", "1", "20", "2000", "10000", "200", "4990"}, 1920, 1080},
    {"bias_overflows", {"1200", "2", "8", "5000", "10000", "200", "1e300"}, 462, 224},
    {"bias_walked", {"1300", "2", "8", "3000", "10000", "200", "-590"}, 462, 224},
    {"grid_voltage_overflows", {"80", "1e308", "8", "300", "10000", "200", "590"}, 462, 224},
    {"positive_grids", {"300", "-3", "10", "400", "1000", "200", "0"}, 462, 224},
    {"zero_end_v", {"80", "2", "8", "0", "10000", "200", "590"}, 462, 224},
    {"tiny_plot", {"80", "2", "8", "300", "10000", "200", "590"}, 3, 2},
};

struct Picture {
    QImage image;
    std::array<std::string, 15> labels;
    std::string error;
};

Picture Draw(const PoolCase& c, bool overlaysOn) {
    testing::EnsureGuiApplication();
    FakeEntryBoxes boxes;
    for (std::size_t i = 0; i < kAllEntries.size(); ++i) boxes.Set(kAllEntries[i], c.texts[i]);
    FakeAxisLabels labels;
    RasterCanvas canvas(c.width, c.height);
    PlotState state;
    const Overlays overlays{overlaysOn, overlaysOn, overlaysOn, overlaysOn, overlaysOn};
    Picture p;
    try {
        platograph::Redraw(state, boxes, labels, canvas, overlays);
    } catch (const std::exception& e) {
        p.error = e.what();
    }
    p.image = canvas.Image().copy();
    for (std::size_t k = 0; k < 10; ++k) p.labels[k] = labels.voltage[k];
    for (std::size_t k = 0; k < 5; ++k) p.labels[10 + k] = labels.current[k];
    return p;
}

class RedrawOnThePool : public ::testing::TestWithParam<PoolCase> {};

TEST_P(RedrawOnThePool, SamePictureOnEveryThreadCount) {
    const PoolCase& c = GetParam();
    for (bool overlays : {true, false}) {
        Picture alone;
        {
            const testing::PoolSettings pool(1, false);
            alone = Draw(c, overlays);
        }
        // The cases named so end in a fault part way, with the overlays on at least.
        if (overlays && std::string(c.name).ends_with("overflows")) {
            EXPECT_EQ(alone.error, "Floating point overflow");
        }
        for (const auto& [threads, everything] : {std::pair{2, false}, std::pair{8, false}, std::pair{8, true}}) {
            const testing::PoolSettings pool(threads, everything);
            const Picture shared = Draw(c, overlays);
            const std::string where = std::to_string(threads) + (everything ? " threads, every job shared" : " threads") +
                                      (overlays ? ", all overlays" : ", no overlay");
            EXPECT_EQ(shared.error, alone.error) << where;
            EXPECT_EQ(shared.labels, alone.labels) << where;
            EXPECT_TRUE(shared.image == alone.image) << where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, RedrawOnThePool, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platograph
