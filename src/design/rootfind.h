// SPDX-License-Identifier: GPL-3.0-or-later
// Brent's method: the root of a function on a bracket whose ends have
// opposite signs, to full double precision. Inverse quadratic interpolation
// and secant steps where they behave, bisection where they do not, so it
// needs a handful of evaluations where plain bisection needs about 55.
#pragma once

#include <cmath>
#include <limits>
#include <utility>

namespace platograph {

struct RootResult {
    double Root = 0;      // the bracket end with the smaller residual
    int Evaluations = 0;  // calls of the function, the two ends excluded
};

// The root of f on [a, b], where fa = f(a) and fb = f(b) have opposite signs
// (or one of them is 0). Stops when the bracket is no wider than about two
// units in the last place of the root plus absTol, or the residual is exactly 0.
template <typename F>
RootResult BrentRoot(F&& f, double a, double b, double fa, double fb, double absTol = 0.0) {
    constexpr double kEps = std::numeric_limits<double>::epsilon();
    RootResult r;
    if (fa == 0.0) {
        r.Root = a;
        return r;
    }
    if (fb == 0.0) {
        r.Root = b;
        return r;
    }
    double c = b, fc = fb, d = b - a, e = d;
    for (;;) {
        if ((fb > 0.0 && fc > 0.0) || (fb < 0.0 && fc < 0.0)) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol = kEps * std::fabs(b) + 0.5 * absTol;
        const double m = 0.5 * (c - b);
        if (std::fabs(m) <= tol || fb == 0.0) break;
        if (std::fabs(e) >= tol && std::fabs(fa) > std::fabs(fb)) {
            double p, q;
            const double s = fb / fa;
            if (a == c) {  // secant
                p = 2.0 * m * s;
                q = 1.0 - s;
            } else {  // inverse quadratic interpolation
                const double qa = fa / fc, rb = fb / fc;
                p = s * (2.0 * m * qa * (qa - rb) - (b - a) * (rb - 1.0));
                q = (qa - 1.0) * (rb - 1.0) * (s - 1.0);
            }
            if (p > 0.0)
                q = -q;
            else
                p = -p;
            if (2.0 * p < std::fmin(3.0 * m * q - std::fabs(tol * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = m;
                e = d;
            }
        } else {
            d = m;
            e = d;
        }
        a = b;
        fa = fb;
        b += std::fabs(d) > tol ? d : (m > 0.0 ? tol : -tol);
        fb = f(b);
        ++r.Evaluations;
    }
    r.Root = b;
    return r;
}

}  // namespace platograph
