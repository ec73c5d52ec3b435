// The stage designer against a real circuit simulator. Each stage of the
// table is built as an ngspice netlist around the exported 6H30 subcircuit:
// B+ source, Ra, the tube, Rk with a 0.1 F bypass capacitor or none, a sine
// of the drive's peak at 1 kHz straight on the grid, and for a load a 10 uF
// coupling capacitor into RL (without a load the plate is the output).
// ngspice runs in batch mode with its own HOME (no user .spiceinit):
//   .op and .ac  reltol=1e-14 abstol=1e-20 vntol=1e-16;
//   .tran        one period from the operating point, step and largest step
//                T/1024, reltol=1e-8 abstol=1e-12 vntol=1e-6.
// The transient cannot take the DC settings: the coupling capacitor's C/h
// against 1/RL leaves the matrix so ill-conditioned that Newton never meets a
// tighter tolerance, and ngspice shrinks its step until it stalls or aborts
// (with 100 uF even at reltol=1e-6 for the unbypassed stage at 3 V). At
// 10 uF and reltol=1e-8 every stage of the table runs in about 0.2 s.
// Compared: Iq from .op within 1e-6 relative, the gain's magnitude at the
// 1 kHz .ac point within 0.1 %, and HD2 and HD3 of the output over the
// transient's period within 2 % relative (or 0.5 dB) wherever they exceed
// -80 dB. The simulator's time points are not on the period's grid (its first
// steps are small), so the output is put on the grid by sixth-order Lagrange
// interpolation before the transform. Largest differences seen: Iq 2.2e-16,
// gain 1.2e-8, HD2 3.8e-5 and HD3 1.5e-5 relative.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "design/stage.h"
#include "export/spicemodel.h"

namespace platograph {
namespace {

namespace fs = std::filesystem;

// One plot of an ngspice binary raw file: every vector by its lower-case name.
struct RawPlot {
    std::map<std::string, std::vector<std::complex<double>>> Vectors;

    const std::vector<std::complex<double>>& At(const std::string& name) const {
        const auto it = Vectors.find(name);
        if (it == Vectors.end()) throw std::runtime_error("no vector " + name);
        return it->second;
    }
};

RawPlot ReadRaw(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("no raw file " + path.string());
    std::vector<std::string> names;
    std::size_t points = 0;
    bool complex = false;
    std::string line;
    while (std::getline(in, line) && line.rfind("Binary:", 0) != 0) {
        if (line.rfind("No. Points:", 0) == 0) points = std::stoul(line.substr(11));
        if (line.rfind("Flags:", 0) == 0) complex = line.find("complex") != std::string::npos;
        if (line == "Variables:")
            while (names.size() < 64 && in.peek() == '\t' && std::getline(in, line)) {
                std::istringstream fields(line);
                std::string index, name;
                fields >> index >> name;
                names.push_back(name);
            }
    }
    if (line.rfind("Binary:", 0) != 0 || names.empty()) throw std::runtime_error("no binary data in " + path.string());
    RawPlot plot;
    const std::size_t width = complex ? 2 : 1;
    std::vector<double> row(names.size() * width);
    for (std::size_t p = 0; p < points; ++p) {
        in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size() * sizeof(double)));
        if (!in) throw std::runtime_error("raw file ends early: " + path.string());
        for (std::size_t i = 0; i < names.size(); ++i)
            plot.Vectors[names[i]].push_back(complex ? std::complex<double>(row[2 * i], row[2 * i + 1])
                                                     : std::complex<double>(row[i], 0));
    }
    return plot;
}

std::string Number(double v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

struct SpiceCase {
    StageCircuit Circuit;
    double Drive;  // V peak
};

std::ostream& operator<<(std::ostream& os, const SpiceCase& c) {
    return os << "B+ " << c.Circuit.Bplus << " Ra " << c.Circuit.Ra << " Rk " << c.Circuit.Rk
              << (c.Circuit.Bypassed ? " bypassed" : " unbypassed") << " RL "
              << (c.Circuit.RL == kNoLoad ? std::string("none") : Number(c.Circuit.RL)) << " drive " << c.Drive;
}

constexpr double kFrequency = 1000;  // Hz
constexpr int kSamples = 1024;

// The output sampled at k·T/1024, k = 0..1024, from the simulator's points by
// Lagrange interpolation through the six nearest.
std::vector<double> OnPeriodGrid(const std::vector<std::complex<double>>& time,
                                 const std::vector<std::complex<double>>& value) {
    std::vector<double> t, v;
    for (std::size_t i = 0; i < time.size(); ++i) {
        t.push_back(time[i].real());
        v.push_back(value[i].real());
    }
    std::vector<double> out(kSamples + 1);
    for (int k = 0; k <= kSamples; ++k) {
        const double x = k / kFrequency / kSamples;
        const auto above = std::lower_bound(t.begin(), t.end(), x) - t.begin();
        const long first = std::clamp<long>(above - 3, 0, static_cast<long>(t.size()) - 6);
        double sum = 0;
        for (long i = first; i < first + 6; ++i) {
            double w = 1;
            for (long j = first; j < first + 6; ++j)
                if (j != i) w *= (x - t[j]) / (t[i] - t[j]);
            sum += w * v[i];
        }
        out[k] = sum;
    }
    return out;
}

// HD2 and HD3 of one period of samples (k = 0..1024), as fractions of the
// fundamental. The drift over the period (the sample at T less the one at 0)
// is taken out as a straight line first: the stage's mean plate voltage moves
// with the drive (the rectified second harmonic), and the coupling capacitor
// follows that step with its time constant of about 1 s, a slow ramp at the
// output that the ideal capacitor of the designer does not have.
std::array<double, 2> Harmonics23(const std::vector<double>& x) {
    const double drift = x[kSamples] - x[0];
    std::array<double, 4> amplitude{};
    for (int h = 1; h <= 3; ++h) {
        std::complex<double> sum = 0;
        for (int k = 0; k < kSamples; ++k)
            sum += (x[k] - drift * k / kSamples) * std::polar(1.0, -2 * std::numbers::pi * h * k / kSamples);
        amplitude[h] = std::abs(sum);
    }
    return {amplitude[2] / amplitude[1], amplitude[3] / amplitude[1]};
}

class StageNgspiceTest : public ::testing::TestWithParam<SpiceCase> {
protected:
    void SetUp() override {
        char name[] = "/tmp/platograph-stage-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        std::ofstream(dir_ / "6h30.lib") << SpiceModelText(TubeModel{}, SpiceDialect::Ngspice, "test");
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Simulate(const SpiceCase& sc, const char* output) {
        const StageCircuit& c = sc.Circuit;
        std::ostringstream net;
        net << "common-cathode stage\n.include 6h30.lib\n"
            << "Vb b 0 DC " << Number(c.Bplus) << "\n"
            << "Ra b p " << Number(c.Ra) << "\n"
            << "X1 p g k 6H30\n"
            << "Rk k 0 " << Number(c.Rk) << "\n"
            << (c.Bypassed ? "Ck k 0 0.1\n" : "")
            << "Vin g 0 DC 0 AC 1 SIN(0 " << Number(sc.Drive) << " " << Number(kFrequency) << ")\n";
        if (c.RL != kNoLoad) net << "Cc p o 10u\nRL o 0 " << Number(c.RL) << "\n";
        net << ".options reltol=1e-14 abstol=1e-20 vntol=1e-16\n"
            << ".control\n"
            << "op\nwrite op.raw\n"
            << "ac lin 1 " << Number(kFrequency) << " " << Number(kFrequency) << "\nwrite ac.raw\n"
            << "option reltol=1e-8 abstol=1e-12 vntol=1e-6\n"
            << "tran " << Number(1 / kFrequency / kSamples) << " " << Number(1 / kFrequency) << " 0 "
            << Number(1 / kFrequency / kSamples) << "\nwrite tran.raw " << output << "\nquit\n"
            << ".endc\n.end\n";
        std::ofstream(dir_ / "stage.cir") << net.str();
        const std::string command =
            "cd '" + dir_.string() + "' && HOME='" + dir_.string() + "' timeout 60 ngspice -b stage.cir > log.txt 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream logFile(dir_ / "log.txt");
        log_.assign(std::istreambuf_iterator<char>(logFile), std::istreambuf_iterator<char>());
        if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
            FAIL() << "ngspice is not installed (scripts/deps.sh installs the Debian package ngspice)";
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log_;
        ASSERT_EQ(log_.find("aborted"), std::string::npos) << log_;
    }

    fs::path dir_;
    std::string log_;
};

TEST_P(StageNgspiceTest, AgreesWithTheSimulator) {
    const SpiceCase sc = GetParam();
    const StageDesign d = DesignStage(sc.Circuit, sc.Drive);
    const std::string output = sc.Circuit.RL == kNoLoad ? "v(p)" : "v(o)";
    ASSERT_NO_FATAL_FAILURE(Simulate(sc, output.c_str()));

    const double iq = -ReadRaw(dir_ / "op.raw").At("i(vb)").at(0).real();
    const double iqDiff = std::fabs(iq / d.Q.Iq - 1);
    EXPECT_LE(iqDiff, 1e-6) << "Iq " << iq << " A against " << d.Q.Iq;

    const std::complex<double> gain = ReadRaw(dir_ / "ac.raw").At(output).at(0);  // input 1 V
    const double gainDiff = std::fabs(std::abs(gain) / std::fabs(d.Small.Gain) - 1);
    EXPECT_LE(gainDiff, 1e-3) << "gain " << gain << " against " << d.Small.Gain;
    EXPECT_LT(gain.real(), 0) << "the stage inverts";

    const RawPlot tran = ReadRaw(dir_ / "tran.raw");
    const std::array<double, 2> hd = Harmonics23(OnPeriodGrid(tran.At("time"), tran.At(output)));
    std::ostringstream figures;
    figures << sc << ": Iq " << iqDiff << ", gain " << gainDiff << " relative";
    for (int j = 0; j < 2; ++j) {
        const double expected = d.Distortion.Hd[j];
        figures << ", HD" << j + 2 << " " << 100 * hd[j] << " % against " << 100 * expected << " %";
        if (expected <= 1e-4) continue;  // -80 dB
        const double relative = std::fabs(hd[j] / expected - 1);
        const double db = std::fabs(20 * std::log10(hd[j] / expected));
        figures << " (" << relative << " relative)";
        EXPECT_TRUE(relative <= 0.02 || db <= 0.5) << "HD" << j + 2 << " " << hd[j] << " against " << expected;
    }
    std::cout << figures.str() << "\n";
}

std::vector<SpiceCase> Table() {
    std::vector<SpiceCase> cases;
    for (bool bypassed : {true, false})
        for (double rl : {kNoLoad, 100000.0})
            for (double drive : {0.1, 1.0, 3.0}) cases.push_back({StageCircuit{200, 10000, 590, rl, bypassed}, drive});
    // another operating point: a high-value plate resistor at a higher supply
    cases.push_back({StageCircuit{300, 47000, 1500, 220000, false}, 3.0});
    cases.push_back({StageCircuit{300, 47000, 1500, kNoLoad, true}, 1.0});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Stages, StageNgspiceTest, ::testing::ValuesIn(Table()));

}  // namespace
}  // namespace platograph
