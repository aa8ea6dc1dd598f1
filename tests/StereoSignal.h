#pragma once

#include <vector>

/** A stereo test signal, zeroed, for running effects in place. */
struct StereoSignal
{
    std::vector<float> left, right;

    explicit StereoSignal (int numSamples) : left ((size_t) numSamples, 0.0f), right ((size_t) numSamples, 0.0f) {}
};
