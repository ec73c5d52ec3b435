// The empirical model of the 6H30 triode: plate current from grid and plate
// voltage, and its two inversions. Volts, amperes and ohms throughout.
#pragma once

#include "model/arith.h"

namespace platograph {

struct TubeModel {
    double MuExponent = 0.001;
    double ExponentVolts = 14.3;
    double DecadeVolts = 5.84;
    double DiodeRatio = 960;
    double MuBase = 13.0;
    double CurrentScale = 0.000232;
    double LawExponent = 1.34;
};

// A power that extends to negative bases as an odd function.
double SignedPower(double base, double exponent);
// a·b/(a + b), or 0 when a + b is exactly 0.
double Parallel(double a, double b);

// Plate current in amperes. Raises ArithmeticError on overflow, division by
// zero or an invalid operation (only far outside 0..2000 V).
double PlateCurrent(double Eg, double Ep, const TubeModel& model);
// Plate voltage at which the grid-controlled term carries Ip. Raises ArithmeticError.
double PlateVoltage(double Eg, double Ip, const TubeModel& model);
// The current evaluation inside GridVoltage.
double SearchCurrent(double Eg, double Ep, double previous, const TubeModel& model);
// Grid voltage at which the model carries Ip at Ep; never raises.
double GridVoltage(double Ip, double Ep, double rp, const TubeModel& model);

}  // namespace platograph
