// Colour arithmetic that does not overflow for finite operands. A varied dot
// colour can be near the largest float (a saturation far past 1 from a colour
// with negative parts), and a blend of such colours overflows in float where
// the same arithmetic in double does not: there, and only where every operand
// is finite, the double result, clamped to the float range, stands in. Where
// float does not overflow, and wherever an operand is infinite or not a number
// (as the host may hand one in), the float result is kept exactly, so that a
// non-finite input gives a non-finite result.
#pragma once

#include <cmath>

namespace Stipple_Shader {

inline constexpr double kFloatMax = 3.4028234663852886e38;

// Whether every argument is finite.
template <class... Real>
bool AllFinite(Real... x) {
    return (std::isfinite(x) && ...);
}

// x clamped to the float range, then rounded to float; a NaN stays a NaN.
inline float ClampedToFloat(double x) {
    return static_cast<float>(x > kFloatMax ? kFloatMax : (x < -kFloatMax ? -kFloatMax : x));
}

// a + (b - a) t in float; where that overflows for finite operands, in double
// clamped to the float range.
inline float LerpWithoutOverflow(float a, float b, float t) {
    const float m = a + (b - a) * t;
    if (std::isfinite(m) || !AllFinite(a, b, t)) return m;
    return ClampedToFloat(double(a) + (double(b) - double(a)) * double(t));
}

// a + b in float; where that overflows for finite operands, in double clamped
// to the float range.
inline float AddWithoutOverflow(float a, float b) {
    const float s = a + b;
    if (std::isfinite(s) || !AllFinite(a, b)) return s;
    return ClampedToFloat(double(a) + double(b));
}

// a + (b - a) t in double, rounded to float; clamped to the float range when
// every operand is finite (a non-finite operand gives a non-finite result).
inline float LerpInDoubleWithoutOverflow(float a, float b, float t) {
    const double m = double(a) + (double(b) - double(a)) * double(t);
    return AllFinite(a, b, t) ? ClampedToFloat(m) : static_cast<float>(m);
}

}  // namespace Stipple_Shader
