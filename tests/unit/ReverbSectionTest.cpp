/*
 * Checks the reverb section against a model built on juce::Reverb and against its own output under
 * other settings or block sizes. Test signals are seeded noise or a single impulse, which run()
 * sends through the section in place, block by block, so a test that needs the input later keeps a
 * copy. A section must be prepared before its first run and holds its tail between runs; tests
 * therefore use fresh sections unless the kept state is what they examine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "StereoSignal.h"
#include "processor/effects/ReverbSection.h"

namespace
{
// The defaults are fully wet without pre-delay. Mix 1 still leaves the dry signal at 1 - 0.35 =
// 0.65, the factor the impulse and first-block tests use.
struct ReverbSettings
{
    float size = 0.6f, damping = 0.5f, preDelayMs = 0.0f, tone = 1.0f, width = 1.0f, mix = 1.0f;
};

using Stereo = StereoSignal;

// Overwrites the signal with the output. The last block may be shorter: 66150 samples in blocks of
// 512 make 129 full blocks and one of 102.
void run (ReverbSection& reverb, Stereo& signal, const ReverbSettings& s, int blockSize = 512)
{
    const auto total = (int) signal.left.size();

    for (int start = 0; start < total; start += blockSize)
        reverb.process (signal.left.data() + start, signal.right.data() + start,
                        std::min (blockSize, total - start),
                        s.size, s.damping, s.preDelayMs, s.tone, s.width, s.mix);
}

// Noise fills the first burstLength samples, which must not exceed numSamples; the rest leaves
// room for the tail. The channels get independent draws and different ranges, -1 to 1 and -0.5 to
// 0.5, so swapped or merged channels would show. The same seed repeats the same signal.
Stereo noiseBurst (int numSamples, int burstLength, juce::int64 seed)
{
    Stereo signal (numSamples);
    juce::Random random (seed);
    for (int i = 0; i < burstLength; ++i)
    {
        signal.left[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
        signal.right[(size_t) i] = random.nextFloat() - 0.5f;
    }
    return signal;
}

/** The section's expected output, built from the framework's reverberator run fully wet
    on the pre-delayed input, a one-pole tone low-pass from 1800 Hz (tone 0) to 15 kHz
    (tone 1), and the mix law: dry * (1 - 0.35 mix) + wet * 1.4 mix. */
Stereo expectedOutput (const Stereo& input, const ReverbSettings& s, double sampleRate)
{
    juce::Reverb::Parameters parameters;
    // Keeps the room size between 0.3 and 0.99 for sizes 0 to 1; size 0.8 gives 0.852.
    parameters.roomSize = 0.69f * s.size + 0.3f;
    parameters.damping = s.damping;
    parameters.wetLevel = 1.0f;
    parameters.dryLevel = 0.0f;
    parameters.width = s.width;

    juce::Reverb reverb;
    reverb.setParameters (parameters);
    reverb.setSampleRate (sampleRate); // starts the gains at the values just set

    const auto total = (int) input.left.size();
    // Whole samples only, as in the section. The model has no upper limit, so it matches only for
    // delays within the section's 16383 samples.
    const auto p = (int) std::floor (s.preDelayMs * 0.001 * sampleRate);

    Stereo wet (total);
    for (int i = p; i < total; ++i)
    {
        wet.left[(size_t) i] = input.left[(size_t) (i - p)];
        wet.right[(size_t) i] = input.right[(size_t) (i - p)];
    }
    reverb.processStereo (wet.left.data(), wet.right.data(), total);

    // The cutoff moves exponentially with tone: 0.4 gives 1800 * 8.333^0.4, about 4200 Hz, and at
    // 44.1 kHz a coefficient of about 0.45.
    const auto toneCoef = (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * 1800.0 * std::pow (15000.0 / 1800.0, (double) s.tone) / sampleRate));
    Stereo out (total);
    float toneL = 0.0f, toneR = 0.0f;
    for (int i = 0; i < total; ++i)
    {
        toneL += (wet.left[(size_t) i] - toneL) * toneCoef;
        toneR += (wet.right[(size_t) i] - toneR) * toneCoef;
        out.left[(size_t) i] = (1.0f - 0.35f * s.mix) * input.left[(size_t) i] + 1.4f * s.mix * toneL;
        out.right[(size_t) i] = (1.0f - 0.35f * s.mix) * input.right[(size_t) i] + 1.4f * s.mix * toneR;
    }
    return out;
}

float peakOf (const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (auto s : samples)
        peak = std::max (peak, std::abs (s));
    return peak;
}

void expectNear (const std::vector<float>& actual, const std::vector<float>& expected, float tolerance)
{
    // A failed ASSERT leaves this helper alone, at the first differing sample; the calling test
    // goes on to its next check.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR (actual[i], expected[i], tolerance) << "at sample " << i;
}
} // namespace

TEST (ReverbSection, OutputFollowsTheMixLaw)
{
    constexpr double sampleRate = 44100.0;

    // 0.0005 lies just above the level where the section passes blocks through. Its dry gain is
    // 0.999825, and that loss of up to 1.75e-4 exceeds the tolerance of 1e-5, so a bypass would be
    // noticed.
    for (float mix : { 0.0005f, 0.3f, 1.0f })
    {
        SCOPED_TRACE (testing::Message() << "mix " << mix);

        ReverbSettings settings;
        settings.size = 0.8f;
        settings.damping = 0.3f;
        settings.preDelayMs = 20.0f;
        settings.tone = 0.4f;
        settings.width = 0.7f;
        settings.mix = mix;

        const auto input = noiseBurst (66150, 2205, 5);

        ReverbSection reverb;
        reverb.prepare (sampleRate);
        auto output = input;
        run (reverb, output, settings);

        const auto expected = expectedOutput (input, settings, sampleRate);
        expectNear (output.left, expected.left, 1.0e-5f);
        expectNear (output.right, expected.right, 1.0e-5f);
    }
}

// The reverberator needs more than 25 ms before its first echo, so right after prepare the
// output is the lowered dry signal alone: nothing of the dry signal reaches the wet path.
TEST (ReverbSection, FirstBlockAfterPrepareCarriesOnlyTheLoweredDry)
{
    ReverbSection reverb;
    reverb.prepare (48000.0);

    // 1024 samples at 48 kHz last 21.3 ms, which ends before the first echo.
    auto signal = noiseBurst (1024, 1024, 9);
    const auto input = signal;
    run (reverb, signal, ReverbSettings {});

    for (size_t i = 0; i < input.left.size(); ++i)
    {
        ASSERT_FLOAT_EQ (signal.left[i], 0.65f * input.left[i]) << "at sample " << i;
        ASSERT_FLOAT_EQ (signal.right[i], 0.65f * input.right[i]) << "at sample " << i;
    }
}

// The wet response of an impulse with a pre-delay is the response without one, shifted by
// the pre-delay in whole samples.
TEST (ReverbSection, PreDelayShiftsTheWetSignalByWholeSamples)
{
    struct Case
    {
        double sampleRate;
        float preDelayMs;
        int expectedSamples;
    };
    const std::vector<Case> cases {
        { 44100.0, 20.0f, 882 },
        { 48000.0, 150.0f, 7200 },
        { 48000.0, 0.03f, 1 },       // 1.44 samples: the whole part
        { 192000.0, 150.0f, 16383 }, // the line's limit
    };

    // Returns the wet impulse response of a fresh section. Only sample 0 carries dry signal, so
    // correcting that one sample is enough.
    const auto wetOf = [] (double sampleRate, float preDelayMs, int total) {
        ReverbSettings settings;
        settings.preDelayMs = preDelayMs;

        Stereo signal (total);
        signal.left[0] = 1.0f;
        signal.right[0] = 0.5f;

        ReverbSection reverb;
        reverb.prepare (sampleRate);
        run (reverb, signal, settings);

        signal.left[0] -= 0.65f; // take away the lowered dry impulse
        signal.right[0] -= 0.65f * 0.5f;
        return signal;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.preDelayMs << " ms at " << c.sampleRate);

        // Leaves 100 ms of response after the shift, enough to get past the reverberator's first
        // echo.
        const auto total = c.expectedSamples + (int) (0.1 * c.sampleRate);
        const auto plain = wetOf (c.sampleRate, 0.0f, total);
        const auto delayed = wetOf (c.sampleRate, c.preDelayMs, total);

        // Without this, two silent responses would agree and the comparison below would prove
        // nothing.
        ASSERT_GT (peakOf (plain.left), 0.01f);

        for (int i = 0; i < total; ++i)
        {
            const auto shifted = i - c.expectedSamples;
            const auto expectedL = shifted >= 0 ? plain.left[(size_t) shifted] : 0.0f;
            const auto expectedR = shifted >= 0 ? plain.right[(size_t) shifted] : 0.0f;
            ASSERT_NEAR (delayed.left[(size_t) i], expectedL, 1.0e-6f) << "at sample " << i;
            ASSERT_NEAR (delayed.right[(size_t) i], expectedR, 1.0e-6f) << "at sample " << i;
        }
    }
}

TEST (ReverbSection, MixBelowThresholdPassesTheBlockAndKeepsTheTail)
{
    const auto burst = noiseBurst (4096, 512, 13);

    // Both sections get the same burst, then only one gets the nearly dry block. Exactly equal
    // tails afterwards show that this block neither fed its noise into the reverberator nor let
    // the tail run on.
    ReverbSection paused, reference;
    paused.prepare (44100.0);
    reference.prepare (44100.0);

    auto a = burst, b = burst;
    run (paused, a, ReverbSettings {});
    run (reference, b, ReverbSettings {});

    ReverbSettings off;
    off.mix = 0.0004f;
    auto passed = noiseBurst (3000, 3000, 17);
    const auto untouched = passed;
    run (paused, passed, off);
    EXPECT_EQ (passed.left, untouched.left);
    EXPECT_EQ (passed.right, untouched.right);

    // Switched on again, the section resumes from the state it stopped in.
    Stereo tailA (20000), tailB (20000);
    run (paused, tailA, ReverbSettings {});
    run (reference, tailB, ReverbSettings {});
    EXPECT_EQ (tailA.left, tailB.left);
    EXPECT_EQ (tailA.right, tailB.right);
}

TEST (ReverbSection, BlocksLongerThanAnyBeforeGiveTheSameSound)
{
    ReverbSettings settings;
    // At 48 kHz this is about 1680 samples, longer than a small block and shorter than a large
    // one, so the delay is tested both across and within blocks.
    settings.preDelayMs = 35.0f;
    settings.tone = 0.3f;

    const auto input = noiseBurst (30000, 4000, 21);

    ReverbSection small, large;
    small.prepare (48000.0);
    large.prepare (48000.0);

    auto a = input, b = input;
    run (small, a, settings, 512);
    run (large, b, settings, 10000);

    expectNear (b.left, a.left, 1.0e-6f);
    expectNear (b.right, a.right, 1.0e-6f);
}
