// SPDX-License-Identifier: GPL-3.0-or-later
// The design file's reader on arbitrary bytes: each text either reads into a
// design or raises DesignFileError naming the file; a design that reads
// holds only what the window can take (a known circuit, known inputs, a
// usable tube, finite points) and writes a text that reads back to the same
// text again and that LooksLikeDesign takes for a design.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "design/circuit.h"
#include "designfile/designfile.h"
#include "fuzz_common.h"

using namespace platograph;
using platograph::fuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)LooksLikeDesign(text);
    DesignDocument design;
    try {
        design = ReadDesign(text, "/fuzz/fuzz.p6d");
    } catch (const DesignFileError& e) {
        if (std::string_view(e.what()).rfind("fuzz.p6d: ", 0) != 0) Fail("a message that does not name the file", e.what());
        return 0;
    }
    if (FindCircuit(design.Stage.Circuit) == nullptr) Fail("an unknown circuit read", design.Stage.Circuit);
    for (const auto& [key, value] : design.Stage.Inputs)
        if (FindStageInput(key) == nullptr) Fail("an unknown input read", key);
    if (!TubeProblem(design.Tube).empty()) Fail("an unusable tube read", TubeProblem(design.Tube));
    for (const Sample& sample : design.Samples) {
        if (sample.Points.empty()) Fail("a sample without points read", sample.Name);
        for (const MeasuredPoint& p : sample.Points)
            if (!std::isfinite(p.GridV) || !std::isfinite(p.PlateV) || !std::isfinite(p.PlateMa) || p.Line < 0)
                Fail("a point that is no point read", sample.Name);
    }
    std::string written;
    try {
        written = WriteDesign(design);
    } catch (const DesignFileError& e) {
        Fail("a design read that cannot be written", e.what());
    }
    if (!LooksLikeDesign(written)) Fail("a written design that does not look like one", written);
    try {
        if (WriteDesign(ReadDesign(written, "again.p6d")) != written) Fail("a design that changes on the way back", written);
    } catch (const DesignFileError& e) {
        Fail("a written design the reader refuses", e.what());
    }
    return 0;
}
