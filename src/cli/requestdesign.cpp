// SPDX-License-Identifier: GPL-3.0-or-later
// A design file's settings under the command line's options, and back.
#include "cli/requestdesign.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "design/circuit.h"
#include "plot/designoverlays.h"

namespace platograph {

RenderRequest WithDesign(const RenderRequest& request, const DesignDocument& design) {
    RenderRequest merged = request;
    const auto given = [&](const std::string& option) {
        return std::find(request.given.begin(), request.given.end(), option) != request.given.end();
    };
    for (Entry box : kAllEntries) {
        const auto i = static_cast<std::size_t>(box);
        if (!given(EntryOptionName(box))) merged.texts[i] = design.Entries[i];
    }
    const Overlays fromDesign = OverlaysOf(design.Overlays);
    for (const OverlayRow& overlay : OverlayRows())
        merged.overlays.*overlay.on = request.overlays.*overlay.on || fromDesign.*overlay.on;

    merged.stage = request.stage || design.Stage.Open;
    if (merged.stage && !given("--stage")) merged.given.push_back("--stage");
    if (!given("--topology")) merged.topology = design.Stage.Circuit;
    const Circuit& circuit = *FindCircuit(merged.topology);
    merged.stageInputs.clear();
    for (const auto& [key, text] : design.Stage.Inputs) {
        const CircuitInput* input = FindStageInput(key);
        if (input == nullptr || !CircuitUses(circuit, key)) continue;
        if (key == "choke" && !design.Stage.Choke) continue;  // the resistor Ra
        if (input->Kind == InputKind::Flag && text != "1") continue;
        merged.stageInputs["--" + key] = text;
    }
    for (const auto& [option, text] : request.stageInputs) merged.stageInputs[option] = text;
    // A part the stage has only in some of its forms, kept in the design from
    // a form it no longer has (the bypass capacitor of a stage now
    // unbypassed, the choke's inductance under a plate resistor), is left
    // out; given on the command line it is refused as always.
    const auto keptFromDesign = [&](const char* option) {
        return merged.stageInputs.count(option) > 0 && request.stageInputs.count(option) == 0;
    };
    if (keptFromDesign("--ck") && merged.stageInputs.count("--unbypassed") > 0) merged.stageInputs.erase("--ck");
    if (keptFromDesign("--choke-l") && merged.stageInputs.count("--choke") == 0) merged.stageInputs.erase("--choke-l");

    merged.loaded = design;
    CheckWholeRequest(merged);
    return merged;
}

DesignDocument DesignOfRequest(const RenderRequest& request, const Tube& tube, const std::vector<Sample>& samples) {
    DesignDocument design = request.loaded.value_or(DesignDocument{});
    design.Entries = request.texts;
    design.Overlays = DesignOverlaysOf(request.overlays);
    design.Stage.Open = request.stage;
    design.Stage.Circuit = request.topology;
    for (const auto& [option, text] : request.stageInputs) design.Stage.Inputs[option.substr(2)] = text;
    if (request.stageInputs.count("--choke") > 0) design.Stage.Choke = true;
    design.Tube = tube;
    design.Samples = samples;
    return design;
}

}  // namespace platograph
