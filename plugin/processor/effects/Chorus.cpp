/*
 * Writes each input sample into its side's ring, reads the ring at a delay swept by a sine, and
 * blends the result with the dry signal. Both sides share one phase and one writeIndex, which
 * carry over between blocks so the sweep continues without a jump. prepare has to run before
 * process, because it allocates the rings.
 */
#include "processor/effects/Chorus.h"

#include <algorithm>
#include <cmath>

#include <juce_core/juce_core.h>

#include "processor/effects/InterpolatedRead.h"
#include "processor/vector/FastMath.h"

namespace
{
struct ChorusVoicing
{
    double rateHz, depthMs, centreMs;
};

ChorusVoicing voicingFor (int mode) noexcept
{
    switch (mode)
    {
        case 2: return { 0.83, 2.2, 8.0 };
        case 3: return { 9.8, 0.45, 3.5 };
        default: return { 0.5, 1.6, 7.0 };
    }
}
} // namespace

void Chorus::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    for (auto& ring : rings)
        ring.assign ((size_t) ringLength, 0.0f);

    writeIndex = 0;
    phase = 0.0;
}

void Chorus::clear() noexcept
{
    for (auto& ring : rings)
        std::fill (ring.begin(), ring.end(), 0.0f);

    writeIndex = 0;
    phase = 0.0;
}

void Chorus::process (float* left, float* right, int numSamples, int mode) noexcept
{
    if (mode <= 0)
        return;

    const auto voicing = voicingFor (mode);
    const auto increment = voicing.rateHz / sampleRate;
    const auto msToSamples = 0.001 * sampleRate;

    auto& ringL = rings[0];
    auto& ringR = rings[1];

    for (int i = 0; i < numSamples; ++i)
    {
        ringL[(size_t) writeIndex] = left[i];
        ringR[(size_t) writeIndex] = right[i];

        phase += increment;
        // A single subtraction is enough, since the increment is far below 1 at audio rates.
        if (phase >= 1.0)
            phase -= 1.0;

        const auto s = sinCycles (phase);

        // The two sides swing in opposite directions around the centre time.
        const auto delayL = (voicing.centreMs + voicing.depthMs * s) * msToSamples;
        const auto delayR = (voicing.centreMs - voicing.depthMs * s) * msToSamples;

        // Wraps a position before the ring's start round to its end: writeIndex 10 with a delay of
        // 300.5 samples gives -290.5, which becomes 3805.5.
        auto readL = writeIndex - delayL;
        while (readL < 0.0)
            readL += ringLength;

        auto readR = writeIndex - delayR;
        while (readR < 0.0)
            readR += ringLength;

        const auto wetL = readInterpolated (ringL, readL, ringMask);
        const auto wetR = readInterpolated (ringR, readR, ringMask);

        // With equal gains of 0.62, dry and wet signals that line up fully add to 1.24 times the
        // input.
        left[i] = (float) (0.62 * left[i] + 0.62 * wetL);
        right[i] = (float) (0.62 * right[i] + 0.62 * wetR);

        writeIndex = (writeIndex + 1) & ringMask;
    }
}
