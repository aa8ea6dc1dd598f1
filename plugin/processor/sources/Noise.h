#pragma once

#include <array>
#include <cstdint>

inline float toSample (uint32_t bits) noexcept { return (float) bits; }

/** Steps a 32-bit xorshift state and returns a value in [-0.87, 0.87). For one uint32_t
    state, or for several side by side (BitLanes, Lanes.h). */
template <typename State>
auto nextNoise (State& state) noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;

    // A 24-bit number after the shift, so its conversion is exact.
    return 0.87f * (toSample (state >> 8) * (1.0f / 8388608.0f) - 1.0f);
}

/** The breath noise's pink filter (Paul Kellet's economy filter) one sample on from white
    noise, for a float or for several side by side in vector lanes. */
template <typename Sample>
Sample pinkNoiseStep (std::array<Sample, 3>& pink, Sample white) noexcept
{
    pink[0] = 0.99765f * pink[0] + 0.099046f * white;
    pink[1] = 0.963f * pink[1] + 0.2965164f * white;
    pink[2] = 0.57f * pink[2] + 1.0526913f * white;
    return 0.29f * (pink[0] + pink[1] + pink[2] + 0.1848f * white);
}
