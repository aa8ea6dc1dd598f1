/*
 * Drives the chorus, tape echo and reverb with a second of full-scale signal in 512-sample blocks
 * and checks that the output stays bounded, or at least finite. fullScale builds the stereo input,
 * runInBlocks sends it through an effect in place, and largestMagnitude reduces the result to one
 * number. The stability tests repeat this over four sample rates with a newly prepared effect per
 * case, so no state leaks between cases. The last test compares a used and re-prepared effect with
 * a new one, sample for sample.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "processor/effects/Chorus.h"
#include "processor/effects/ReverbSection.h"
#include "processor/effects/TapeEcho.h"

namespace
{
constexpr int blockSize = 512;

struct Stereo
{
    std::vector<float> left, right;
};

/** One second of full-scale input: a square wave on the left, noise on the right. */
Stereo fullScale (double sampleRate)
{
    const auto total = (int) sampleRate;
    Stereo signal { std::vector<float> ((size_t) total), std::vector<float> ((size_t) total) };
    // The fixed seed gives the same noise on every call, so a failure can be repeated.
    juce::Random random (3);
    // Whole samples only: at 44100 Hz 50.1 becomes 50, which makes a 441 Hz square wave.
    const auto halfPeriod = (int) (sampleRate / 880.0);

    for (int i = 0; i < total; ++i)
    {
        signal.left[(size_t) i] = (i / halfPeriod) % 2 == 0 ? 1.0f : -1.0f;
        signal.right[(size_t) i] = random.nextBool() ? 1.0f : -1.0f;
    }
    return signal;
}

using BlockProcessor = std::function<void (float*, float*, int)>;

void runInBlocks (Stereo& signal, const BlockProcessor& process)
{
    const auto total = (int) signal.left.size();
    // The last block may be short: 44100 samples give 86 full blocks and one of 68.
    for (int start = 0; start < total; start += blockSize)
        process (signal.left.data() + start, signal.right.data() + start, std::min (blockSize, total - start));
}

float largestMagnitude (const Stereo& signal)
{
    float peak = 0.0f;
    for (const auto* channel : { &signal.left, &signal.right })
        for (auto s : *channel)
        {
            // std::max would drop a NaN, because comparing with it is false. Returning infinity
            // instead makes both the upper-limit checks and the isfinite check fail.
            if (! std::isfinite (s))
                return std::numeric_limits<float>::infinity();
            peak = std::max (peak, std::abs (s));
        }
    return peak;
}

const double sampleRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
} // namespace

TEST (EffectsStability, ChorusStaysFiniteAtEveryRateAndMode)
{
    for (auto sampleRate : sampleRates)
        for (int mode : { 1, 2, 3 })
        {
            Chorus chorus;
            chorus.prepare (sampleRate);
            auto signal = fullScale (sampleRate);
            runInBlocks (signal, [&] (float* l, float* r, int n) { chorus.process (l, r, n, mode); });

            // Dry and wet at 0.62 each.
            EXPECT_LE (largestMagnitude (signal), 1.24f + 1.0e-5f) << "mode " << mode << " at " << sampleRate;
        }
}

TEST (EffectsStability, TapeEchoStaysFiniteAtEveryRateWithExtremeSettings)
{
    struct Settings
    {
        float timeMs, feedback, tone, wobble, mix;
        bool pingPong;
    };
    // Some rows go past sensible settings on purpose: a negative time, a feedback of 2 that would
    // grow without limit if used as it stands, and a time of 1000 seconds. The limit of 3 below
    // must hold for these too.
    const std::vector<Settings> extremes {
        { 5.0f, 0.97f, 0.0f, 1.0f, 1.0f, false },
        { 3000.0f, 0.97f, 1.0f, 1.0f, 1.0f, true },
        { -50.0f, 2.0f, 1.0f, 1.0f, 1.0f, false },
        { 1.0e6f, 0.95f, 0.5f, 1.0f, 1.0f, true },
        { 20.0f, 0.95f, 1.0f, 0.0f, 1.0f, true },
    };

    for (auto sampleRate : sampleRates)
        for (const auto& s : extremes)
        {
            TapeEcho echo;
            echo.prepare (sampleRate);
            auto signal = fullScale (sampleRate);
            runInBlocks (signal, [&] (float* l, float* r, int n) { echo.process (l, r, n, s.timeMs, s.feedback, s.tone, s.wobble, s.mix, s.pingPong); });

            // The input plus at most 2 from the clipped, filtered line.
            EXPECT_LE (largestMagnitude (signal), 3.0f) << s.timeMs << " ms at " << sampleRate;
        }
}

TEST (EffectsStability, ReverbStaysFiniteAtEveryRateWithExtremeSettings)
{
    struct Settings
    {
        float size, damping, preDelayMs, tone, width, mix;
    };
    const std::vector<Settings> extremes {
        { 1.0f, 0.0f, 150.0f, 1.0f, 1.0f, 1.0f },
        { 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f },
        { 0.0f, 0.0f, 1000.0f, 1.0f, 1.0f, 1.0f },
    };

    for (auto sampleRate : sampleRates)
        for (const auto& s : extremes)
        {
            ReverbSection reverb;
            reverb.prepare (sampleRate);
            auto signal = fullScale (sampleRate);
            runInBlocks (signal, [&] (float* l, float* r, int n) { reverb.process (l, r, n, s.size, s.damping, s.preDelayMs, s.tone, s.width, s.mix); });

            // Unlike the chorus and echo tests, this one sets no numeric ceiling; it only rejects
            // infinities and NaNs.
            EXPECT_TRUE (std::isfinite (largestMagnitude (signal))) << "size " << s.size << " at " << sampleRate;
        }
}

// prepare empties the lines and resets every position, phase and the echo time, so a
// used effect prepared again sounds exactly like a new one.
TEST (EffectsStability, PrepareAgainSoundsLikeANewEffect)
{
    const auto used = fullScale (48000.0);
    // Two seconds at 48 kHz. The impulses differ in sign and position, so the two channels carry
    // distinct signals.
    Stereo impulse { std::vector<float> (96000, 0.0f), std::vector<float> (96000, 0.0f) };
    impulse.left[0] = 1.0f;
    impulse.right[100] = -1.0f;

    // makeProcess binds an effect by reference, so the effect must outlive the returned function.
    const auto compare = [&] (auto makeProcess, auto& fresh, auto& reused) {
        reused.prepare (44100.0);
        auto warm = used;
        runInBlocks (warm, makeProcess (reused));
        // The warm-up ran at 44100 Hz, so this call has to clear old signal and also replace
        // whatever depended on the old rate.
        reused.prepare (48000.0);
        fresh.prepare (48000.0);

        auto a = impulse, b = impulse;
        runInBlocks (a, makeProcess (fresh));
        runInBlocks (b, makeProcess (reused));
        // Exact equality is intended: a tiny remainder of the warm-up signal would already fail
        // here.
        EXPECT_EQ (a.left, b.left);
        EXPECT_EQ (a.right, b.right);
    };

    {
        Chorus fresh, reused;
        compare ([] (Chorus& c) -> BlockProcessor { return [&c] (float* l, float* r, int n) { c.process (l, r, n, 3); }; },
                 fresh, reused);
    }
    {
        TapeEcho fresh, reused;
        compare ([] (TapeEcho& e) -> BlockProcessor { return [&e] (float* l, float* r, int n) { e.process (l, r, n, 120.0f, 0.6f, 0.5f, 1.0f, 0.7f, true); }; },
                 fresh, reused);
    }
    {
        ReverbSection fresh, reused;
        compare ([] (ReverbSection& v) -> BlockProcessor { return [&v] (float* l, float* r, int n) { v.process (l, r, n, 0.9f, 0.2f, 40.0f, 0.7f, 0.5f, 0.8f); }; },
                 fresh, reused);
    }
}
