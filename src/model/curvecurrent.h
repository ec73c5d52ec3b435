// PlateCurrent along one plate curve: the terms that depend only on the
// curve's grid voltage are worked out once, so each volt of the curve costs
// the cut-off test and the two power laws. Every result, and every
// ArithmeticError with its message, is exactly what PlateCurrent(Eg, Ep)
// gives for the same arguments; an error of a grid-voltage term is raised at
// the first volt whose evaluation reaches that term, as PlateCurrent would.
#pragma once

#include <cmath>
#include <string>

#include "model/arith.h"
#include "model/tubemath.h"

namespace platograph {

class CurveCurrent {
public:
    CurveCurrent(double Eg, const TubeModel& model) : Eg_(Eg), model_(model) {
        // The order of PlateCurrent: |Eg| power and its test, divisor, shift and
        // its test, then the conducting terms mu, n and G.
        if (!Term(Fault::MuPower, [&] { muPower_ = SignedPower(std::fabs(Eg), model.MuExponent); })) return;
        if (muPower_ >= model.MuBase) {
            alwaysZero_ = true;
            return;
        }
        const double odd = model.MuExponent == 0.0 ? 1.0 : (Eg < 0.0 ? -muPower_ : muPower_);
        divisor_ = model.MuBase + odd;
        if (!Term(Fault::Shift, [&] { shift_ = CheckedDivide(Eg, model.ExponentVolts); })) return;
        if (shift_ >= model.LawExponent) {
            zeroPastCutoff_ = true;
            return;
        }
        mu_ = model.MuBase - muPower_;
        n_ = model.LawExponent - shift_;
        Term(Fault::G, [&] {
            G_ = CheckedDivide(model.CurrentScale, SignedPower(10.0, CheckedDivide(-Eg, model.DecadeVolts)));
        });
    }

    // PlateCurrent(Eg, Ep, model), bit for bit.
    double operator()(double Ep) const {
        if (fault_ == Fault::MuPower) Raise();
        if (alwaysZero_) return 0.0;
        if (divisor_ == 0.0) [[unlikely]]
            CheckedDivide(Ep, divisor_);  // raises as the cut-off test of PlateCurrent does
        const double cutoff = Finite(Ep / divisor_);
        if (-Eg_ >= cutoff) return 0.0;
        if (fault_ == Fault::Shift) Raise();
        if (zeroPastCutoff_) return 0.0;
        if (fault_ == Fault::G) Raise();
        const double A = Finite(G_ * Power(Ep + Eg_ * mu_, n_));
        const double B = Finite(Power(Ep, model_.LawExponent) * Finite(model_.CurrentScale * model_.DiodeRatio));
        const double s = Finite(A + B);
        if (s == 0.0) return 0.0;
        return Finite(Finite(A * B) / s);
    }

private:
    enum class Fault { None, MuPower, Shift, G };

    // Works out one grid-voltage term; an error is kept for the first volt that needs the term.
    template <typename F>
    bool Term(Fault stage, F compute) {
        try {
            compute();
            return true;
        } catch (const ArithmeticError& e) {
            fault_ = stage;
            error_ = e.what();
            return false;
        }
    }

    [[noreturn]] void Raise() const { throw ArithmeticError(error_); }

    static double Finite(double v) {
        if (!std::isfinite(v)) [[unlikely]]
            CheckFinite(v);
        return v;
    }

    // SignedPower inline: the same pow on the same arguments.
    static double Power(double base, double exponent) {
        if (exponent == 0.0) return 1.0;
        if (base == 0.0) return 0.0;
        if (base > 0.0) return Finite(std::pow(base, exponent));
        return -Finite(std::pow(-base, exponent));
    }

    double Eg_;
    const TubeModel& model_;
    Fault fault_ = Fault::None;
    std::string error_;
    bool alwaysZero_ = false;
    bool zeroPastCutoff_ = false;
    double muPower_ = 0, divisor_ = 0, shift_ = 0, mu_ = 0, n_ = 0, G_ = 0;
};

}  // namespace platograph
