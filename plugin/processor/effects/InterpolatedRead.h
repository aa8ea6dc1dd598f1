#pragma once

#include <cmath>
#include <vector>

/** Reads a power-of-two ring at a fractional position (already wrapped to be non-negative)
    with linear interpolation between the two neighbouring samples. */
inline float readInterpolated (const std::vector<float>& ring, double position, int mask) noexcept
{
    const auto i0 = (int) position & mask;
    const auto i1 = (i0 + 1) & mask;
    const auto f = (float) (position - std::floor (position));
    return ring[(size_t) i0] + f * (ring[(size_t) i1] - ring[(size_t) i0]);
}
