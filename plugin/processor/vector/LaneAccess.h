#pragma once

#include <cstdint>
#include <type_traits>

#include "processor/vector/Lanes.h"

// A step written once runs on one voice's values (a double, a float, a uint32_t) or on several
// voices' side by side, one per lane. What follows lets such a step read its lanes from the
// voices and hand them back, and take a lane on its own where the lanes part ways (a phase
// that wraps, a pitch that moves). For one voice each of these is the plain scalar operation.

/** Four doubles side by side, one lane for each of four voices: one register in the wide
    kernels, two pairs in the baseline ones. */
template <bool wide>
using DoubleFour = std::conditional_t<wide, DoubleQuad, Twin<DoubleLanes>>;

/** How many lanes a value type holds, and the scalar type of each. */
template <typename Element_, int numLanes>
struct LaneShape
{
    static constexpr int size = numLanes;
    using Element = Element_;
};

template <typename Values>
struct LaneTraits : LaneShape<float, Values::size> // Lanes, FloatOctet
{
};

// clang-format off
template <> struct LaneTraits<double> : LaneShape<double, 1> {};
template <> struct LaneTraits<float> : LaneShape<float, 1> {};
template <> struct LaneTraits<uint32_t> : LaneShape<uint32_t, 1> {};
template <> struct LaneTraits<BitLanes> : LaneShape<uint32_t, 4> {};
template <> struct LaneTraits<DoubleLanes> : LaneShape<double, 2> {};
template <> struct LaneTraits<Twin<DoubleLanes>> : LaneShape<double, 4> {};
template <> struct LaneTraits<DoubleQuad> : LaneShape<double, 4> {};
// clang-format on

/** The lanes' values from values[0], values[1] and so on. */
template <typename Values>
Values loadLanes (const typename LaneTraits<Values>::Element* values) noexcept
{
    if constexpr (LaneTraits<Values>::size == 1)
        return values[0];
    else if constexpr (std::is_same_v<Values, DoubleQuad>)
        return DoubleQuad::ofValues (values);
    else if constexpr (std::is_same_v<Values, Twin<DoubleLanes>>)
        return { DoubleLanes::load (values), DoubleLanes::load (values + 2) };
    else
        return Values::load (values);
}

/** The lanes' values into values[0], values[1] and so on. */
template <typename Values>
void storeLanes (Values x, typename LaneTraits<Values>::Element* values) noexcept
{
    if constexpr (LaneTraits<Values>::size == 1)
    {
        values[0] = x;
    }
    else if constexpr (std::is_same_v<Values, DoubleQuad>)
    {
        __builtin_memcpy (values, &x.v, sizeof (x.v));
    }
    else if constexpr (std::is_same_v<Values, Twin<DoubleLanes>>)
    {
        x.low.store (values);
        x.high.store (values + 2);
    }
    else
    {
        x.store (values);
    }
}

/** Lane k's value from read (k). */
template <typename Values, typename Read>
[[gnu::always_inline]] inline Values gatherLanes (Read&& read) noexcept
{
    using Element = typename LaneTraits<Values>::Element;
    alignas (32) Element values[(size_t) LaneTraits<Values>::size];
    for (int k = 0; k < LaneTraits<Values>::size; ++k)
        values[k] = (Element) read (k);

    return loadLanes<Values> (values);
}

/** x with each lane of `lanes` (a bit for each, bit 0 for lane 0) replaced by change (value),
    the others kept. */
template <typename Values, typename Change>
[[gnu::always_inline]] inline Values changeLanes (int lanes, Values x, Change&& change) noexcept
{
    alignas (32) typename LaneTraits<Values>::Element values[(size_t) LaneTraits<Values>::size];
    storeLanes (x, values);

    for (int k = 0; k < LaneTraits<Values>::size; ++k)
        if ((lanes & (1 << k)) != 0)
            values[k] = change (values[k]);

    return loadLanes<Values> (values);
}

/** For each lane of `lanes`, change (x, a, b) with that lane's value of x and, to set, its values
    of a and b; the other lanes of a and b keep theirs. */
template <typename Values, typename Change>
[[gnu::always_inline]] inline void changeLanes (int lanes, Values x, Values& a, Values& b, Change&& change) noexcept
{
    constexpr auto size = (size_t) LaneTraits<Values>::size;
    alignas (32) typename LaneTraits<Values>::Element xs[size], as[size], bs[size];
    storeLanes (x, xs);
    storeLanes (a, as);
    storeLanes (b, bs);

    for (size_t k = 0; k < size; ++k)
        if ((lanes & (1 << k)) != 0)
            change (xs[k], as[k], bs[k]);

    a = loadLanes<Values> (as);
    b = loadLanes<Values> (bs);
}

/** The same value in every lane. */
template <typename Bits>
Bits allLanes (uint32_t value) noexcept
{
    if constexpr (std::is_same_v<Bits, uint32_t>)
        return value;
    else
        return Bits::all (value);
}

/** Floats as doubles, lane by lane; exact. */
template <typename Doubles>
Doubles toDoubles (float x) noexcept
{
    return (double) x;
}

template <typename Doubles>
Doubles toDoubles (Lanes x) noexcept
{
    if constexpr (std::is_same_v<Doubles, DoubleQuad>)
    {
        return toDoubleQuad (x);
    }
    else
    {
        Doubles out;
        toDoubles (x, out.low, out.high);
        return out;
    }
}

/** Doubles rounded to floats, each as a (float) cast rounds it. */
inline float toSamples (double x) noexcept { return (float) x; }
inline Lanes toSamples (Twin<DoubleLanes> x) noexcept { return toSamples (x.low, x.high); }

/** A bit for each lane (bit 0 for lane 0) where !(x < limit): where a phase has wrapped. */
inline int lanesNotBelow (double x, double limit) noexcept { return x < limit ? 0 : 1; }

inline int lanesNotBelow (Twin<DoubleLanes> x, double limit) noexcept
{
    return lanesNotBelow (x.low, limit) | lanesNotBelow (x.high, limit) << 2;
}

/** A bit for each lane where !(a == b), as for a NaN in either. */
inline int lanesDiffering (double a, double b) noexcept { return a == b ? 0 : 1; }

inline int lanesDiffering (Twin<DoubleLanes> a, Twin<DoubleLanes> b) noexcept
{
    return lanesDiffering (a.low, b.low) | lanesDiffering (a.high, b.high) << 2;
}

/** condition ? a : b for one voice: the scalar form of the lanes' pick. */
inline float pick (bool condition, float a, float b) noexcept { return condition ? a : b; }
inline uint32_t pick (bool condition, uint32_t a, uint32_t b) noexcept { return condition ? a : b; }
