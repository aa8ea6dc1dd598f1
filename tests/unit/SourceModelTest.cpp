/*
 * Checks a sound source and its noise generator against references computed in the test itself: a
 * second xorshift step, cookbook filter formulas, closed-form waveforms and tone measurements. A
 * helper builds a source from a rate, type and seed, and a second one renders it sample by sample,
 * carrying the source's state forward between calls. The seed fixes the start phases and the
 * noise, so results can be predicted and repeated exactly. The last three tests copy a prepared
 * source, drive one copy in chunks and the other one sample at a time, and require bit-equal
 * output.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "SignalMeasure.h"
#include "processor/Choices.h"
#include "processor/sources/SourceModel.h"

namespace
{
using namespace Source; // the deck sources by name

SourceModel makeSource (double sampleRate, int type, uint32_t seed = 1234u, double pulseWidth = 0.5)
{
    SourceModel s;
    s.sampleRate = sampleRate;
    s.setSource (type, seed, pulseWidth);
    return s;
}

// Takes the source by reference, so phases, fades and filter states carry over: rendering 31
// samples and then 1 leaves it where a single call for 32 would.
std::vector<float> render (SourceModel& s, double frequency, int numSamples, float level = 1.0f)
{
    std::vector<float> out ((size_t) numSamples);
    for (auto& x : out)
        x = s.renderSample (frequency, level);
    return out;
}

// Equal temperament around note 69 at 440 Hz. Dividing by 12.0 keeps the fraction that an integer
// division would drop. Note 0 gives about 8.2 Hz and note 127 about 12544 Hz.
double noteFrequency (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

// Compares three coefficients with ones computed in double from the wanted frequency and Q. They
// are narrowed to float first because the filter stores floats, and EXPECT_FLOAT_EQ then allows
// for the last few bits of rounding.
void expectCookbook (const Biquad& b, bool bandPass, double frequency, double q, double sampleRate)
{
    const auto expected = measure::cookbook (bandPass, frequency, q, sampleRate);
    EXPECT_FLOAT_EQ (b.b0, (float) expected.b0);
    EXPECT_FLOAT_EQ (b.a1, (float) expected.a1);
    EXPECT_FLOAT_EQ (b.a2, (float) expected.a2);
}
} // namespace

TEST (NextNoise, FollowsTheXorshiftSequenceFromItsSeed)
{
    // The first steps from the seed 0x2545F491, worked out by hand from the generator's definition.
    struct Step
    {
        uint32_t state;
        float value;
    };
    // Each value is its state mapped linearly to the range from -0.87 to 0.87. For example,
    // 0xE124B63A is 0.87947 of 2^32, and (2 * 0.87947 - 1) * 0.87 gives about 0.66027.
    const Step steps[] {
        { 0xE124B63Au, 0.6602715849876404f },
        { 0x8B9A74ABu, 0.0788663998246193f },
        { 0x64E1B3ACu, -0.1843201220035553f },
        { 0x00174626u, -0.8693820834159851f },
    };

    uint32_t state = 0x2545F491u;
    for (const auto& step : steps)
    {
        EXPECT_EQ (nextNoise (state), step.value);
        EXPECT_EQ (state, step.state);
    }

    // Carries on from the state the four steps left behind. Both sequences must stay bit-equal,
    // and the ASSERTs stop at the first mismatch because every later step would differ too.
    uint32_t reference = state;
    for (int i = 0; i < 100000; ++i)
    {
        reference = measure::xorshift (reference);
        ASSERT_EQ (nextNoise (state), measure::noiseValue (reference));
        ASSERT_EQ (state, reference);
    }
}

TEST (NextNoise, StaysWithinItsRange)
{
    uint32_t state = 0x2545F491u;
    // Starting each extreme at the opposite end lets the first value replace both.
    float lowest = 1.0f, highest = -1.0f;
    for (int i = 0; i < 2000000; ++i)
    {
        const float v = nextNoise (state);
        lowest = std::min (lowest, v);
        highest = std::max (highest, v);
    }

    EXPECT_GE (lowest, -0.87f);
    EXPECT_LT (highest, 0.87f);
    // The range must also be used up to its ends. The last 0.001 at either end is about 0.06 % of
    // the whole width, so an even spread puts over a thousand of the two million draws there.
    EXPECT_LT (lowest, -0.869f);
    EXPECT_GT (highest, 0.869f);
}

TEST (SourceModel, SeedsTheSawStartPhasesFromTheNoteSeed)
{
    for (const uint32_t seed : { 1u, 987654321u, 0u })
    {
        const auto s = makeSource (44100.0, strings, seed);
        // Zero is a fixed point of xorshift: every further state would be zero as well. A zero
        // seed is therefore expected to be swapped for this constant.
        uint32_t state = seed != 0 ? seed : 0x9E3779B9u;
        for (int i = 0; i < 5; ++i)
        {
            state = measure::xorshift (state);
            // Noise from -0.87 up to 0.87, shifted by 0.87 and halved, gives a start phase from 0
            // up to 0.87, always inside the first cycle. The comparison is exact, so the sum must
            // be made in float and widened afterwards, as here.
            EXPECT_EQ (s.sawPhases[(size_t) i], 0.5 * (double) (measure::noiseValue (state) + 0.87f)) << seed;
            EXPECT_GE (s.sawPhases[(size_t) i], 0.0);
            EXPECT_LT (s.sawPhases[(size_t) i], 0.87);
        }
        // The five draws advance the source's own noise state, so its noise carries on after them
        // instead of repeating the values that set the phases.
        EXPECT_EQ (s.noiseState, state);
    }
}

TEST (SourceModel, EverySourceRendersBoundedSound)
{
    constexpr double sampleRate = 44100.0;

    for (int type = flute; type <= sine; ++type)
    {
        // These notes run from about 8 Hz to 12.5 kHz, so the same limits are tried with very long
        // cycles and with cycles of under four samples.
        for (const int note : { 0, 36, 69, 108, 127 })
        {
            auto s = makeSource (sampleRate, type, 77u, 0.3);
            const auto out = render (s, noteFrequency (note), 22050);

            float peak = 0.0f;
            // Tracked apart from the peak because std::max (peak, NaN) returns the peak, which
            // would hide a sample that is not a number.
            bool finite = true;
            for (const float x : out)
            {
                finite = finite && std::isfinite (x);
                peak = std::max (peak, std::abs (x));
            }

            EXPECT_TRUE (finite) << type << " at note " << note;
            EXPECT_LE (peak, 4.0f) << type << " at note " << note;
            // The lower limit catches a source that falls silent, which the finite and peak checks
            // would let through.
            EXPECT_GT (measure::rms (out.data(), (int) out.size()), 0.002) << type << " at note " << note;
        }
    }
}

TEST (SourceModel, FluteAndVibesHaveNoSaws)
{
    for (const int type : { flute, vibes })
    {
        auto s = makeSource (48000.0, type);
        EXPECT_EQ (s.numSaws, 0);

        const auto out = render (s, 440.0, 4800);
        for (const float x : out)
            ASSERT_TRUE (std::isfinite (x)) << type;
    }

    EXPECT_EQ (makeSource (48000.0, flute).numPartials, 4);
    EXPECT_EQ (makeSource (48000.0, vibes).numPartials, 3);
    EXPECT_EQ (makeSource (48000.0, violins).numSaws, 5);
}

TEST (SourceModel, VibesPartialsFadeWhileTheKeyIsHeld)
{
    constexpr double sampleRate = 48000.0;
    auto s = makeSource (sampleRate, vibes);
    const auto out = render (s, 440.0, (int) (1.7 * sampleRate));

    // Measured from the output: the fundamental 1.6 s later is at 1/e of where it started.
    const int window = (int) (0.1 * sampleRate);
    const double start = measure::toneAmplitude (out.data(), window, 440.0, sampleRate);
    const double later = measure::toneAmplitude (out.data() + (int) (1.6 * sampleRate), window, 440.0, sampleRate);
    // An exponential fade loses the same factor between any two windows 1.6 s apart, so the fade
    // inside each 0.1 s window cancels out of the ratio. Both windows hold 44 whole cycles of 440
    // Hz.
    EXPECT_NEAR (later / start, std::exp (-1.0), 5e-3);

    // The 9.4 partial is all but gone (time constant 1.6 / 7.4 s).
    EXPECT_NEAR (s.partials[0].level, std::exp (-1.7 / 1.6), 1e-4);
    EXPECT_LT (s.partials[2].level, 1e-3);
    EXPECT_NEAR (s.partials[1].level, std::exp (-1.7 / (1.6 / 2.6)), 1e-4);

    // Flute partials never fade.
    auto f = makeSource (sampleRate, flute);
    render (f, 440.0, 48000);
    EXPECT_EQ (f.partials[0].level, 1.0);
}

TEST (SourceModel, PulseMeanFollowsItsWidth)
{
    constexpr double sampleRate = 48000.0;

    for (const double width : { 0.05, 0.1, 0.25, 0.5, 0.8, 0.95 })
    {
        auto s = makeSource (sampleRate, pulse, 99u, width);
        // 480 Hz: exactly 100 samples a cycle, 480 whole cycles.
        const auto out = render (s, 480.0, 48000);
        double mean = 0.0;
        for (const float x : out)
            mean += x;
        mean /= (double) out.size();
        // A pulse at +1 for the share w of its cycle and at -1 for the rest averages w - (1 - w) =
        // 2w - 1, so a width of 0.25 gives -0.5. Whole cycles keep a cut-off one from shifting the
        // mean.
        EXPECT_NEAR (mean, 2.0 * width - 1.0, 2e-3) << width;
    }
}

TEST (SourceModel, PlainWaveformsStartAtTheFirstDrawnPhase)
{
    const auto fresh = makeSource (48000.0, sine, 4242u);
    uint32_t state = measure::xorshift (4242u);
    const double phase = 0.5 * (double) (measure::noiseValue (state) + 0.87f);

    // Rendering moves the phase on, so the sample is taken from a copy. The first sample must use
    // the drawn phase itself, before any step is added.
    auto s = fresh;
    EXPECT_FLOAT_EQ (s.renderSample (100.0, 1.0f), (float) std::sin (measure::twoPi * phase));

    s = makeSource (48000.0, triangle, 4242u);
    // This triangle is at +1 at phase 0, falls to -1 at phase 0.5 and climbs back. The same seed
    // gives the same start phase as for the sine, and the level of 0.5 scales the result.
    EXPECT_FLOAT_EQ (s.renderSample (100.0, 0.5f), (float) (2.0 * std::abs (2.0 * phase - 1.0) - 1.0) * 0.5f);
}

TEST (SourceModel, SawIsBandLimited)
{
    constexpr double sampleRate = 48000.0;
    constexpr double frequency = 4700.0; // harmonics on multiples of 4700 Hz, aliases on other multiples of 100 Hz
    constexpr int n = 4800;

    auto s = makeSource (sampleRate, saw, 31u);
    // Read before rendering, which advances it, so that the uncorrected saw below starts at the
    // same point of the cycle.
    double phase = s.sawPhases[0];
    const auto bandLimited = render (s, frequency, n);

    std::vector<float> naive ((size_t) n);
    for (auto& x : naive)
    {
        x = (float) (2.0 * phase - 1.0);
        phase += frequency / sampleRate;
        // One subtraction is enough here, since each step is only 4700 / 48000, about 0.098 of a
        // cycle.
        if (phase >= 1.0)
            phase -= 1.0;
    }

    const auto aliasPower = [&] (const std::vector<float>& x) {
        double total = 0.0;
        // Bins are 100 Hz apart and stop at 23900 Hz, below half the rate. Multiples of 47 are the
        // true harmonics and are left out. The sixth harmonic, 28200 Hz, folds back to 19800 Hz,
        // which is bin 198 and counts as alias.
        for (int bin = 1; bin < 240; ++bin)
            if (bin % 47 != 0)
                total += std::pow (measure::toneAmplitude (x.data(), n, bin * 100.0, sampleRate), 2.0);
        return total;
    };

    const double harmonic = measure::toneAmplitude (bandLimited.data(), n, frequency, sampleRate);
    EXPECT_NEAR (harmonic, 4.0 / measure::twoPi, 0.05); // a saw's fundamental is 2/pi

    EXPECT_LT (aliasPower (bandLimited), 0.1 * aliasPower (naive));
}

TEST (SourceModel, FormantsAndTheLowPassStayWithinTheirLimits)
{
    constexpr double sampleRate = 44100.0;
    auto s = makeSource (sampleRate, choir);
    ASSERT_EQ (s.numFormants, 4);

    // Pushed up: the 3900 Hz formant and the 9000 Hz low-pass end at 0.45 x the rate.
    s.setFormantRatio (8.0);
    expectCookbook (s.formantFilters[3], true, 19845.0, 14.0, sampleRate);
    expectCookbook (s.formantFilters[0], true, 6400.0, 7.0, sampleRate);
    expectCookbook (s.lowpass, false, 19845.0, 0.707, sampleRate);
    EXPECT_FLOAT_EQ (s.onePoleCoef, (float) (1.0 - std::exp (-measure::twoPi * 1500.0 * 8.0 / sampleRate)));

    // Pulled down: everything below 20 Hz sits at 20 Hz.
    s.setFormantRatio (1.0 / 1000.0);
    expectCookbook (s.formantFilters[0], true, 20.0, 7.0, sampleRate);
    expectCookbook (s.formantFilters[3], true, 20.0, 14.0, sampleRate);
    expectCookbook (s.lowpass, false, 20.0, 0.707, sampleRate);
}

TEST (SourceModel, NoiseBandFollowsThePitchWithinItsLimit)
{
    constexpr double sampleRate = 44100.0;

    struct Case
    {
        double frequency, bandCentre;
    };
    // For strings the band sits at three times the pitch, up to 0.4 of the sample rate: 1000 Hz
    // gives 3000 Hz, while 8000 Hz would give 24000 Hz and is held at 0.4 * 44100 = 17640 Hz.
    const Case cases[] { { 1000.0, 3000.0 }, { 8000.0, 17640.0 } };

    for (const auto& c : cases)
    {
        auto s = makeSource (sampleRate, strings);
        render (s, c.frequency, 31);
        EXPECT_EQ (s.noiseBandpass.b0, 1.0f) << "retuned only every 32 samples";
        // The 32nd sample since the source was made is the one that retunes the band, which works
        // only because the count carries over from the render before.
        render (s, c.frequency, 1);
        expectCookbook (s.noiseBandpass, true, c.bandCentre, 2.0, sampleRate);
    }

    // The flute's band sits at four times the pitch.
    auto f = makeSource (sampleRate, flute);
    render (f, 500.0, 32);
    expectCookbook (f.noiseBandpass, true, 2000.0, 2.0, sampleRate);
}

TEST (SourceModel, PhasesStayBoundedAboveTheSampleRate)
{
    // A deck tuned up from a high note can play above the sample rate; every source stays bounded.
    for (int type = flute; type <= sine; ++type)
    {
        auto s = makeSource (44100.0, type);
        // Each step is 60000 / 44100, about 1.36 cycles. A wrap that took away only one cycle
        // would let the phase grow by 0.36 a sample, so whole cycles have to come off.
        const auto out = render (s, 60000.0, 44100);
        float peak = 0.0f;
        for (const float x : out)
            peak = std::max (peak, std::abs (x));
        EXPECT_TRUE (std::isfinite (peak)) << type;
        EXPECT_LE (peak, 4.0f) << type;
        EXPECT_LT (s.sawPhases[0], 1.0) << type;
    }
}

TEST (SourceModel, SawBankGivesEachSawAsNextSawWould)
{
    // One to five saws (the lanes take them in pairs), with detunings and a swept pitch that
    // crosses the band-limiting corrections, wraps of more than a cycle and the sample rate.
    constexpr double sampleRate = 48000.0;
    const double cents[] = { -12.0, 7.0, 0.0, 19.0, -3.5 };

    for (int numSaws = 1; numSaws <= SourceModel::maxSaws; ++numSaws)
    {
        auto bank = makeSource (sampleRate, strings, 99u + (uint32_t) numSaws);
        bank.setDetune (numSaws, cents);
        // Copied after the detuning, so both start with the same phases and ratios and can differ
        // only in how they are advanced.
        auto single = bank;

        for (int chunk = 0; chunk < 40; ++chunk)
        {
            double increments[SourceModel::maxChunk];
            float sums[SourceModel::maxChunk];

            for (int j = 0; j < SourceModel::maxChunk; ++j)
            {
                increments[j] = 20.0 * std::pow (1.1, (chunk * SourceModel::maxChunk + j) / 32.0) / sampleRate;
                // Cleared for each chunk because the bank adds to what the buffer already holds.
                sums[j] = 0.0f;
            }

            bank.addSaws (increments, sums, SourceModel::maxChunk);

            for (int j = 0; j < SourceModel::maxChunk; ++j)
            {
                float expected = 0.0f;
                // The bank gets the undetuned increments and applies each saw's ratio itself,
                // while nextSaw expects the ratio already multiplied in. Adding in index order
                // matters, as float sums depend on their order and the match must be exact.
                for (int i = 0; i < numSaws; ++i)
                    expected += single.nextSaw (i, increments[j] * single.sawRatios[(size_t) i]);

                ASSERT_EQ (sums[j], expected) << numSaws << " saws, chunk " << chunk << ", sample " << j;
            }
        }

        // Equal samples do not show where the bank left its phases for the next call, so the
        // stored phases are compared as well.
        for (int i = 0; i < numSaws; ++i)
            EXPECT_EQ (bank.sawPhases[(size_t) i], single.sawPhases[(size_t) i]) << numSaws << " saws";
    }
}

TEST (SourceModel, PartialBankGivesEachPartialAsNextPartialWould)
{
    // One to four partials (the lanes take them in pairs), fading and not, with a swept pitch
    // that wraps the upper partials by more than a cycle a sample near its end.
    constexpr double sampleRate = 48000.0;
    const double ratios[] = { 1.0, 2.7, 5.01, 8.3 };
    const float gains[] = { 0.9f, -0.4f, 0.13f, 0.06f };

    for (int numPartials = 1; numPartials <= SourceModel::maxPartials; ++numPartials)
    {
        for (const double decay : { 0.0, 1.0 })
        {
            auto bank = makeSource (sampleRate, flute, 5u);
            bank.setPartials (numPartials, ratios, gains, decay);
            bank.partialsDecay = decay > 0.5;
            // Puts the first partial just short of a wrap: the sweep starts at 30 / 48000 =
            // 0.000625 of a cycle a sample, so the second step takes it past 1.
            bank.partials[0].phase = 0.999;
            auto single = bank;

            for (int chunk = 0; chunk < 60; ++chunk)
            {
                double increments[SourceModel::maxChunk];
                float sums[SourceModel::maxChunk];

                for (int j = 0; j < SourceModel::maxChunk; ++j)
                {
                    increments[j] = 30.0 * std::pow (1.1, (chunk * SourceModel::maxChunk + j) / 32.0) / sampleRate;
                    // A start value other than zero shows that the partials are added to the
                    // buffer and do not overwrite it. The expected sum starts from the same value,
                    // so the rounding agrees too.
                    sums[j] = 0.25f;
                }

                bank.addPartials (increments, sums, SourceModel::maxChunk);

                for (int j = 0; j < SourceModel::maxChunk; ++j)
                {
                    float expected = 0.25f;
                    for (int i = 0; i < numPartials; ++i)
                        expected += single.nextPartial (i, increments[j]);

                    ASSERT_EQ (sums[j], expected) << numPartials << " partials, decay " << decay
                                                  << ", chunk " << chunk << ", sample " << j;
                }
            }

            for (int i = 0; i < numPartials; ++i)
            {
                EXPECT_EQ (bank.partials[(size_t) i].phase, single.partials[(size_t) i].phase) << numPartials;
                EXPECT_EQ (bank.partials[(size_t) i].level, single.partials[(size_t) i].level) << numPartials;
            }

            // Makes sure that the fade really ran: two copies that both failed to fade would still
            // agree with each other.
            if (decay > 0.5)
            {
                EXPECT_LT (bank.partials[(size_t) numPartials - 1].level, 1.0);
            }
        }
    }
}

TEST (SourceModel, ChunksOfAnyLengthGiveTheSamplesOneByOne)
{
    // Every source, with a pitch gliding through the chunks, so that each stage must hand its
    // state (phases, filters, one-pole, noise band and its retune count) on from one chunk
    // to the next exactly.
    constexpr double sampleRate = 44100.0;
    // One round is 251 samples, which is no multiple of 32, so chunk borders fall at different
    // points of the noise band's retune count from round to round. No length may exceed maxChunk,
    // the size of the buffers below.
    const int lengths[] = { 1, 64, 3, 17, 64, 2, 31, 64, 5 };

    for (int type = flute; type <= sine; ++type)
    {
        auto chunked = makeSource (sampleRate, type, 777u);
        auto oneByOne = chunked;
        int n = 0;

        for (int round = 0; round < 6; ++round)
        {
            for (const int length : lengths)
            {
                double frequencies[SourceModel::maxChunk];
                float out[SourceModel::maxChunk];

                for (int j = 0; j < length; ++j)
                    frequencies[j] = 180.0 * std::pow (2.0, (n + j) / 1500.0);

                chunked.renderChunk (frequencies, 0.7f, out, length);

                for (int j = 0; j < length; ++j)
                    ASSERT_EQ (out[j], oneByOne.renderSample (frequencies[j], 0.7f))
                        << "source " << type << ", sample " << n + j;

                n += length;
            }
        }
    }
}
