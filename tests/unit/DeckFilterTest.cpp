/*
 * Checks two filter classes against closed-form answers. Most of the gain tests build a filter,
 * push a sine through it with measuredGain, and compare the settled gain with a theoretical
 * figure, which expectedGain supplies for the sweep over the seven types. Others read the computed
 * coefficients directly to pin down clamping, or drive the filter far beyond normal levels to
 * check that its state and output stay bounded. Filters carry state from sample to sample, so a
 * measurement needs a fresh filter, cleared state, or enough settling time for the earlier signal
 * to die away.
 */
#include <cmath>
#include <complex>
#include <vector>

#include <gtest/gtest.h>

#include "SignalMeasure.h"
#include "processor/filters/Biquad.h"
#include "processor/filters/DeckFilter.h"

namespace
{
using Complex = std::complex<double>;

// The order matters beyond naming: the loops below run type from 0 to 6, and out-of-range types
// are expected to land on the two ends, moog and bandPass.
constexpr int moog = 0, arp = 1, jupiter = 2, juno = 3, synthex = 4, highPass = 5, bandPass = 6;

// Builds a filter ready to process. Assigning the rate is a plain field write that recomputes
// nothing, so it has to come before setParameters, whose coefficients depend on the ratio of
// cutoff to rate.
DeckFilter makeFilter (double sampleRate, int type, double cutoff, double resonance)
{
    DeckFilter f;
    f.sampleRate = sampleRate;
    f.setParameters (type, cutoff, resonance);
    return f;
}

/** Gain of a processor for a sine of `amplitude` at `frequency`, measured after it settles. */
template <typename Process>
double measuredGain (Process&& process, double frequency, double sampleRate, double amplitude = 0.01)
{
    // Half a second is run and thrown away so that the start-up transient stays out of the
    // measurement. At 48000 Hz that is 24000 samples discarded, then 24000 kept.
    const int settle = (int) (0.5 * sampleRate);
    const int window = (int) (0.5 * sampleRate);
    std::vector<float> out ((size_t) window);

    for (int i = 0; i < settle + window; ++i)
    {
        // The index runs on from the settling part into the window, so the sine has no phase jump
        // that would excite a new transient. The default amplitude of 0.01 keeps saturating stages
        // close to linear, which the small-signal formula assumes.
        const auto x = (float) (amplitude * std::sin (measure::twoPi * frequency * i / sampleRate));
        const float y = process (x);
        if (i >= settle)
            out[(size_t) (i - settle)] = y;
    }

    return measure::toneAmplitude (out.data(), window, frequency, sampleRate) / amplitude;
}

double decibels (double gain) { return 20.0 * std::log10 (gain); }

/** Small-signal response of each type, from its analogue prototype through the prewarped
    bilinear transform: s = j tan (pi f / fs) / tan (pi fc / fs). */
double expectedGain (int type, double cutoff, double resonance, double frequency, double sampleRate)
{
    const double pi = measure::twoPi / 2.0;
    // Normalised so that s = j exactly at the cutoff, whatever the rate. Both tangents carry the
    // same frequency warping as the digital filter, so no separate correction is needed near the
    // top of the band.
    const Complex s (0.0, std::tan (pi * frequency / sampleRate) / std::tan (pi * cutoff / sampleRate));

    struct Ladder
    {
        double feedback, compensation;
    };
    if (type == moog || type == arp || type == juno)
    {
        // Only the three ladder types reach this choice, so the last branch means juno.
        const Ladder ladder = type == moog ? Ladder { 4.0, 0.45 } : type == arp ? Ladder { 4.15, 0.12 }
                                                                                : Ladder { 3.7, 0.3 };
        const double k = ladder.feedback * resonance;
        const Complex stage = 1.0 / (1.0 + s);
        const Complex four = stage * stage * stage * stage;
        // Four equal one-pole stages inside a feedback loop. At the cutoff each stage is 1 / (1 +
        // j), and its fourth power is -0.25, so the denominator reaches zero at k = 4, where
        // self-oscillation begins. For moog at resonance 0.3, k is 1.2 and the gain at the cutoff
        // is 1.54 * 0.25 / 0.7 = 0.55.
        return std::abs ((1.0 + k * ladder.compensation) * four / (1.0 + k * four));
    }

    // The bracket is the gain a low-pass has at its cutoff, and 2R is its inverse. Resonance 0.3
    // gives 28 * 0.09 + 0.6 = 3.12 for synthex, highPass and bandPass, and 16 * 0.09 + 0.55 = 1.99
    // for jupiter.
    const double R = type == jupiter ? 1.0 / (2.0 * (16.0 * resonance * resonance + 0.55))
                                     : 1.0 / (2.0 * (28.0 * resonance * resonance + 0.6));
    const Complex denominator = s * s + 2.0 * R * s + 1.0;

    if (type == highPass)
        return std::abs (s * s / denominator);
    // The factor 2R in the numerator makes the centre gain 1 at any resonance: with s = j, s * s +
    // 1 vanishes and the two remaining terms cancel.
    if (type == bandPass)
        return std::abs (2.0 * R * s / denominator);
    return std::abs (1.0 / denominator);
}
} // namespace

// The cutoff is held between 20 Hz and the lower of 20000 Hz and 0.45 times the rate. At 44100 Hz
// the rate sets the ceiling, 19845; at 96000 Hz 0.45 times the rate is 43200, so the fixed 20000
// applies. Resonance is held between 0 and 1.
TEST (DeckFilter, CutoffAndResonanceAreClamped)
{
    const double pi = measure::twoPi / 2.0;

    struct Case
    {
        double sampleRate, cutoff, actsAs;
    };
    const Case cases[] {
        { 44100.0, 5.0, 20.0 },
        { 44100.0, -300.0, 20.0 },
        { 44100.0, 20000.0, 19845.0 },
        { 44100.0, 1.0e9, 19845.0 },
        { 96000.0, 20000.0, 20000.0 },
        { 96000.0, 30000.0, 20000.0 },
        { 48000.0, 1234.0, 1234.0 },
    };

    for (const auto& c : cases)
    {
        // One type from each family is checked, because the two derive their coefficient from the
        // same tangent in different forms.
        const auto svf = makeFilter (c.sampleRate, jupiter, c.cutoff, 0.5);
        EXPECT_FLOAT_EQ (svf.svfF, (float) std::tan (pi * c.actsAs / c.sampleRate)) << c.cutoff;

        const double f = std::tan (pi * c.actsAs / c.sampleRate);
        const auto ladder = makeFilter (c.sampleRate, moog, c.cutoff, 0.5);
        EXPECT_FLOAT_EQ (ladder.g, (float) (f / (1.0 + f))) << c.cutoff;
    }

    EXPECT_EQ (makeFilter (44100.0, moog, 1000.0, -0.5).k, 0.0f);
    EXPECT_EQ (makeFilter (44100.0, moog, 1000.0, 1.7).k, 4.0f);
    EXPECT_EQ (makeFilter (44100.0, arp, 1000.0, 3.0).k, (float) 4.15);
    // Resonance 9 must act as 1, which gives 28 + 0.6 = 28.6. On the next line -1 must act as 0,
    // leaving 2 * 0.55 = 1.1.
    EXPECT_FLOAT_EQ (makeFilter (44100.0, highPass, 1000.0, 9.0).svfR, (float) (1.0 / (2.0 * 28.6)));
    EXPECT_FLOAT_EQ (makeFilter (44100.0, jupiter, 1000.0, -1.0).svfR, (float) (1.0 / 1.1));
}

TEST (DeckFilter, EachTypeMatchesItsResponseOnSines)
{
    constexpr double sampleRate = 48000.0;
    constexpr double cutoff = 1000.0;

    for (int type = 0; type < 7; ++type)
    {
        for (const double resonance : { 0.0, 0.3 })
        {
            // The tones span three octaves either side of the cutoff, so passband, corner and
            // slope are all compared.
            for (const double frequency : { 125.0, 500.0, 1000.0, 2000.0, 8000.0 })
            {
                auto filter = makeFilter (sampleRate, type, cutoff, resonance);
                const double gain = measuredGain ([&] (float x) { return filter.process (x); }, frequency, sampleRate);
                const double expected = expectedGain (type, cutoff, resonance, frequency, sampleRate);
                // Comparing in decibels makes the tolerance relative: 0.05 dB is about 0.6
                // percent, for a tone deep in the stopband as much as for one in the passband.
                EXPECT_NEAR (decibels (gain), decibels (expected), 0.05)
                    << "type " << type << ", resonance " << resonance << ", " << frequency << " Hz";
            }
        }
    }
}

TEST (DeckFilter, LadderFallsTwentyFourDecibelsPerOctave)
{
    constexpr double sampleRate = 96000.0;

    for (const int type : { moog, arp, juno })
    {
        // The tones lie three and four octaves above the 200 Hz cutoff, where each of the four
        // stages is close to its final 6 dB per octave. The high rate keeps the warping small, so
        // the theoretical step is about -23.98 dB.
        auto filter = makeFilter (sampleRate, type, 200.0, 0.0);
        const double g1 = measuredGain ([&] (float x) { return filter.process (x); }, 1600.0, sampleRate);
        // Clears the memory of the first tone but keeps the coefficients, so the second
        // measurement starts from silence.
        filter.state.fill (0.0f);
        const double g2 = measuredGain ([&] (float x) { return filter.process (x); }, 3200.0, sampleRate);
        EXPECT_NEAR (decibels (g2) - decibels (g1), -24.0, 0.5) << type;
    }
}

TEST (DeckFilter, LadderDcGainFollowsItsCompensation)
{
    struct Case
    {
        int type;
        double resonance, feedback, compensation;
    };
    const Case cases[] {
        // clang-format off
        // Below self-oscillation: a feedback factor under 4.
        { moog, 0.0, 4.0, 0.45 }, { moog, 0.5, 4.0, 0.45 }, { moog, 0.9, 4.0, 0.45 },
        { arp, 0.5, 4.15, 0.12 }, { arp, 0.9, 4.15, 0.12 },
        { juno, 0.5, 3.7, 0.3 },  { juno, 1.0, 3.7, 0.3 },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        auto filter = makeFilter (44100.0, c.type, 1000.0, c.resonance);
        float y = 0.0f;
        // One second of a constant lets the output settle, and only the last sample is used. At
        // zero frequency each stage has gain 1, which reduces the ladder formula to (1 + k *
        // compensation) / (1 + k): moog at 0.5 has k = 2 and gives 1.9 / 3 = 0.633.
        for (int i = 0; i < 44100; ++i)
            y = filter.process (0.01f);

        const double k = c.feedback * c.resonance;
        EXPECT_NEAR (y / 0.01, (1.0 + k * c.compensation) / (1.0 + k), 2e-3) << c.type << " at " << c.resonance;
    }
}

TEST (DeckFilter, BandPassIsUnityAtItsCentreAndHighPassPassesHighs)
{
    constexpr double sampleRate = 44100.0;

    for (const double centre : { 200.0, 1000.0, 5000.0 })
    {
        for (const double resonance : { 0.0, 0.5, 1.0 })
        {
            auto filter = makeFilter (sampleRate, bandPass, centre, resonance);
            const double gain = measuredGain ([&] (float x) { return filter.process (x); }, centre, sampleRate);
            EXPECT_NEAR (gain, 1.0, 2e-3) << centre << " Hz, resonance " << resonance;
        }
    }

    auto highPassFilter = makeFilter (sampleRate, highPass, 200.0, 0.0);
    const auto process = [&] (float x) { return highPassFilter.process (x); };
    EXPECT_NEAR (measuredGain (process, 10000.0, sampleRate), 1.0, 2e-3);
    // 50 Hz is two octaves below the cutoff, and a second-order slope loses 12 dB per octave. The
    // same filter has just carried the 10 kHz tone, whose remains fade during the settling half
    // second.
    EXPECT_NEAR (decibels (measuredGain (process, 50.0, sampleRate)), -24.0, 1.0);
}

TEST (DeckFilter, BandStateStaysWithinFourHoweverHardItIsDriven)
{
    for (const int type : { jupiter, synthex, highPass, bandPass })
    {
        for (const double resonance : { 0.0, 1.0 })
        {
            auto filter = makeFilter (44100.0, type, 300.0, resonance);
            float peak = 0.0f;
            for (int i = 0; i < 44100; ++i)
            {
                // A square wave at a thousand times full scale, flipping every 80 samples. That is
                // about 276 Hz, close to the 300 Hz cutoff, where the band state responds most.
                const float x = (i / 80) % 2 == 0 ? 1000.0f : -1000.0f;
                filter.process (x);
                peak = std::max (peak, std::abs (filter.state[0]));
            }
            EXPECT_LE (peak, 4.0f) << type;

            // Synthex 12 saturates its input first; the others are driven right into the limit.
            if (type != synthex)
            {
                // Exact equality is intended: reaching precisely 4 shows that the limit really
                // took effect, which the upper bound alone would not.
                EXPECT_EQ (peak, 4.0f) << type;
            }
        }
    }
}

TEST (DeckFilter, FullScaleInputAtFullResonanceStaysFinite)
{
    constexpr double sampleRate = 44100.0;

    for (int type = 0; type < 7; ++type)
    {
        for (const double cutoff : { 20.0, 700.0, 19845.0 })
        {
            auto filter = makeFilter (sampleRate, type, cutoff, 1.0);
            // Seeded inside the loop, so each type and cutoff hears the same noise. The seed must
            // not be zero, because a xorshift generator never leaves zero.
            uint32_t noise = 0x12345678u;
            float peak = 0.0f;
            bool finite = true;

            for (int i = 0; i < 10 * (int) sampleRate; ++i)
            {
                float x;
                // The signal changes each second: square, noise, then a 5 kHz sawtooth. The
                // sawtooth plays in seconds 2, 5 and 8, so i ends at 396899 and i * 5000 at
                // 1984495000, which still fits an int. A longer run would need a wider type.
                switch ((i / 44100) % 3)
                {
                    case 0: x = (i / 200) % 2 == 0 ? 1.0f : -1.0f; break;
                    case 1:
                        noise = measure::xorshift (noise);
                        x = (float) noise / 2147483648.0f - 1.0f;
                        break;
                    default: x = 2.0f * (float) ((i * 5000) % 44100) / 44100.0f - 1.0f; break;
                }

                const float y = filter.process (x);
                // Tracked apart from the peak because std::max keeps the old peak when it is
                // compared with NaN, so a NaN output would never show there.
                finite = finite && std::isfinite (y);
                peak = std::max (peak, std::abs (y));
            }

            EXPECT_TRUE (finite) << type << " at " << cutoff;
            EXPECT_LT (peak, 100.0f) << type << " at " << cutoff;
        }
    }
}

TEST (DeckFilter, OutOfRangeTypesActAsTheNearestType)
{
    EXPECT_EQ (makeFilter (44100.0, -3, 1000.0, 0.5).type, moog);
    EXPECT_EQ (makeFilter (44100.0, 99, 1000.0, 0.5).type, bandPass);
}

//==============================================================================
TEST (Biquad, StartsAsAPassThrough)
{
    Biquad b;
    for (const float x : { 0.3f, -1.0f, 0.0f, 0.75f })
        EXPECT_EQ (b.process (x), x);
}

// The expected corner gain of a low-pass is its Q, hence 0.707, while the band-pass is scaled to 1
// at its centre. Two octaves below the centre a Q of 2 leaves roughly 0.13, under the 0.2 limit.
TEST (Biquad, CookbookLowPassAndBandPassAtTheirCornerAndCentre)
{
    constexpr double sampleRate = 48000.0;

    for (const double frequency : { 100.0, 1000.0, 10000.0 })
    {
        Biquad lowPass;
        lowPass.setCoefficients (sampleRate, Biquad::lowPass, frequency, 0.707);
        EXPECT_NEAR (measuredGain ([&] (float x) { return lowPass.process (x); }, frequency, sampleRate), 0.707, 1e-3);

        Biquad bandPass;
        bandPass.setCoefficients (sampleRate, Biquad::bandPass, frequency, 2.0);
        EXPECT_NEAR (measuredGain ([&] (float x) { return bandPass.process (x); }, frequency, sampleRate), 1.0, 1e-3);
        EXPECT_LT (measuredGain ([&] (float x) { return bandPass.process (x); }, frequency / 4.0, sampleRate), 0.2);
    }
}

// Unlike the deck filter there is no fixed 20000 Hz ceiling: 30000 Hz at a rate of 96000 is kept,
// and 50000 Hz falls to 0.45 * 96000 = 43200.
TEST (Biquad, FrequencyIsKeptBetweenTwentyHertzAndFortyFivePercentOfTheRate)
{
    struct Case
    {
        double sampleRate, frequency, actsAs;
        bool bandPass;
    };
    const Case cases[] {
        { 44100.0, 5.0, 20.0, false },
        { 44100.0, -10.0, 20.0, true },
        { 44100.0, 30000.0, 19845.0, false },
        { 44100.0, 21000.0, 19845.0, true },
        { 96000.0, 30000.0, 30000.0, true },
        { 96000.0, 50000.0, 43200.0, false },
    };

    for (const auto& c : cases)
    {
        Biquad b;
        b.setCoefficients (c.sampleRate, c.bandPass ? Biquad::bandPass : Biquad::lowPass, c.frequency, 0.9);
        const auto expected = measure::cookbook (c.bandPass, c.actsAs, 0.9, c.sampleRate);
        EXPECT_FLOAT_EQ (b.b0, (float) expected.b0) << c.frequency;
        // EXPECT_FLOAT_EQ allows a few units in the last place, which is next to nothing around
        // zero, where this coefficient can lie. Adding 1 to both sides turns that into a small
        // absolute tolerance.
        EXPECT_FLOAT_EQ (b.b1 + 1.0f, (float) expected.b1 + 1.0f) << c.frequency;
        EXPECT_FLOAT_EQ (b.b2, (float) expected.b2) << c.frequency;
        EXPECT_FLOAT_EQ (b.a1, (float) expected.a1) << c.frequency;
        EXPECT_FLOAT_EQ (b.a2, (float) expected.a2) << c.frequency;
    }
}
