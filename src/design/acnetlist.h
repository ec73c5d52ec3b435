// SPDX-License-Identifier: GPL-3.0-or-later
// The small-signal circuit of a stage as a netlist, and its complex nodal
// solution at one frequency. A circuit file gives its own netlist at its
// solved operating point (resistors, capacitors, inductors, triode positions
// between numbered nodes, its input grid and its output); the frequency
// response (src/design/acanalysis.*) adds the source, the grid resistor and
// the load around it. Node 0 is ground, node 1 the supply (B+: AC ground, or
// the ripple source). An ideal capacitor (none) and a 0 ohm resistor join
// their nodes; an ideal inductor (none) is left out (open). The solution is a
// dense LU with partial pivoting of the nodal admittance matrix, some ten
// unknowns. Ohms, farads, henries, siemens, volts, amperes; omega in rad/s.
#pragma once

#include <complex>
#include <optional>
#include <utility>
#include <vector>

namespace platograph {

class CircuitSolution;

// One triode position for the signal: N sections in parallel as one
// transconductance from plate to cathode controlled by grid to cathode, its
// plate conductance, its capacitances, and its noise as a voltage in series
// with its grid pin (ahead of Cgk and Cgp) of density sqrt(4kT·Rn).
struct AcTriode {
    int Plate = 0, Grid = 0, Cathode = 0;  // nodes
    double Gm = 0;                         // A/V, the position's
    double Ga = 0;                         // 1/rp, A/V, the position's
    double Cgk = 0, Cgp = 0, Cpk = 0;      // F, the position's (N times a section's)
    double Rn = 0;                         // the position's noise resistance 2.5/gm, ohm
};

class AcNetlist {
public:
    static constexpr int kGround = 0;
    static constexpr int kSupply = 1;

    int AddNode() { return nodes_++; }
    int Nodes() const { return nodes_; }

    // A resistor with its thermal noise (4kT/R of current); 0 ohm joins the nodes.
    void Resistor(int a, int b, double ohms);
    // none: ideal (joins the nodes); 0 F: left out.
    void Capacitor(int a, int b, std::optional<double> farads);
    // none: ideal (open, left out).
    void Inductor(int a, int b, std::optional<double> henries);
    void Short(int a, int b) { shorts_.emplace_back(a, b); }
    void Triode(const AcTriode& triode) { triodes_.push_back(triode); }

    // Set by the circuit: its input grid, and its output before the output's coupling capacitor.
    int Grid = -1;
    int Output = -1;

    enum class Kind { Conductance, Capacitance, Inverse };  // Inverse: 1/(j·omega·L)
    struct Element {
        int A = 0, B = 0;
        Kind Type = Kind::Conductance;
        double Value = 0;  // S, F or H
    };
    const std::vector<Element>& Elements() const { return elements_; }
    const std::vector<AcTriode>& Triodes() const { return triodes_; }
    const std::vector<std::pair<int, int>>& Shorts() const { return shorts_; }

private:
    int nodes_ = 2;
    std::vector<Element> elements_;
    std::vector<AcTriode> triodes_;
    std::vector<std::pair<int, int>> shorts_;
};

// The position of a solved circuit (0 the input section, 1 the upper) for
// the signal between the given nodes: gm and 1/rp at its Q, the tube's
// capacitances (or the settings' where given) times its sections.
AcTriode AcTriodeOf(const CircuitSolution& solution, int position, int plate, int grid, int cathode);

// A netlist with some nodes held at given voltages (ground, the supply, the
// source's EMF...), the rest unknown: its matrix at one frequency, factored.
class AcSystem {
public:
    using Complex = std::complex<double>;

    // fixed[i] is the node held at the i-th of the values given to Solve.
    // Raises StageError when two held nodes are joined.
    AcSystem(const AcNetlist& netlist, const std::vector<int>& fixed);

    // Stamps and factors the matrix at omega (rad/s). False when it is
    // singular there (a pivot of 0 or not finite).
    bool Factor(double omega);

    // Node voltages for the held values and currents injected into nodes.
    std::vector<Complex> Solve(const std::vector<Complex>& held,
                               const std::vector<std::pair<int, Complex>>& injected = {}) const;
    // The voltage of a node from a solution.
    Complex Voltage(const std::vector<Complex>& solution, int node) const;
    // The current that flows out of a node into its elements at these voltages.
    Complex CurrentOutOf(const std::vector<Complex>& solution, int node) const;
    // The noise power density at a node (held values 0), V²/Hz, from every
    // resistor's and every triode position's thermal noise at kNoiseKelvin.
    double NoiseDensity(int node) const;

private:
    // The class of a node: an unknown's index, or unknowns_ + the held value's index.
    std::vector<int> class_;
    int unknowns_ = 0;
    int held_ = 0;
    const AcNetlist* netlist_;
    double omega_ = 0;
    std::vector<Complex> full_;  // the stamped matrix over all classes (rows and columns), row-major
    std::vector<Complex> lu_;    // the unknowns' block, factored
    std::vector<int> perm_;      // row i of the factored block is row perm_[i] of the block
    int Width() const { return unknowns_ + held_; }
};

inline constexpr double kBoltzmann = 1.380649e-23;  // J/K
inline constexpr double kNoiseKelvin = 300.15;      // K (27 °C)
inline constexpr double kTriodeNoiseFactor = 2.5;   // Rn = 2.5/gm

}  // namespace platograph
