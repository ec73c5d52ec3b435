// SPDX-License-Identifier: GPL-3.0-or-later
// The plate current along one plate curve: the terms that depend only on the
// curve's grid voltage are worked out once, so each volt of the curve costs
// the cut-off test and the two power laws, or one when the caller hands in the
// diode term's power law, which depends on the plate voltage alone.
// PlateCurrent(Eg, Ep) is this evaluator applied once, so the formula and the
// order of its faults live here only; an error of a grid-voltage term is
// raised at the first volt whose evaluation reaches that term. The
// grid-voltage search's variant of the current and the exact partial
// derivatives are worked out of the same terms.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <numbers>
#include <string>

#include "model/arith.h"
#include "model/tubemath.h"

namespace platograph {

class CurveCurrent {
public:
    CurveCurrent(double Eg, const TubeModel& model) : Eg_(Eg), model_(model) {
        // In the order of evaluation: |Eg| power, divisor and the power's
        // test, shift, the conducting terms mu and n and the shift's test (G
        // waits for the first volt that needs it). A fault is kept for the
        // first volt that needs the term.
        Fault stage = Fault::MuPower;
        try {
            muPower_ = SignedPower(std::fabs(Eg), model.MuExponent);
            divisor_ = model.MuBase + OddPowerFromMagnitude(muPower_, Eg, model.MuExponent);
            if (muPower_ >= model.MuBase) {
                alwaysZero_ = true;  // no positive amplification factor
                return;
            }
            stage = Fault::Shift;
            shift_ = CheckedDivide(Eg, model.ExponentVolts);
            mu_ = model.MuBase - muPower_;
            n_ = model.LawExponent - shift_;
            if (shift_ >= model.LawExponent) zeroPastCutoff_ = true;  // positive-grid limit
        } catch (const ArithmeticError& e) {
            fault_ = stage;
            error_ = e.what();
        }
    }

    // The plate current in amperes at plate voltage Ep.
    double operator()(double Ep) const {
        return Evaluate(Ep, [&] { return DiodePower(Ep, model_); });
    }
    // The same, with the diode term's power law DiodePower(Ep) worked out by
    // the caller (once per volt for every curve of a family): the same bits
    // and the same faults at the same volt.
    double operator()(double Ep, double diodePower) const {
        return Evaluate(Ep, [=] { return diodePower; });
    }

    // The plate voltage of the cut-off, -Eg·(MuBase + |Eg|^MuExponent as an
    // odd power of Eg): for Eg < 0 no current flows at or below it.
    double CutoffVoltage() const {
        if (fault_ == Fault::MuPower) Raise();
        return -Eg_ * divisor_;
    }

    // The current as the grid-voltage search evaluates it, diodePower being
    // DiodePower(Ep): `previous` where the amplification factor is not
    // positive or at the exact cut-off, and past the cut-off and the
    // positive-grid limit the conducting formula as it stands (the odd power
    // law runs negative there).
    double SearchValue(double Ep, double previous, double diodePower) const {
        if (fault_ == Fault::MuPower) Raise();
        if (alwaysZero_) return previous;
        if (-Eg_ == CheckedDivide(Ep, divisor_)) return previous;
        if (fault_ == Fault::Shift) Raise();
        return ConductingCurrent(Eg_, Ep, Grid(), mu_, n_, diodePower, model_);
    }

    // The exact partial derivatives of the current at Ep: dIp/dEg and dIp/dEp
    // of A·B/(A + B), both 0 where the current is 0 (cut-off, past the
    // positive-grid limit). At Eg = 0 exactly the factor |Eg|^MuExponent has
    // an infinite slope: ask a little below. Raises ArithmeticError.
    struct Slopes {
        double Gm = 0;  // dIp/dEg, A/V
        double Ga = 0;  // dIp/dEp, A/V
    };
    Slopes SlopesAt(double Ep) const {
        Slopes s;
        if ((*this)(Ep) == 0.0) return s;
        const TubeModel& m = model_;
        const ConductingTerms t = ConductingTermsAt(Eg_, Ep, Grid(), mu_, n_, DiodePower(Ep, m), m);
        const double u = CheckFinite(t.U);  // > 0 where the tube conducts
        // d(Eg·(MuBase - |Eg|^e))/dEg = MuBase - (1 + e)·|Eg|^e (for e = 0, |Eg|^0 = 1 and this is mu)
        const double du = m.MuBase - (1.0 + m.MuExponent) * muPower_;
        const double dAdEg =
            t.A * (std::numbers::ln10 / m.DecadeVolts - std::log(u) / m.ExponentVolts + n_ * CheckedDivide(du, u));
        const double dAdEp = t.A * CheckedDivide(n_, u);
        const double dBdEp = m.LawExponent * CheckedDivide(t.B, Ep);
        const double sum = CheckFinite(t.A + t.B);
        const double wa = CheckedDivide(t.B, sum), wb = CheckedDivide(t.A, sum);  // dIp/dA = wa², dIp/dB = wb²
        s.Gm = CheckFinite(wa * wa * dAdEg);
        s.Ga = CheckFinite(wa * wa * dAdEp + wb * wb * dBdEp);
        return s;
    }

private:
    enum class Fault { None, MuPower, Shift };

    [[noreturn]] void Raise() const { throw ArithmeticError(error_); }

    // The formula, once; diode() gives DiodePower(Ep) and is called only
    // where the tube conducts, so a point in cut-off never pays for it.
    template <class Diode>
    double Evaluate(double Ep, Diode&& diode) const {
        if (fault_ == Fault::MuPower) Raise();
        if (alwaysZero_) return 0.0;
        if (-Eg_ >= CheckedDivide(Ep, divisor_)) return 0.0;  // cut-off
        if (fault_ == Fault::Shift) Raise();
        if (zeroPastCutoff_) return 0.0;
        return ConductingCurrent(Eg_, Ep, Grid(), mu_, n_, diode(), model_);
    }

    // The grid factor, at the first volt past the cut-off: a point in cut-off
    // never pays its power of ten. A fault raises here, and again at every
    // later volt, as PlateCurrent would.
    double Grid() const {
        if (!haveG_) {
            G_ = GridFactor(Eg_, model_);
            haveG_ = true;
        }
        return G_;
    }

    double Eg_;
    const TubeModel& model_;
    Fault fault_ = Fault::None;
    std::string error_;
    bool alwaysZero_ = false;
    bool zeroPastCutoff_ = false;
    double muPower_ = 0, divisor_ = 0, shift_ = 0, mu_ = 0, n_ = 0;
    mutable bool haveG_ = false;  // one evaluator serves one curve, in one thread
    mutable double G_ = 0;
};

// The evaluators of the last two grid voltages asked for, kept for a caller
// that evaluates the same grid voltage at many plate voltages in turn (a
// solve of a stage whose cathode is bypassed meets one grid voltage at every
// step): their grid-voltage terms, two of the four powers of an evaluation,
// are worked out once. For(Eg)(Ep) is PlateCurrent(Eg, Ep) bit for bit,
// faults included. One cache serves one thread; a copy starts empty, since
// its evaluators refer to the model they were made with.
class RecentCurves {
public:
    RecentCurves() = default;
    RecentCurves(const RecentCurves&) {}
    RecentCurves& operator=(const RecentCurves&) {
        for (auto& slot : slots_) slot.reset();
        return *this;
    }

    const CurveCurrent& For(double Eg, const TubeModel& model) {
        const std::uint64_t key = std::bit_cast<std::uint64_t>(Eg);  // -0 and 0 apart
        for (std::size_t i = 0; i < 2; ++i)
            if (slots_[i] && keys_[i] == key) return *slots_[i];
        const std::size_t i = next_;
        next_ ^= 1;
        slots_[i].reset();
        keys_[i] = key;
        return slots_[i].emplace(Eg, model);
    }

private:
    std::optional<CurveCurrent> slots_[2];
    std::uint64_t keys_[2] = {0, 0};
    std::size_t next_ = 0;
};

}  // namespace platograph
