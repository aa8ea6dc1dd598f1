#include "processor/effects/ReverbSection.h"

#include <algorithm>
#include <cmath>

namespace
{
juce::Reverb::Parameters wetOnly (float roomSize, float damping, float width)
{
    juce::Reverb::Parameters parameters;
    parameters.roomSize = roomSize;
    parameters.damping = damping;
    parameters.wetLevel = 1.0f;
    parameters.dryLevel = 0.0f;
    parameters.width = width;
    parameters.freezeMode = 0.0f;
    return parameters;
}
} // namespace

void ReverbSection::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    // The reverberator glides its gains towards new settings. Giving it the fully wet
    // gains before the rate is set makes them start there, so no dry signal leaks into
    // the wet path while the gains would otherwise still be gliding from the defaults.
    const auto& current = reverb.getParameters();
    reverb.setParameters (wetOnly (current.roomSize, current.damping, current.width));
    reverb.setSampleRate (sampleRate);
    reverb.reset();

    for (auto& ring : preDelayRings)
        ring.assign ((size_t) preDelaySize, 0.0f);

    preDelayWriteIndex = 0;
    toneLeft = toneRight = 0.0f;
    wetLeft.assign (2048, 0.0f);
    wetRight.assign (2048, 0.0f);
}

void ReverbSection::clear() noexcept
{
    reverb.reset();

    for (auto& ring : preDelayRings)
        std::fill (ring.begin(), ring.end(), 0.0f);

    preDelayWriteIndex = 0;
    toneLeft = toneRight = 0.0f;
}

void ReverbSection::process (float* left, float* right, int numSamples,
                             float size, float damping, float preDelayMs, float tone, float width, float mix)
{
    if (mix < 0.0005f)
        return;

    if (wetLeft.size() < (size_t) numSamples)
    {
        wetLeft.assign ((size_t) numSamples, 0.0f);
        wetRight.assign ((size_t) numSamples, 0.0f);
    }

    reverb.setParameters (wetOnly (0.69f * size + 0.3f, damping, width));

    // Written so that a pre-delay that is not a number reads as none, never as an index.
    const auto preDelaySamples = std::floor (preDelayMs * 0.001 * sampleRate);
    const auto p = preDelaySamples > 0.0 ? (int) std::min (preDelaySamples, (double) (preDelaySize - 1)) : 0;
    constexpr auto mask = preDelaySize - 1;

    auto& ringL = preDelayRings[0];
    auto& ringR = preDelayRings[1];

    for (int j = 0; j < numSamples; ++j)
    {
        ringL[(size_t) preDelayWriteIndex] = left[j];
        ringR[(size_t) preDelayWriteIndex] = right[j];

        const auto k = (preDelayWriteIndex + preDelaySize - p) & mask;
        wetLeft[(size_t) j] = ringL[(size_t) k];
        wetRight[(size_t) j] = ringR[(size_t) k];

        preDelayWriteIndex = (preDelayWriteIndex + 1) & mask;
    }

    reverb.processStereo (wetLeft.data(), wetRight.data(), numSamples);

    const auto toneCoef = (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * 1800.0 * std::pow (15000.0 / 1800.0, (double) tone) / sampleRate));
    const auto dryGain = 1.0f - 0.35f * mix;
    const auto wetGain = 1.4f * mix;

    for (int i = 0; i < numSamples; ++i)
    {
        // clang-format off
        toneLeft  += (wetLeft[(size_t) i]  - toneLeft)  * toneCoef;
        toneRight += (wetRight[(size_t) i] - toneRight) * toneCoef;
        left[i]  = dryGain * left[i]  + wetGain * toneLeft;
        right[i] = dryGain * right[i] + wetGain * toneRight;
        // clang-format on
    }
}
