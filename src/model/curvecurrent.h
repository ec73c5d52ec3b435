// The plate current along one plate curve: the terms that depend only on the
// curve's grid voltage are worked out once, so each volt of the curve costs
// the cut-off test and the two power laws, or one when the caller hands in the
// diode term's power law, which depends on the plate voltage alone. PlateCurrent(Eg, Ep) is this
// evaluator applied once, so the formula and the order of its faults live
// here only; an error of a grid-voltage term is raised at the first volt whose
// evaluation reaches that term.
#pragma once

#include <cmath>
#include <string>

#include "model/arith.h"
#include "model/tubemath.h"

namespace platograph {

class CurveCurrent {
public:
    CurveCurrent(double Eg, const TubeModel& model) : Eg_(Eg), model_(model) {
        // In the order of evaluation: |Eg| power and its test, divisor, shift
        // and its test, then the conducting terms mu and n (G waits for the
        // first volt that needs it). A fault is kept for the first volt that
        // needs the term.
        Fault stage = Fault::MuPower;
        try {
            muPower_ = SignedPower(std::fabs(Eg), model.MuExponent);
            if (muPower_ >= model.MuBase) {
                alwaysZero_ = true;  // no positive amplification factor
                return;
            }
            divisor_ = model.MuBase + OddPowerFromMagnitude(muPower_, Eg, model.MuExponent);
            stage = Fault::Shift;
            shift_ = CheckedDivide(Eg, model.ExponentVolts);
            if (shift_ >= model.LawExponent) {
                zeroPastCutoff_ = true;  // positive-grid limit
                return;
            }
            mu_ = model.MuBase - muPower_;
            n_ = model.LawExponent - shift_;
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
        if (!haveG_) {
            // The grid factor, at the first volt past the cut-off: a point in
            // cut-off never pays its power of ten. A fault raises here, and
            // again at every later volt, as PlateCurrent would.
            G_ = GridFactor(Eg_, model_);
            haveG_ = true;
        }
        return ConductingCurrent(Eg_, Ep, G_, mu_, n_, diode(), model_);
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

}  // namespace platograph
