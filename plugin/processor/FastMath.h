#pragma once

#include <cmath>

/** sin (2 pi x) for a phase x in cycles (of magnitude below 2^62), in double precision.

    The phase is folded into a quarter cycle, where an odd Taylor polynomial of degree 17
    in the angle takes over: its error stays below 5e-14, far below the float rounding of
    the samples it ends up in, at a fraction of the cost of std::sin. */
inline double sinCycles (double x) noexcept
{
    // The nearest whole number of cycles, without a call into the maths library.
    const double shifted = x + 0.5;
    double whole = (double) (long long) shifted;
    if (whole > shifted)
        whole -= 1.0;

    double t = x - whole;  // -0.5 .. 0.5

    if (t > 0.25)
        t = 0.5 - t;
    else if (t < -0.25)
        t = -0.5 - t;

    const double a = 6.283185307179586476925286766559 * t;  // -pi/2 .. pi/2
    const double a2 = a * a;

    double p = -1.0 / 355687428096000.0;
    p = p * a2 + 1.0 / 1307674368000.0;
    p = p * a2 - 1.0 / 6227020800.0;
    p = p * a2 + 1.0 / 39916800.0;
    p = p * a2 - 1.0 / 362880.0;
    p = p * a2 + 1.0 / 5040.0;
    p = p * a2 - 1.0 / 120.0;
    p = p * a2 + 1.0 / 6.0;

    return a - a * a2 * p;
}
