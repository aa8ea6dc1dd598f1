#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <juce_core/juce_core.h>

#include "processor/effects/Chorus.h"

namespace
{
constexpr int blockSize = 512;

void runInBlocks (Chorus& chorus, std::vector<float>& left, std::vector<float>& right, int mode)
{
    const auto total = (int) left.size();

    for (int start = 0; start < total; start += blockSize)
        chorus.process (left.data() + start, right.data() + start, std::min (blockSize, total - start), mode);
}

std::vector<float> noise (int numSamples, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> samples ((size_t) numSamples);
    for (auto& s : samples)
        s = random.nextFloat() * 2.0f - 1.0f;
    return samples;
}
} // namespace

// A linear ramp survives linear interpolation exactly, so the wet part of each output
// sample tells how far back the delay line was read: the delay in samples.
TEST (Chorus, DelaysSwingOppositeWaysAroundTheCentreOfEachMode)
{
    struct Case
    {
        double sampleRate;
        int mode;
        double rateHz, depthMs, centreMs;
    };
    const std::vector<Case> cases {
        { 44100.0, 1, 0.5, 1.6, 7.0 },   // "I": 5.4 .. 8.6 ms, once per 2 s
        { 44100.0, 2, 0.83, 2.2, 8.0 },  // "II"
        { 44100.0, 3, 9.8, 0.45, 3.5 },  // "I + II"
        { 192000.0, 2, 0.83, 2.2, 8.0 }, // the longest delay at the highest rate
    };

    constexpr double slope = 1.0 / 4096.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " at " << c.sampleRate);

        const auto period = (int) std::ceil (c.sampleRate / c.rateHz);
        const auto start = (int) std::ceil (0.012 * c.sampleRate); // once the line holds 12 ms
        const auto total = start + period;

        std::vector<float> left ((size_t) total), right ((size_t) total);
        for (int t = 0; t < total; ++t)
            left[(size_t) t] = right[(size_t) t] = (float) (slope * t);

        Chorus chorus;
        chorus.prepare (c.sampleRate);
        runInBlocks (chorus, left, right, c.mode);

        const auto delayAt = [&] (const std::vector<float>& out, int t) {
            const auto dry = slope * t;
            const auto wet = out[(size_t) t] / 0.62 - dry;
            return (dry - wet) / slope;
        };

        const auto msToSamples = 0.001 * c.sampleRate;
        const auto centre = c.centreMs * msToSamples;
        double minL = 1.0e9, maxL = -1.0e9;
        int downwardCrossing = -1;

        for (int t = start; t < start + period; ++t)
        {
            const auto dL = delayAt (left, t);
            const auto dR = delayAt (right, t);

            minL = std::min (minL, dL);
            maxL = std::max (maxL, dL);

            if (downwardCrossing < 0 && dL < centre && delayAt (left, t - 1) >= centre)
                downwardCrossing = t;

            ASSERT_NEAR (dL + dR, 2.0 * centre, 0.1) << "at sample " << t;
        }

        EXPECT_NEAR (minL, (c.centreMs - c.depthMs) * msToSamples, 0.1);
        EXPECT_NEAR (maxL, (c.centreMs + c.depthMs) * msToSamples, 0.1);

        // The left delay starts at the centre, lengthens first, and is back at the centre
        // on its way down half a cycle later.
        EXPECT_NEAR (downwardCrossing, c.sampleRate / (2.0 * c.rateHz), 2.0);
    }
}

TEST (Chorus, EveryModeLowersTheDrySignalTo0Point62)
{
    for (int mode : { 1, 2, 3 })
    {
        std::vector<float> left (256, 0.0f), right (256, 0.0f);
        left[0] = 1.0f;
        right[0] = -0.5f;

        Chorus chorus;
        chorus.prepare (48000.0);
        chorus.process (left.data(), right.data(), 256, mode);

        // The shortest delay is over 3 ms, so the first sample is the dry signal alone.
        EXPECT_FLOAT_EQ (left[0], 0.62f) << "mode " << mode;
        EXPECT_FLOAT_EQ (right[0], -0.31f) << "mode " << mode;
    }
}

TEST (Chorus, ModeOffPassesTheBlockAndKeepsTheChorusState)
{
    const auto signal = noise (6000, 1);
    const auto other = noise (3000, 2);

    Chorus reference;
    reference.prepare (44100.0);
    auto refL = signal, refR = signal;
    runInBlocks (reference, refL, refR, 1);

    Chorus chorus;
    chorus.prepare (44100.0);

    auto offL = other, offR = other;
    runInBlocks (chorus, offL, offR, 0);
    EXPECT_EQ (offL, other);
    EXPECT_EQ (offR, other);

    auto outL = signal, outR = signal;
    runInBlocks (chorus, outL, outR, 1);
    EXPECT_EQ (outL, refL);
    EXPECT_EQ (outR, refR);
}

TEST (Chorus, ModesAboveThreePlayAsModeI)
{
    const auto signal = noise (20000, 3);

    Chorus modeI, modeSeven;
    modeI.prepare (48000.0);
    modeSeven.prepare (48000.0);

    auto aL = signal, aR = signal, bL = signal, bR = signal;
    runInBlocks (modeI, aL, aR, 1);
    runInBlocks (modeSeven, bL, bR, 7);

    EXPECT_EQ (aL, bL);
    EXPECT_EQ (aR, bR);
}
