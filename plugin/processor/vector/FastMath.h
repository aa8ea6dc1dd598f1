#pragma once

#include <cmath>
#include <limits>

#include "processor/vector/Lanes.h"

/** The largest whole number not above x, for |x| below 2^62, without a call into the maths
    library. */
inline double floorOf (double x) noexcept
{
    double whole = (double) (long long) x;
    if (whole > x)
        whole -= 1.0;

    return whole;
}

/** condition ? a : b, the scalar form of the lanes' pick. */
inline double pick (bool condition, double a, double b) noexcept { return condition ? a : b; }

inline double absolute (double x) noexcept { return std::abs (x); }
inline double copySign (double magnitude, double sign) noexcept { return std::copysign (magnitude, sign); }

/** sin (2 pi t) for t within half a cycle of zero (-0.5 .. 0.5), in double precision, for a
    double or for lane types (the same operations in each lane).

    t is folded into a quarter cycle, where an odd Taylor polynomial of degree 17 in the angle
    takes over: its error stays below 5e-14, far below the float rounding of the samples it
    ends up in, at a fraction of the cost of std::sin. */
template <typename Value>
[[gnu::always_inline]] inline Value sinNearZeroCycles (Value t) noexcept
{
    // Beyond a quarter cycle, the mirror image about +-0.25 (exact: t and 0.5 are within a
    // factor of two of each other).
    t = pick (absolute (t) > 0.25, copySign (Value (0.5), t) - t, t);

    const Value a = 6.283185307179586476925286766559 * t; // -pi/2 .. pi/2
    const Value a2 = a * a;

    Value p = -1.0 / 355687428096000.0;
    p = p * a2 + 1.0 / 1307674368000.0;
    p = p * a2 - 1.0 / 6227020800.0;
    p = p * a2 + 1.0 / 39916800.0;
    p = p * a2 - 1.0 / 362880.0;
    p = p * a2 + 1.0 / 5040.0;
    p = p * a2 - 1.0 / 120.0;
    p = p * a2 + 1.0 / 6.0;

    return a - a * a2 * p;
}

/** sin (2 pi x) for a phase x in cycles (of magnitude below 2^62), in double precision, for a
    double or for lane types (the same operations in each lane): the phase less its nearest
    whole number of cycles, through sinNearZeroCycles. */
template <typename Value>
[[gnu::always_inline]] inline Value sinCyclesOf (Value x) noexcept
{
    return sinNearZeroCycles (x - floorOf (x + 0.5));
}

/** sinCyclesOf for a phase known to lie in [0, 1), where the nearest whole number of cycles
    is 0 or 1: the same result, with a comparison in place of the floor. */
template <typename Value>
[[gnu::always_inline]] inline Value sinUnitCyclesOf (Value x) noexcept
{
    return sinNearZeroCycles (x - pick (x + 0.5 < 1.0, Value (0.0), Value (1.0)));
}

/** sin (2 pi x) for a phase x in cycles: sinCyclesOf for one double. */
inline double sinCycles (double x) noexcept { return sinCyclesOf (x); }

/** The Taylor polynomial of 2^x = e^(x ln 2) of degree 10, for a double or for DoubleLanes
    (the same operations in each lane). */
template <typename Value>
Value exp2Polynomial (Value x) noexcept
{
    constexpr double ln2 = 0.693147180559945309417232121458;
    constexpr double c2 = ln2 * ln2 / 2.0;
    constexpr double c3 = c2 * ln2 / 3.0;
    constexpr double c4 = c3 * ln2 / 4.0;
    constexpr double c5 = c4 * ln2 / 5.0;
    constexpr double c6 = c5 * ln2 / 6.0;
    constexpr double c7 = c6 * ln2 / 7.0;
    constexpr double c8 = c7 * ln2 / 8.0;
    constexpr double c9 = c8 * ln2 / 9.0;
    constexpr double c10 = c9 * ln2 / 10.0;

    Value p = c10;
    p = p * x + c9;
    p = p * x + c8;
    p = p * x + c7;
    p = p * x + c6;
    p = p * x + c5;
    p = p * x + c4;
    p = p * x + c3;
    p = p * x + c2;
    p = p * x + ln2;

    return Value (1.0) + p * x;
}

/** 2^x for a small x (|x| <= 1/8), in double precision.

    For such x the polynomial's truncation error stays below 1e-19, so the result differs
    from std::exp2 by at most the last bit. Larger arguments go to std::exp2. */
inline double exp2Small (double x) noexcept
{
    if (! (std::abs (x) <= 0.125))
        return std::exp2 (x);

    return exp2Polynomial (x);
}

/** exp2Small of n values into out, two at a time in vector lanes; every result equals
    exp2Small's. */
inline void exp2SmallChunk (const double* x, double* out, int n) noexcept
{
    int i = 0;

    for (; i + 2 <= n; i += 2)
        exp2Polynomial (DoubleLanes::load (x + i)).store (out + i);

    for (; i < n; ++i)
        out[i] = exp2Polynomial (x[i]);

    // Values beyond the polynomial's range take the library's exp2, as exp2Small does.
    for (i = 0; i < n; ++i)
        if (! (std::abs (x[i]) <= 0.125))
            out[i] = std::exp2 (x[i]);
}

/** Turns a (sine, cosine) pair on by the angle whose sine and cosine are sineStep and
    cosineStep, and returns the new sine: for a double, or for lane types (the same operations
    in each lane). */
template <typename Value>
[[gnu::always_inline]] inline Value rotate (Value& sine, Value& cosine, Value sineStep, Value cosineStep) noexcept
{
    const Value s = sine * cosineStep + cosine * sineStep;
    cosine = cosine * cosineStep - sine * sineStep;
    sine = s;
    return s;
}

/** sin (2 pi phase) for a phase that steps by a fixed increment, by rotating a (sine, cosine)
    pair: four multiplies and two adds a step instead of a polynomial.

    Each step adds an error of a few 1e-16, so the rotor is restarted from sinCycles whenever
    the phase it follows wraps, and at the start of each block. */
struct SineRotor
{
    /** Starts at `phase` (cycles), stepping by `increment` cycles. */
    void start (double phase, double increment) noexcept
    {
        sine = sinCycles (phase);
        cosine = sinCycles (phase + 0.25);

        // The step's cosine must be exact to the last bit, or the pair's length drifts with
        // every step; the polynomial is only good to 5e-14 near a quarter cycle. A restart
        // with the same increment keeps the step it has.
        if (! (increment == stepIncrement))
        {
            const double angle = 6.283185307179586476925286766559 * increment;
            sineStep = std::sin (angle);
            cosineStep = std::cos (angle);
            stepIncrement = increment;
        }
    }

    /** Restarts at `phase` with the same increment and returns its sine. */
    double resync (double phase) noexcept
    {
        sine = sinCycles (phase);
        cosine = sinCycles (phase + 0.25);
        return sine;
    }

    /** Moves one increment on and returns the new sine. */
    double step() noexcept { return rotate (sine, cosine, sineStep, cosineStep); }

    double sine = 0.0, cosine = 1.0, sineStep = 0.0, cosineStep = 1.0;
    double stepIncrement = std::numeric_limits<double>::quiet_NaN();
};
