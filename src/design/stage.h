// The common-cathode gain stage of the 6H30, solved from the program's own
// model: the operating point, the small-signal figures there, the AC load
// line, the large-signal response to a sine (headroom, output swing and
// harmonic distortion) and the distortion against drive. Volts, amperes and
// ohms throughout unless a field says otherwise. Coupling and bypass
// capacitors are ideal: open at DC, short at the signal frequency. The grid
// draws no current; the grid reaching the cathode's voltage is the clipping limit.
#pragma once

#include <array>
#include <limits>
#include <stdexcept>
#include <vector>

#include "model/tubemath.h"

namespace platograph {

// A stage that cannot be solved (no operating point, a drive that is no
// positive number, a model fault on the way); what() is the message for the user.
class StageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr double kNoLoad = std::numeric_limits<double>::infinity();

struct StageCircuit {
    double Bplus = 200;    // supply, V
    double Ra = 10000;     // plate resistor, ohm
    double Rk = 590;       // cathode resistor, ohm
    double RL = kNoLoad;   // load after the coupling capacitor, ohm; kNoLoad for none
    bool Bypassed = true;  // Rk shorted for the signal by its capacitor
};

struct TubeLimits {
    double Vmax = 250;    // plate to cathode, V
    double Imax = 0.050;  // plate current, A
    double Wp = 4;        // plate dissipation, W
};

struct OperatingPoint {
    double Iq = 0;   // plate current, A
    double Vp = 0;   // plate to ground, V
    double Vk = 0;   // cathode to ground, V
    double Vpk = 0;  // plate to cathode, V
    double Vgk = 0;  // grid to cathode, V
    double Pa = 0;   // plate dissipation, W
    bool OverVmax = false, OverImax = false, OverWp = false;  // limits the point breaks
};

struct SmallSignal {
    double Gm = 0;      // transconductance dIp/dEg, A/V
    double Rp = 0;      // plate resistance 1/(dIp/dEp), ohm
    double Mu = 0;      // amplification factor gm·rp
    double Rac = 0;     // AC plate load Ra ∥ RL, ohm
    double Rku = 0;     // unbypassed cathode resistance (Rk, or 0 when bypassed), ohm
    double Gain = 0;    // output over input, -mu·Rac/(Rac + rp + (mu + 1)·Rku)
    double GainDb = 0;  // 20·log10|Gain|, dB
    double Zout = 0;    // output impedance Ra ∥ (rp + (mu + 1)·Rku), ohm
};

// A point in the frame of the plate curves.
struct StagePoint {
    double Vpk = 0;  // plate to cathode, V
    double Ip = 0;   // plate current, A
};

// The AC load line through Q, slope -1/(Rac + Rku), and its ends on the axes.
struct AcLoadLine {
    double Slope = 0;        // A/V
    StagePoint ZeroCurrent;  // where it meets Ip = 0
    StagePoint ZeroVoltage;  // where it meets Vpk = 0
};

struct Headroom {
    double Peak = 0;           // the largest input peak before clipping, V
    double Swing = 0;          // half the output's peak-to-peak at that drive, V
    bool GridLimited = false;  // the grid reaches 0 V first (else the current reaches 0)
};

// The output's harmonics for one sine drive.
struct Harmonics {
    double Drive = 0;                 // input peak, V
    double OutputPeak = 0;            // the output's fundamental, peak, V
    std::array<double, 4> Hd{};       // HD2..HD5 as fractions of the fundamental
    double Thd = 0;                   // sqrt(HD2² + ... + HD5²), fraction
};

// The classic five-point estimate from the output at 0, ±half and ±full drive.
struct FivePointEstimate {
    double Hd2 = 0, Hd3 = 0, Hd4 = 0;  // fractions of the fundamental
    bool Defined = false;              // false when the five points carry no fundamental
};

struct StageDesign {
    StageCircuit Circuit;
    double Drive = 0;  // input peak, V
    OperatingPoint Q;
    SmallSignal Small;
    AcLoadLine AcLine;
    Headroom Room;
    Harmonics Distortion;  // at Drive, 1024 samples of one period
    FivePointEstimate FivePoint;
    StagePoint SwingLow, SwingHigh;  // the instantaneous point at -Drive and at +Drive
    bool BeyondHeadroom = false;     // Drive > Room.Peak: the figures include clipping
};

// The operating point: Iq = PlateCurrent(-Iq·Rk, B+ - Iq·(Ra + Rk)) on
// [0, B+/(Ra + Rk)], to full double precision. Raises StageError.
OperatingPoint SolveOperatingPoint(const StageCircuit& circuit, const TubeModel& model = {},
                                   const TubeLimits& limits = {});

// Gm, rp and mu are the model's exact derivatives at Q (at Vgk = 0, the grid side).
SmallSignal SmallSignalAt(const StageCircuit& circuit, const OperatingPoint& q, const TubeModel& model = {});

// The large-signal solution: for an input v the plate current ip with
// ip = PlateCurrent(Vgk + v - (ip - Iq)·Rku, Vpk - (ip - Iq)·(Rac + Rku)),
// found by Brent's method in a bracket that never loses the root.
class StageSolver {
public:
    StageSolver(const OperatingPoint& q, const SmallSignal& small, const TubeModel& model = {});

    // The plate current at input v, A.
    double Current(double v) const;
    // The plate current at input v near a guess whose error is about `width`, A.
    double CurrentNear(double v, double guess, double width) const;
    // The plate current over one sine period of the given peak: samples[k] at
    // the input peak·sin(2πk/samples); samples a multiple of 4, at least 8.
    std::vector<double> SinePeriod(double peak, int samples) const;
    // The output voltage at plate current ip: -(ip - Iq)·Rac, V.
    double Output(double ip) const { return -(ip - iq_) * rac_; }
    // The instantaneous grid-to-cathode and plate-to-cathode voltages, V.
    double GridVoltage(double v, double ip) const { return vgk_ + v - (ip - iq_) * rku_; }
    double PlateVoltage(double ip) const { return vpk_ - (ip - iq_) * rsum_; }
    // dIp/dv at Q from the small-signal figures, A/V.
    double Slope() const { return slope_; }
    // Calls of PlateCurrent so far (for the benchmarks and tests).
    long Evaluations() const { return evaluations_; }

private:
    double Residual(double ip, double v) const;

    TubeModel model_;
    double iq_, vgk_, vpk_, rac_, rku_, rsum_, top_, slope_;
    mutable long evaluations_ = 0;
};

// The harmonics HD2..HD5 of one period of plate current samples (the output
// is -(ip - Iq)·Rac, so its ratios are the current's). Raises StageError when
// the fundamental is 0.
Harmonics HarmonicsOf(const std::vector<double>& currents, double iq, double rac, double drive);

// The headroom of a solved stage: the grid reaching 0 V on the positive
// swing, the current reaching 0 on the negative one, whichever comes first.
Headroom HeadroomOf(const StageSolver& solver, const OperatingPoint& q, const SmallSignal& small,
                    const TubeModel& model = {});

// Everything for one stage and drive (input peak, V). Raises StageError with
// a message for the user on bad input; never returns a NaN.
StageDesign DesignStage(const StageCircuit& circuit, double drive, const TubeModel& model = {},
                        const TubeLimits& limits = {});

// HD2..HD5 against drive, `points` drives spaced evenly on a log axis from
// 10 mV to the headroom (none when the headroom is below 10 mV), each from
// `samples` samples of one period.
inline constexpr double kSweepStart = 0.010;  // V
std::vector<Harmonics> DistortionSweep(const StageDesign& design, const TubeModel& model = {}, int points = 40,
                                       int samples = 256);

// The drive as V rms and dBV (dB relative to 1 V rms).
double DriveRms(double peak);
double DriveDbv(double peak);

}  // namespace platograph
