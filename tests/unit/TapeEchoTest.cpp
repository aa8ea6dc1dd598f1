#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "SignalMeasure.h"
#include "StereoSignal.h"
#include "processor/effects/TapeEcho.h"
#include "processor/vector/SoftClip.h"

namespace
{
struct EchoSettings
{
    float timeMs = 100.0f, feedback = 0.0f, tone = 1.0f, wobble = 0.0f, mix = 1.0f;
    bool pingPong = false;
};

using Stereo = StereoSignal;

void run (TapeEcho& echo, Stereo& signal, const EchoSettings& s, int blockSize = 512)
{
    const auto total = (int) signal.left.size();

    for (int start = 0; start < total; start += blockSize)
        echo.process (signal.left.data() + start, signal.right.data() + start,
                      std::min (blockSize, total - start),
                      s.timeMs, s.feedback, s.tone, s.wobble, s.mix, s.pingPong);
}

/** Runs silence long enough for the echo time to settle on its target. */
void settle (TapeEcho& echo, const EchoSettings& s)
{
    Stereo silence (60000);
    run (echo, silence, s);
}

int indexOfPeak (const std::vector<float>& samples, int from, int to)
{
    auto best = from;
    for (int i = from; i < to; ++i)
        if (std::abs (samples[(size_t) i]) > std::abs (samples[(size_t) best]))
            best = i;
    return best;
}

float peakIn (const std::vector<float>& samples, int from, int to)
{
    float peak = 0.0f;
    for (int i = from; i < to; ++i)
        peak = std::max (peak, std::abs (samples[(size_t) i]));
    return peak;
}

/** What one pass through the feedback path makes of an impulse: driven by 1.1 into the
    soft clipper, then the tone low-pass and the 110 Hz low cut, at their first sample. */
float firstRepeatOf (float impulse, float tone, double sampleRate)
{
    const auto twoPi = juce::MathConstants<double>::twoPi;
    const auto toneCoef = (float) (1.0 - std::exp (-twoPi * 1200.0 * std::pow (11000.0 / 1200.0, (double) tone) / sampleRate));
    const auto lowCoef = (float) (1.0 - std::exp (-twoPi * 110.0 / sampleRate));
    const auto toneOut = softClip (1.1f * impulse) * toneCoef;
    return toneOut - toneOut * lowCoef;
}
} // namespace

TEST (TapeEcho, EchoTimeRuleForFreeAndSyncedTimes)
{
    struct Case
    {
        bool synced;
        float division;
        float freeMs;
        double bpm;
        float expectedMs;
    };
    const std::vector<Case> cases {
        { false, 2.0f, 380.0f, 120.0, 380.0f },
        { true, 2.0f, 380.0f, 120.0, 500.0f },         // "1/4" at 120
        { true, 0.0f, 380.0f, 120.0, 1000.0f },        // "1/2"
        { true, 1.0f, 380.0f, 120.0, 750.0f },         // "1/4 dotted"
        { true, 3.0f, 380.0f, 120.0, 375.0f },         // "1/8 dotted"
        { true, 4.0f, 380.0f, 120.0, 1000.0f / 3.0f }, // "1/4 T"
        { true, 6.0f, 380.0f, 120.0, 500.0f / 3.0f },  // "1/8 T"
        { true, 7.0f, 380.0f, 120.0, 125.0f },         // "1/16"
        { true, 2.9f, 380.0f, 120.0, 500.0f },         // the index is truncated
        { true, 12.0f, 380.0f, 120.0, 125.0f },        // and clamped to the last division
        { true, 2.0f, 380.0f, 20.0, 2000.0f },         // a tempo below 30 counts as 30
        { true, 2.0f, 380.0f, 0.0, 2000.0f },
        { true, 0.0f, 380.0f, 30.0, 4000.0f }, // beyond the longest time: clamped when played
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (TapeEcho::getEchoTimeMs (c.synced, c.division, c.freeMs, c.bpm), c.expectedMs)
            << "division " << c.division << " at " << c.bpm << " bpm";
}

TEST (TapeEcho, HostTempoComesFromThePlayHeadElse120)
{
    struct FixedPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> position;
        juce::Optional<PositionInfo> getPosition() const override { return position; }
    };

    EXPECT_EQ (TapeEcho::getHostTempo (nullptr), 120.0);

    FixedPlayHead playHead;
    EXPECT_EQ (TapeEcho::getHostTempo (&playHead), 120.0);

    playHead.position = juce::AudioPlayHead::PositionInfo();
    EXPECT_EQ (TapeEcho::getHostTempo (&playHead), 120.0);

    playHead.position->setBpm (87.5);
    EXPECT_EQ (TapeEcho::getHostTempo (&playHead), 87.5);
}

// An impulse fed once the echo time has settled comes back exactly one echo time later.
TEST (TapeEcho, ImpulseReturnsAfterTheEchoTimeAtEveryRate)
{
    struct Case
    {
        double sampleRate;
        float timeMs;
        int expectedSamples;
    };
    const std::vector<Case> cases {
        { 44100.0, 250.0f, 11025 },
        { 48000.0, TapeEcho::getEchoTimeMs (true, 2.0f, 0.0f, 120.0), 24000 }, // "1/4" at 120: 500 ms
        { 44100.0, TapeEcho::getEchoTimeMs (true, 2.0f, 0.0f, 20.0), 88200 },  // 2000 ms
        { 48000.0, TapeEcho::getEchoTimeMs (true, 0.0f, 0.0f, 30.0), 144000 }, // 4000 ms clamped to 3000
        { 48000.0, 1.0f, 240 },                                                // clamped up to 5 ms
        { 96000.0, 3000.0f, 288000 },
        { 192000.0, 1500.0f, 288000 },
        { 192000.0, 3000.0f, 576000 }, // longer than 2^18 samples
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.timeMs << " ms at " << c.sampleRate);

        EchoSettings settings;
        settings.timeMs = c.timeMs;

        TapeEcho echo;
        echo.prepare (c.sampleRate);
        settle (echo, settings);

        Stereo signal (c.expectedSamples + 2000);
        signal.left[0] = 1.0f;
        signal.right[0] = 0.5f;
        run (echo, signal, settings);

        EXPECT_EQ (indexOfPeak (signal.left, 1, (int) signal.left.size()), c.expectedSamples);
        EXPECT_EQ (indexOfPeak (signal.right, 1, (int) signal.right.size()), c.expectedSamples);
        EXPECT_NEAR (signal.left[(size_t) c.expectedSamples], firstRepeatOf (1.0f, settings.tone, c.sampleRate), 1.0e-4);
        EXPECT_NEAR (signal.right[(size_t) c.expectedSamples], firstRepeatOf (0.5f, settings.tone, c.sampleRate), 1.0e-4);
    }
}

TEST (TapeEcho, EchoTimeGlidesFrom380Ms)
{
    constexpr double sampleRate = 48000.0;
    EchoSettings settings; // 100 ms

    TapeEcho echo;
    echo.prepare (sampleRate);

    Stereo signal (20000);
    signal.left[0] = 1.0f;
    run (echo, signal, settings);

    // The delay starts at 0.38 s and moves 0.04 % of the way to 100 ms per sample; the
    // impulse comes back when the elapsed time catches up with the delay.
    const auto target = 0.1 * sampleRate;
    auto delay = 0.38 * sampleRate;
    int expected = 0;
    for (int t = 0; t < 20000; ++t)
    {
        delay += (target - delay) * 0.0004;
        if (t >= delay)
        {
            expected = t;
            break;
        }
    }

    ASSERT_GT (expected, 4800);
    EXPECT_NEAR (indexOfPeak (signal.left, 1, 20000), expected, 1);
}

TEST (TapeEcho, PingPongRepeatsAlternateStartingOnTheLeft)
{
    constexpr double sampleRate = 48000.0;
    constexpr int echoSamples = 4800;

    EchoSettings settings;
    settings.feedback = 0.5f;
    settings.tone = 0.6f;
    settings.pingPong = true;

    TapeEcho echo;
    echo.prepare (sampleRate);
    settle (echo, settings);

    Stereo signal (4 * echoSamples);
    signal.left[0] = 1.0f; // the input enters in mono, at half level
    run (echo, signal, settings);

    // The first repeat is the half-level input through one pass of the feedback path.
    EXPECT_NEAR (signal.left[echoSamples], firstRepeatOf (0.5f, settings.tone, sampleRate), 1.0e-4);
    EXPECT_EQ (signal.right[echoSamples], 0.0f);

    for (int repeat = 1; repeat <= 3; ++repeat)
    {
        SCOPED_TRACE (testing::Message() << "repeat " << repeat);
        const auto from = repeat * echoSamples - 5, to = repeat * echoSamples + 300;
        const auto onLeft = peakIn (signal.left, from, to), onRight = peakIn (signal.right, from, to);

        if (repeat % 2 == 1)
            EXPECT_GT (onLeft, 1000.0f * onRight);
        else
            EXPECT_GT (onRight, 1000.0f * onLeft);

        EXPECT_GT (std::max (onLeft, onRight), 0.01f);
    }
}

TEST (TapeEcho, MixBelowThresholdPassesTheBlockAndFreezesTheEcho)
{
    constexpr double sampleRate = 48000.0;
    constexpr int echoSamples = 4800;

    EchoSettings on;
    TapeEcho echo;
    echo.prepare (sampleRate);
    settle (echo, on);

    Stereo impulse (1000);
    impulse.left[0] = impulse.right[0] = 1.0f;
    run (echo, impulse, on);

    // While the mix is below 0.0005 the block passes untouched and the echo stands still.
    EchoSettings off = on;
    off.mix = 0.0004f;
    juce::Random random (7);
    Stereo noise (10000);
    for (size_t i = 0; i < noise.left.size(); ++i)
        noise.left[i] = noise.right[i] = random.nextFloat() * 2.0f - 1.0f;
    auto passed = noise;
    run (echo, passed, off);
    EXPECT_EQ (passed.left, noise.left);
    EXPECT_EQ (passed.right, noise.right);

    // Switched on again, the line resumes where it stopped: the impulse returns
    // 4800 - 1000 samples later, as if the pause had not been.
    Stereo resumed (echoSamples);
    run (echo, resumed, on);
    EXPECT_EQ (indexOfPeak (resumed.left, 0, echoSamples), echoSamples - 1000);
    EXPECT_NEAR (resumed.left[echoSamples - 1000], firstRepeatOf (1.0f, on.tone, sampleRate), 1.0e-4);
}

TEST (TapeEcho, MixAtThresholdRuns)
{
    constexpr double sampleRate = 48000.0;
    EchoSettings settings;
    settings.mix = 0.0005f;

    TapeEcho echo;
    echo.prepare (sampleRate);
    settle (echo, settings);

    Stereo signal (5000);
    signal.left[0] = 1.0f;
    run (echo, signal, settings);

    EXPECT_EQ (signal.left[0], 1.0f); // the dry signal keeps its full level
    EXPECT_NEAR (signal.left[4800], 0.0005f * firstRepeatOf (1.0f, settings.tone, sampleRate), 1.0e-7);
}

// The loop gain of 1.1 * 0.97 exceeds one, so only the clipper keeps the repeats bounded:
// the clipped value is at most 1, and what is written after the tone and low cut at most 2.
TEST (TapeEcho, HighFeedbackStaysBoundedByTheClipper)
{
    constexpr double sampleRate = 48000.0;

    std::vector<float> outputs[2];
    const float feedbacks[] = { 0.97f, 5.0f };

    for (int k = 0; k < 2; ++k)
    {
        EchoSettings settings;
        settings.timeMs = 50.0f;
        settings.feedback = feedbacks[k];

        TapeEcho echo;
        echo.prepare (sampleRate);

        Stereo signal (20 * 48000);
        juce::Random random (11);
        for (int i = 0; i < 4800; ++i)
            signal.left[(size_t) i] = signal.right[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;

        run (echo, signal, settings);

        const auto lastSecond = (int) signal.left.size() - 48000;
        for (const auto* channel : { &signal.left, &signal.right })
        {
            for (auto s : *channel)
                ASSERT_TRUE (std::isfinite (s));

            const auto peak = peakIn (*channel, lastSecond, (int) channel->size());
            EXPECT_LE (peak, 2.0f);
            EXPECT_GT (peak, 0.1f); // the saturated loop is still sounding after 20 s
        }

        outputs[k] = signal.left;
    }

    EXPECT_EQ (outputs[0], outputs[1]); // feedback is clamped to 0.97
}

TEST (TapeEcho, ATimeThatWasNotANumberLeavesNoTrace)
{
    // The delay glides towards its target; a target that is not a number must not stick in it,
    // or the echo would stay at its shortest once the time is good again.
    TapeEcho echo;
    echo.prepare (48000.0);

    EchoSettings broken;
    broken.timeMs = std::numeric_limits<float>::quiet_NaN();
    Stereo silence (2048);
    run (echo, silence, broken);

    EchoSettings settings; // 100 ms
    settle (echo, settings);

    Stereo signal (4800 + 2000);
    signal.left[0] = 1.0f;
    run (echo, signal, settings);

    EXPECT_EQ (indexOfPeak (signal.left, 1, (int) signal.left.size()), 4800);
}

namespace
{
/** A tone burst under a Hann window, so that its spectrum stays close to its frequency. */
std::vector<float> toneBurst (int length, double frequency, double sampleRate)
{
    std::vector<float> burst ((size_t) length);
    for (int i = 0; i < length; ++i)
        burst[(size_t) i] = (float) ((0.5 - 0.5 * std::cos (measure::twoPi * i / (length - 1)))
                                     * std::sin (measure::twoPi * frequency * i / sampleRate));
    return burst;
}

struct Energy
{
    double sum = 0.0, centre = 0.0; // the energy and the time its centre lies at
};

Energy energyIn (const std::vector<float>& x, int from, int to)
{
    Energy e;
    double moment = 0.0;
    for (int i = std::max (0, from); i < std::min (to, (int) x.size()); ++i)
    {
        const auto power = (double) x[(size_t) i] * x[(size_t) i];
        e.sum += power;
        moment += power * i;
    }
    e.centre = e.sum > 0.0 ? moment / e.sum : -1.0;
    return e;
}

/** The gain of a one-pole low-pass y += (x - y) * a with its cutoff at `hz`, at `frequency`. */
std::complex<double> onePole (double hz, double frequency, double sampleRate)
{
    const auto a = 1.0 - std::exp (-measure::twoPi * hz / sampleRate);
    return a / (1.0 - (1.0 - a) * std::polar (1.0, -measure::twoPi * frequency / sampleRate));
}

/** What one pass through the feedback path does to a quiet tone: the drive of 1.1 into
    the clipper, the tone low-pass (1200 Hz at tone 0 to 11 kHz at tone 1, evenly in
    octaves) and the 110 Hz low cut. */
std::complex<double> passResponse (float tone, double frequency, double sampleRate)
{
    const auto toneHz = 1200.0 * std::pow (11000.0 / 1200.0, (double) tone);
    return 1.1 * onePole (toneHz, frequency, sampleRate) * (1.0 - onePole (110.0, frequency, sampleRate));
}

/** How many samples one pass through the path holds a burst at this frequency back
    (its group delay), beside the echo time. */
double passDelay (float tone, double frequency, double sampleRate)
{
    constexpr double step = 0.01; // Hz
    const auto turn = std::arg (passResponse (tone, frequency + step, sampleRate)
                                / passResponse (tone, frequency - step, sampleRate));
    return -turn / (measure::twoPi * 2.0 * step / sampleRate);
}
} // namespace

// Every repeat comes one echo time after the one before, on its side, at the level the
// feedback gives it: each pass multiplies the repeat by the feedback and by what the path
// does to it. Ping-pong sends the input, in mono, to the left and alternates the sides.
TEST (TapeEcho, EachRepeatComesAtItsTimeOnItsSideAtTheLevelTheFeedbackGivesIt)
{
    struct Case
    {
        double sampleRate;
        float feedback, tone, mix;
        bool pingPong;
    };
    const std::vector<Case> cases {
        { 44100.0, 0.3f, 1.0f, 1.0f, false },
        { 48000.0, 0.7f, 0.0f, 0.5f, false },
        { 96000.0, 0.95f, 0.5f, 1.0f, false },
        { 48000.0, 0.6f, 1.0f, 0.8f, true },
        { 44100.0, 0.95f, 0.2f, 1.0f, true },
    };
    constexpr double frequency = 1000.0;
    constexpr int repeats = 5;
    constexpr float leftLevel = 0.01f, rightLevel = 0.004f; // quiet: the clipper stays linear

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "feedback " << c.feedback << ", tone " << c.tone << ", mix " << c.mix
                                         << (c.pingPong ? ", ping-pong" : "") << " at " << c.sampleRate);
        EchoSettings settings;
        settings.timeMs = 150.0f;
        settings.feedback = c.feedback;
        settings.tone = c.tone;
        settings.mix = c.mix;
        settings.pingPong = c.pingPong;

        TapeEcho echo;
        echo.prepare (c.sampleRate);
        settle (echo, settings);

        const int echoSamples = juce::roundToInt (0.15 * c.sampleRate);
        const auto burst = toneBurst (echoSamples / 2, frequency, c.sampleRate);
        Stereo signal ((repeats + 1) * echoSamples);
        for (size_t i = 0; i < burst.size(); ++i)
        {
            signal.left[i] = leftLevel * burst[i];
            signal.right[i] = rightLevel * burst[i];
        }

        const auto input = energyIn (signal.left, 0, echoSamples);
        run (echo, signal, settings);

        const auto pass = std::abs (passResponse (c.tone, frequency, c.sampleRate));
        const auto delay = echoSamples + passDelay (c.tone, frequency, c.sampleRate);
        const auto monoLevel = 0.5 * (leftLevel + rightLevel);

        for (int k = 1; k <= repeats; ++k)
        {
            SCOPED_TRACE (testing::Message() << "repeat " << k);
            const int from = k * echoSamples - echoSamples / 4, to = from + echoSamples;
            const auto left = energyIn (signal.left, from, to), right = energyIn (signal.right, from, to);

            // The first pass carries the input; each further one the repeat before it, fed back.
            const auto level = c.mix * std::pow (pass, k) * std::pow ((double) c.feedback, k - 1);

            std::vector<std::pair<Energy, double>> heard; // each side, with the level it should have
            if (! c.pingPong)
                heard = { { left, leftLevel * level }, { right, rightLevel * level } };
            else if (k % 2 == 1)
                heard = { { left, monoLevel * level }, { right, 0.0 } };
            else
                heard = { { left, 0.0 }, { right, monoLevel * level } };

            for (const auto& [energy, expected] : heard)
            {
                const auto measured = std::sqrt (energy.sum / input.sum) * leftLevel;

                if (expected == 0.0)
                {
                    EXPECT_LT (measured, 1.0e-6 * monoLevel * level) << "the silent side";
                    continue;
                }

                EXPECT_NEAR (measured / expected, 1.0, 0.002);
                EXPECT_NEAR (energy.centre, input.centre + k * delay, 0.1);
            }
        }
    }
}

// The wobble swings the echo time like a worn transport: a slow sine of 0.63 Hz with a
// third of its weight in a faster one at 3.7 times that rate (which starts again at each
// turn of the slow one), 3.5 ms each way at full wobble. Short pulses fed fourteen times a
// second come back when the wobbling delay has caught up with them.
TEST (TapeEcho, WobbleSwingsTheEchoTimeAtItsRateAndDepth)
{
    struct Case
    {
        double sampleRate;
        float wobble;
    };
    const std::vector<Case> cases { { 44100.0, 1.0f }, { 96000.0, 0.4f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "wobble " << c.wobble << " at " << c.sampleRate);
        const double echoSamples = 0.1 * c.sampleRate;
        const int spacing = juce::roundToInt (0.07 * c.sampleRate), pulseLength = 33;
        const int settled = 60000, length = (int) (3.3 * c.sampleRate);

        /** The delay, in samples, at the n-th sample since the echo was prepared. */
        auto delayAt = [&] (double n, float wobble) {
            const auto cycles = 0.63 * (n + 1.0) / c.sampleRate;
            const auto phase = cycles - std::floor (cycles);
            const auto swing = 0.3 * std::sin (measure::twoPi * 3.7 * phase) + 0.7 * std::sin (measure::twoPi * phase);
            return echoSamples + swing * wobble * 0.0035 * c.sampleRate;
        };

        /** Where each pulse comes back, for this much wobble. */
        auto returns = [&] (float wobble) {
            EchoSettings settings;
            settings.wobble = wobble;

            TapeEcho echo;
            echo.prepare (c.sampleRate);
            Stereo silence (settled);
            run (echo, silence, settings);

            Stereo signal (length);
            for (int start = 0; start + spacing < length; start += spacing)
                for (int i = 0; i < pulseLength; ++i)
                    signal.left[(size_t) (start + i)] = 0.01f * (float) (0.5 - 0.5 * std::cos (measure::twoPi * i / (pulseLength - 1)));
            run (echo, signal, settings);

            std::vector<double> centres;
            for (int start = 0; start + spacing < length; start += spacing)
            {
                // Sent at `sent`, a pulse comes back at the t where t - delay (t) = sent.
                const double sent = start + (pulseLength - 1) / 2.0;
                double back = sent + echoSamples;
                for (int step = 0; step < 20; ++step)
                    back = sent + delayAt (settled + back, wobble);

                if (back + 50.0 < length)
                    centres.push_back (energyIn (signal.left, (int) back - 50, (int) back + 50).centre - back);
            }
            return centres;
        };

        // Without wobble every pulse returns after the echo time (plus the path's own small
        // delay); with it, each returns where the wobbling delay puts it.
        const auto steady = returns (0.0f);
        const auto wobbling = returns (c.wobble);
        ASSERT_EQ (steady.size(), wobbling.size());
        ASSERT_GT (steady.size(), 30u);

        for (size_t i = 0; i < steady.size(); ++i)
        {
            SCOPED_TRACE (testing::Message() << "pulse " << i);
            EXPECT_NEAR (steady[i], steady[0], 0.01);
            EXPECT_NEAR (wobbling[i], steady[0], 0.2); // measured within 0.1 sample
        }
    }
}
