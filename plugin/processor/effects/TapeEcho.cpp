/*
 * Mixes the input with the fed-back echo, clips and filters the sum, and writes it to two rings
 * that are read at a gliding, wobbling delay. prepare has to run before process, because it sizes
 * the rings and then sets the starting state through clear. The write position, delay, wobble
 * phase and filter memories carry over from block to block. The static helpers work out an echo
 * time and a tempo without touching that state.
 */
#include "processor/effects/TapeEcho.h"

#include <algorithm>
#include <cmath>

#include "processor/effects/InterpolatedRead.h"
#include "processor/vector/FastMath.h"
#include "processor/vector/SoftClip.h"

namespace
{
constexpr float longestTimeMs = 3000.0f;
// Has to agree with the 0.0035 s factor in process at a wobble of 1, or the delay could outgrow
// the ring.
constexpr double widestWobbleMs = 3.5;
constexpr int shortestRing = 262144;

/** The smallest power-of-two line (at least 2^18) that holds the longest echo time plus
    the full wobble swing at this rate, so long echoes never wrap onto newer input. */
int ringSizeFor (double sampleRate) noexcept
{
    const auto longestDelay = (longestTimeMs + widestWobbleMs) * 0.001 * sampleRate;
    auto size = shortestRing;

    // The extra sample covers the older neighbour of an interpolated read. At 96 kHz the longest
    // delay is 288336 samples, so the size doubles once to 524288.
    while ((double) size < longestDelay + 1.0)
        size *= 2;

    return size;
}

float onePoleCoefficient (double cutoffHz, double sampleRate) noexcept
{
    return (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * cutoffHz / sampleRate));
}
} // namespace

void TapeEcho::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    ringSize = ringSizeFor (sampleRate);

    for (auto& ring : rings)
        ring.resize ((size_t) ringSize);

    // resize keeps old samples and clear computes the starting delay from sampleRate, so this
    // comes last.
    clear();
}

void TapeEcho::clear() noexcept
{
    for (auto& ring : rings)
        std::fill (ring.begin(), ring.end(), 0.0f);

    writeIndex = 0;
    wobblePhase = 0.0;
    currentDelay = 0.38 * sampleRate;
    toneLeft = toneRight = 0.0f;
    lowCutLeft = lowCutRight = 0.0f;
}

void TapeEcho::process (float* left, float* right, int numSamples,
                        float timeMs, float feedback, float tone, float wobble, float mix,
                        bool pingPong) noexcept
{
    if (mix < 0.0005f)
        return;

    // A time that is not a number counts as the shortest, so the gliding delay never takes it in.
    const auto time = timeMs > 5.0f ? std::min (timeMs, longestTimeMs) : 5.0f;
    const auto target = (double) time * 0.001 * sampleRate;
    // tone moves the cutoff exponentially: 0 gives 1200 Hz, 0.5 about 3633 Hz and 1 gives 11000
    // Hz.
    const auto toneCoef = onePoleCoefficient (1200.0 * std::pow (11000.0 / 1200.0, (double) tone), sampleRate);
    const auto lowCoef = onePoleCoefficient (110.0, sampleRate);
    const auto fb = juce::jlimit (0.0f, 0.97f, feedback);
    const auto wobbleSamples = (double) wobble * 0.0035 * sampleRate;
    const auto mask = ringSize - 1;

    auto& ringL = rings[0];
    auto& ringR = rings[1];

    for (int i = 0; i < numSamples; ++i)
    {
        // The echo time glides towards its target, so the repeats bend while it moves.
        wobblePhase += 0.63 / sampleRate;
        // Covers about 63 % of the remaining distance in 2500 samples.
        currentDelay += (target - currentDelay) * 0.0004;
        if (wobblePhase >= 1.0)
            wobblePhase -= 1.0;

        auto d = currentDelay
               + (0.3 * sinCycles (3.7 * wobblePhase) + 0.7 * sinCycles (wobblePhase)) * wobbleSamples;
        // Written as a negation so that a NaN delay also becomes 4. The minimum keeps both
        // interpolated samples behind the slot at writeIndex, which still holds the oldest data
        // until it is written below.
        if (! (d > 4.0))
            d = 4.0;

        auto r = writeIndex - d;
        while (r < 0.0)
            r += ringSize;

        const auto readL = readInterpolated (ringL, r, mask);
        const auto readR = readInterpolated (ringR, r, mask);

        float xL, xR;

        if (pingPong)
        {
            xL = readR * fb + (left[i] + right[i]) * 0.5f;
            // The right line gets no input of its own, so a hit sounds on the left after one echo
            // time and on the right after two.
            xR = readL * fb;
        }
        else
        {
            xL = readL * fb + left[i];
            xR = readR * fb + right[i];
        }

        const auto cL = softClip (1.1f * xL);
        const auto cR = softClip (1.1f * xR);

        // clang-format off
        toneLeft  += (cL - toneLeft)  * toneCoef;
        toneRight += (cR - toneRight) * toneCoef;
        // These follow the content below about 110 Hz; subtracting them in the ring writes makes
        // the low cut.
        lowCutLeft  += (toneLeft  - lowCutLeft)  * lowCoef;
        lowCutRight += (toneRight - lowCutRight) * lowCoef;
        // clang-format on

        ringL[(size_t) writeIndex] = toneLeft - lowCutLeft;
        ringR[(size_t) writeIndex] = toneRight - lowCutRight;

        left[i] += readL * mix;
        right[i] += readR * mix;

        writeIndex = (writeIndex + 1) & mask;
    }
}

float TapeEcho::getEchoTimeMs (bool synced, float division, float freeTimeMs, double bpm) noexcept
{
    if (! synced)
        return freeTimeMs;

    static constexpr double beats[] = { 2.0, 1.5, 1.0, 0.75, 2.0 / 3.0, 0.5, 1.0 / 3.0, 0.25 };

    const auto index = juce::jlimit (0, 7, (int) division);
    const auto tempo = bpm > 30.0 ? bpm : 30.0;
    // 60000 / tempo is one beat in ms, so index 3 at 120 bpm gives 0.75 * 500 = 375 ms. Long
    // results, such as 4000 ms for index 0 at 30 bpm, are limited later by process.
    return (float) (beats[index] * 60000.0 / tempo);
}

double TapeEcho::getHostTempo (juce::AudioPlayHead* playHead)
{
    if (playHead != nullptr)
        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm())
                return *bpm;

    return 120.0;
}
