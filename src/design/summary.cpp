#include "design/summary.h"

#include <charconv>
#include <cmath>

namespace platograph {

std::vector<SummaryLine> StageSummaryLines(const StageDesign& d) {
    const Harmonics& h = d.Distortion;
    return {
        {"Iq", d.Q.Iq * 1000.0, "mA"},
        {"Vp", d.Q.Vp, "V"},
        {"Vk", d.Q.Vk, "V"},
        {"Vpk", d.Q.Vpk, "V"},
        {"Vgk", d.Q.Vgk, "V"},
        {"Pa", d.Q.Pa, "W"},
        {"mu", d.Small.Mu, "-"},
        {"gm", d.Small.Gm * 1000.0, "mA/V"},
        {"rp", d.Small.Rp, "ohm"},
        {"gain", d.Small.Gain, "-"},
        {"gain_db", d.Small.GainDb, "dB"},
        {"zout", d.Small.Zout, "ohm"},
        {"headroom", d.Room.Peak, "Vpk"},
        {"swing", d.Room.Swing, "Vpk"},
        {"hd2", h.Hd[0] * 100.0, "%"},
        {"hd3", h.Hd[1] * 100.0, "%"},
        {"hd4", h.Hd[2] * 100.0, "%"},
        {"hd5", h.Hd[3] * 100.0, "%"},
        {"thd", h.Thd * 100.0, "%"},
    };
}

std::string FormatSignificant(double v, int digits) {
    if (!std::isfinite(v)) throw StageError("A figure of the stage is not a finite number");
    if (v == 0.0) v = 0.0;  // no "-0"
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
    return std::string(buf, r.ptr);
}

std::string FormatStageSummary(const StageDesign& design) {
    std::string out;
    for (const SummaryLine& line : StageSummaryLines(design)) {
        out += line.Name;
        out += ' ';
        out += FormatSignificant(line.Value);
        out += ' ';
        out += line.Unit;
        out += '\n';
    }
    return out;
}

}  // namespace platograph
