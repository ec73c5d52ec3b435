// SPDX-License-Identifier: GPL-3.0-or-later
#include "design/acnetlist.h"

#include <cmath>
#include <numeric>

#include "design/circuitsolution.h"
#include "design/slopes.h"

namespace platograph {

// Records a stage's small-signal elements, forms their complex nodal admittance matrix at one
// frequency, and solves it for node voltages, currents and noise. The netlist calls only store;
// the AcSystem constructor merges joined nodes and numbers the unknowns ahead of the held nodes.
// Factor then stamps and factors the matrix, and Solve, CurrentOutOf and NoiseDensity read what
// the last Factor left, so it must have returned true first. The system keeps a pointer to the
// netlist, which must outlive it.
void AcNetlist::Resistor(int a, int b, double ohms) {
    if (ohms == 0)
        Short(a, b);
    else
        elements_.push_back({a, b, Kind::Conductance, 1.0 / ohms});
}

void AcNetlist::Capacitor(int a, int b, std::optional<double> farads) {
    if (!farads)
        Short(a, b);
    else if (*farads != 0)
        elements_.push_back({a, b, Kind::Capacitance, *farads});
}

void AcNetlist::Inductor(int a, int b, std::optional<double> henries) {
    // The value stays in henries, as Factor forms -j/(omega·L) afresh at each frequency; that
    // needs L above 0.
    if (henries) elements_.push_back({a, b, Kind::Inverse, *henries});
}

AcTriode AcTriodeOf(const CircuitSolution& solution, int position, int plate, int grid, int cathode) {
    const OperatingPoint& q = solution.Points.at(position);
    const PlateSlopes slopes = PlateCurrentSlopes(q.Vgk, q.Vpk, solution.Model());
    const double n = solution.Sections();
    const AcParts& parts = solution.Settings().Ac;
    const TubeCapacitances& tube = solution.Capacitances();
    AcTriode t;
    t.Plate = plate;
    t.Grid = grid;
    t.Cathode = cathode;
    t.Gm = n * slopes.Gm;
    t.Ga = n * slopes.Ga;
    t.Cgk = n * parts.Cgk.value_or(tube.Cgk);
    t.Cgp = n * parts.Cgp.value_or(tube.Cgp);
    t.Cpk = n * parts.Cpk.value_or(tube.Cpk);
    // Taken from the whole position's gm: with 5 mA/V a section, one section gives 500 ohm and two
    // in parallel give 250.
    t.Rn = CheckedDivide(kTriodeNoiseFactor, t.Gm);
    return t;
}

// ------------------------------------------------------------------ system

AcSystem::AcSystem(const AcNetlist& netlist, const std::vector<int>& fixed) : netlist_(&netlist) {
    const int n = netlist.Nodes();
    std::vector<int> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    // Follows the parents to a class's representative and halves the path on the way, so nodes
    // joined through a chain of shorts end at the same root.
    const auto root = [&](int x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    for (const auto& [a, b] : netlist.Shorts()) parent[root(a)] = root(b);
    held_ = static_cast<int>(fixed.size());
    std::vector<int> heldOf(n, -1);  // by root
    for (int i = 0; i < held_; ++i) {
        // One class cannot have two held voltages, so an ideal capacitor from supply to ground is
        // refused here; otherwise the later value would silently replace the earlier.
        int& h = heldOf[root(fixed[i])];
        if (h >= 0 && h != i) throw StageError("The stage's AC circuit joins two sources");
        h = i;
    }
    std::vector<int> unknownOf(n, -1);  // by root
    for (int v = 0; v < n; ++v)
        if (heldOf[root(v)] < 0 && unknownOf[root(v)] < 0) unknownOf[root(v)] = unknowns_++;
    class_.resize(n);
    for (int v = 0; v < n; ++v) {
        const int r = root(v);
        // Held classes follow the unknowns in the order of the fixed list: with 7 unknowns,
        // ground, supply and source become 7, 8 and 9. This keeps the unknowns' block in the top
        // left corner of the matrix.
        class_[v] = heldOf[r] >= 0 ? unknowns_ + heldOf[r] : unknownOf[r];
    }
}

bool AcSystem::Factor(double omega) {
    omega_ = omega;
    const int w = Width(), u = unknowns_;
    full_.assign(static_cast<std::size_t>(w) * w, Complex(0, 0));
    const auto at = [&](int r, int c) -> Complex& { return full_[static_cast<std::size_t>(r) * w + c]; };
    // Each row sums to the current leaving its node. When both ends lie in one class the four
    // terms cancel, so an element across a short has no effect.
    const auto admittance = [&](int a, int b, Complex y) {
        const int ca = class_[a], cb = class_[b];
        at(ca, ca) += y;
        at(cb, cb) += y;
        at(ca, cb) -= y;
        at(cb, ca) -= y;
    };
    for (const AcNetlist::Element& e : netlist_->Elements()) {
        Complex y;
        switch (e.Type) {
            case AcNetlist::Kind::Conductance: y = e.Value; break;
            case AcNetlist::Kind::Capacitance: y = Complex(0, omega * e.Value); break;
            case AcNetlist::Kind::Inverse: y = Complex(0, -1.0 / (omega * e.Value)); break;
        }
        admittance(e.A, e.B, y);
    }
    for (const AcTriode& t : netlist_->Triodes()) {
        admittance(t.Plate, t.Cathode, Complex(t.Ga, omega * t.Cpk));
        admittance(t.Grid, t.Cathode, Complex(0, omega * t.Cgk));
        admittance(t.Grid, t.Plate, Complex(0, omega * t.Cgp));
        const int p = class_[t.Plate], g = class_[t.Grid], k = class_[t.Cathode];
        // The current gm·(Vg - Vk) leaves the plate node and returns at the cathode. These entries
        // have no mirror image, so the matrix is not symmetric and NoiseDensity needs a transposed
        // solve.
        at(p, g) += t.Gm;
        at(p, k) -= t.Gm;
        at(k, g) -= t.Gm;
        at(k, k) += t.Gm;
    }
    // The unknowns' block, LU with partial pivoting.
    lu_.resize(static_cast<std::size_t>(u) * u);
    // Factoring works on a copy, because Solve still needs the held columns of full_ and
    // CurrentOutOf its complete rows.
    for (int r = 0; r < u; ++r)
        for (int c = 0; c < u; ++c) lu_[static_cast<std::size_t>(r) * u + c] = at(r, c);
    perm_.resize(u);
    std::iota(perm_.begin(), perm_.end(), 0);
    const auto m = [&](int r, int c) -> Complex& { return lu_[static_cast<std::size_t>(r) * u + c]; };
    for (int col = 0; col < u; ++col) {
        int pivot = col;
        for (int r = col + 1; r < u; ++r)
            if (std::abs(m(r, col)) > std::abs(m(pivot, col))) pivot = r;
        const double size = std::abs(m(pivot, col));
        // The negated test also catches NaN. After false, lu_ is only partly reduced and must not
        // be used for solving.
        if (!(size > 0) || !std::isfinite(size)) return false;
        if (pivot != col) {
            // The whole row is swapped, including the multipliers already stored left of the
            // pivot, so perm_ holds for both factors.
            for (int c = 0; c < u; ++c) std::swap(m(col, c), m(pivot, c));
            std::swap(perm_[col], perm_[pivot]);
        }
        const Complex inverse = 1.0 / m(col, col);
        for (int r = col + 1; r < u; ++r) {
            const Complex f = m(r, col) * inverse;
            m(r, col) = f;
            if (f == Complex(0, 0)) continue;
            for (int c = col + 1; c < u; ++c) m(r, c) -= f * m(col, c);
        }
    }
    return true;
}

std::vector<AcSystem::Complex> AcSystem::Solve(const std::vector<Complex>& held,
                                               const std::vector<std::pair<int, Complex>>& injected) const {
    const int w = Width(), u = unknowns_;
    std::vector<Complex> rhs(u, Complex(0, 0));
    // A current injected into a held node is dropped: whatever holds the node absorbs it and no
    // voltage changes.
    for (const auto& [node, current] : injected)
        if (class_[node] < u) rhs[class_[node]] += current;
    // The held voltages are known, so their columns move to the right-hand side; held must supply
    // one value per fixed node, in the same order.
    for (int r = 0; r < u; ++r)
        for (int j = 0; j < held_; ++j) rhs[r] -= full_[static_cast<std::size_t>(r) * w + u + j] * held[j];
    const auto m = [&](int r, int c) { return lu_[static_cast<std::size_t>(r) * u + c]; };
    std::vector<Complex> x(w);
    for (int r = 0; r < u; ++r) {
        Complex s = rhs[perm_[r]];
        for (int c = 0; c < r; ++c) s -= m(r, c) * x[c];
        x[r] = s;
    }
    for (int r = u - 1; r >= 0; --r) {
        Complex s = x[r];
        for (int c = r + 1; c < u; ++c) s -= m(r, c) * x[c];
        x[r] = s / m(r, r);
    }
    // Appending the held values lets a solution be indexed by class, whether the node is held or
    // unknown.
    for (int j = 0; j < held_; ++j) x[u + j] = held[j];
    return x;
}

AcSystem::Complex AcSystem::Voltage(const std::vector<Complex>& solution, int node) const {
    return solution[class_[node]];
}

AcSystem::Complex AcSystem::CurrentOutOf(const std::vector<Complex>& solution, int node) const {
    // The full row is used, so this also works at a held node, where the sum is the current its
    // source must deliver.
    const int w = Width(), c = class_[node];
    Complex sum(0, 0);
    for (int j = 0; j < w; ++j) sum += full_[static_cast<std::size_t>(c) * w + j] * solution[j];
    return sum;
}

double AcSystem::NoiseDensity(int node) const {
    const int u = unknowns_, out = class_[node];
    // A held node's voltage is fixed, so no noise appears there.
    if (out >= u) return 0;
    // z with A^T z = e_out: the output's voltage per unit current injected at each unknown.
    // PA = LU, so A^T = U^T L^T P: U^T w = e, L^T y = w, z[perm[i]] = y[i].
    const auto m = [&](int r, int c) { return lu_[static_cast<std::size_t>(r) * u + c]; };
    std::vector<Complex> y(u, Complex(0, 0));
    y[out] = 1;  // e_out
    for (int r = 0; r < u; ++r) {
        Complex s = y[r];
        for (int c = 0; c < r; ++c) s -= m(c, r) * y[c];
        y[r] = s / m(r, r);
    }
    for (int r = u - 1; r >= 0; --r) {
        Complex s = y[r];
        for (int c = r + 1; c < u; ++c) s -= m(c, r) * y[c];
        y[r] = s;
    }
    // Entries of held classes stay 0, since a current into a held node cannot move the output.
    std::vector<Complex> z(Width(), Complex(0, 0));
    for (int i = 0; i < u; ++i) z[perm_[i]] = y[i];
    const auto zAt = [&](int n) { return z[class_[n]]; };
    const double fourKT = 4 * kBoltzmann * kNoiseKelvin;
    double sum = 0;
    // Separate resistors are uncorrelated, so their powers add. A lone 1 kohm to ground has z =
    // 1000 and contributes 4kT·1000, about 1.66e-17 V²/Hz or 4.07 nV/sqrt(Hz).
    for (const AcNetlist::Element& e : netlist_->Elements())
        if (e.Type == AcNetlist::Kind::Conductance) sum += fourKT * e.Value * std::norm(zAt(e.A) - zAt(e.B));
    for (const AcTriode& t : netlist_->Triodes()) {
        // The grid pin's series voltage as currents: out of the grid through
        // Cgk and Cgp, into the cathode and the plate through them, and gm
        // times it from the plate to the cathode.
        const Complex ygk(0, omega_ * t.Cgk), ygp(0, omega_ * t.Cgp);
        // The paths of one noise voltage are correlated, so they are added as complex values
        // before the square is taken.
        const Complex response = -(ygk + ygp) * zAt(t.Grid) + (ygk + t.Gm) * zAt(t.Cathode) + (ygp - t.Gm) * zAt(t.Plate);
        sum += fourKT * t.Rn * std::norm(response);
    }
    return sum;
}

}  // namespace platograph
