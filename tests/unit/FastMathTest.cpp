#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "processor/filters/BiquadLanes.h"
#include "processor/sources/Noise.h"
#include "processor/vector/FastMath.h"
#include "processor/vector/Lanes.h"
#include "processor/vector/SoftClip.h"

TEST (Exp2Small, MatchesTheLibraryToTheLastBitOverTheTapeDeviationRange)
{
    constexpr double ulp = std::numeric_limits<double>::epsilon();

    // Beyond 1/8 the library takes over, so its results are exact there.
    for (double x = -0.3; x <= 0.3; x += 1.0 / 4096.0 + 1.0e-9)
    {
        const double expected = std::exp2 (x);
        EXPECT_NEAR (exp2Small (x), expected, expected * ulp) << "x = " << x;
    }

    EXPECT_EQ (exp2Small (0.0), 1.0);
    EXPECT_EQ (exp2Small (3.0), 8.0);
    EXPECT_TRUE (std::isnan (exp2Small (std::numeric_limits<double>::quiet_NaN())));
}

TEST (SineRotor, StaysOnTheSineOfItsPhaseThroughLongBlocksAndWraps)
{
    // A slow phase wrapping at 1, followed by a rotor on k * phase + offset that restarts on
    // every wrap (k = 1 is the wow and flutter, k = 2.37 the dropout's second sine).
    struct Case
    {
        double rate, hz, k, offset;
        int steps;
    };

    const Case cases[] = {
        { 44100.0, 0.55, 1.0, 0.0, 16384 },
        { 48000.0, 9.0, 1.0, 0.0, 16384 },
        { 22050.0, 0.9, 2.37, 0.15915494309189535, 65536 }, // wraps about three times
        { 192000.0, 1.05, 1.0, 0.0, 16384 },
    };

    for (const auto& c : cases)
    {
        const double increment = c.hz / c.rate;
        double phase = 0.93;

        SineRotor rotor;
        rotor.start (c.k * phase + c.offset, c.k * increment);

        double worst = 0.0;
        int wraps = 0;

        for (int i = 0; i < c.steps; ++i)
        {
            phase += increment;
            double value;

            if (phase >= 1.0)
            {
                phase -= 1.0;
                ++wraps;
                value = rotor.resync (c.k * phase + c.offset);
            }
            else
            {
                value = rotor.step();
            }

            worst = std::max (worst, std::abs (value - std::sin (6.283185307179586 * (c.k * phase + c.offset))));
        }

        EXPECT_GE (wraps, 1) << c.hz << " Hz at " << c.rate;
        EXPECT_LT (worst, 1.0e-11) << c.hz << " Hz at " << c.rate;
    }
}

TEST (Exp2SmallChunk, GivesExp2SmallForEveryValueAndLength)
{
    // Values inside the polynomial's range, at its edges, beyond them and not numbers at all,
    // over lengths that leave an odd value for the scalar tail.
    const double values[] = { 0.0, 1.0e-6, -0.05, 0.1, 0.125, -0.125, 0.1250001, -0.4, 3.0,
                              std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                              -0.0831, 0.0003 };
    constexpr int numValues = (int) std::size (values);

    for (int length = 0; length <= numValues; ++length)
    {
        double out[numValues];
        exp2SmallChunk (values, out, length);

        for (int i = 0; i < length; ++i)
        {
            const double expected = exp2Small (values[i]);
            if (std::isnan (expected))
                EXPECT_TRUE (std::isnan (out[i])) << "length " << length << ", x = " << values[i];
            else
                EXPECT_EQ (out[i], expected) << "length " << length << ", x = " << values[i];
        }
    }
}

TEST (SinCyclesLanes, GiveTheScalarSineAndFloorInEveryLane)
{
    // Phases on and beside the fold at a quarter cycle and the rounding at half a cycle, whole
    // numbers, signed zeros, magnitudes where the lanes' rounding trick ends (2^52) and beyond,
    // and a sweep through several cycles either side of zero.
    std::vector<double> phases { 0.0, -0.0, 0.25, -0.25, 0.2500000000000001, -0.2500000000000001,
                                 0.5, -0.5, 0.4999999999999999, 1.0, -1.0, 3.0, 1.0e-300, -1.0e-300,
                                 0.75, -0.75, 4503599627370495.5, -4503599627370495.5, 4503599627370496.0,
                                 -4503599627370497.0, 9007199254740993.0, 1.0e17, -1.0e17, 123456.789 };
    for (double x = -3.0; x <= 3.0; x += 0.000977 + 1.0e-12)
        phases.push_back (x);
    if (phases.size() % 2 != 0)
        phases.push_back (0.1);

    for (size_t i = 0; i < phases.size(); i += 2)
    {
        double sines[2], floors[2];
        sinCyclesOf (DoubleLanes::load (phases.data() + i)).store (sines);
        floorOf (DoubleLanes::load (phases.data() + i)).store (floors);

        for (size_t k = 0; k < 2; ++k)
        {
            const double x = phases[i + k];
            EXPECT_EQ (sines[k], sinCycles (x)) << "x = " << x;
            EXPECT_EQ (std::signbit (sines[k]), std::signbit (sinCycles (x))) << "x = " << x;
            EXPECT_EQ (floors[k], floorOf (x)) << "x = " << x;
            EXPECT_EQ (floors[k], std::floor (x)) << "x = " << x;
        }
    }

    // Phases in [0, 1), through the sine without the floor, two and four at a time.
    std::vector<double> unitPhases { 0.0, 1.0e-300, 0.25, 0.2500000000000001, 0.4999999999999999, 0.5,
                                     0.5000000000000001, 0.75, 0.7499999999999999, 0.9999999999999999 };
    for (double x = 0.0; x < 1.0; x += 0.000731)
        unitPhases.push_back (x);
    while (unitPhases.size() % 4 != 0)
        unitPhases.push_back (0.3);

    for (size_t i = 0; i < unitPhases.size(); i += 4)
    {
        const auto* x = unitPhases.data() + i;
        const auto quad = sinUnitCyclesOf (Twin<Twin<DoubleLanes>> ({ DoubleLanes::load (x), DoubleLanes::load (x + 2) },
                                                                    { DoubleLanes::of (x[3], x[2]), DoubleLanes::of (x[1], x[0]) }));
        double sines[8];
        quad.low.low.store (sines);
        quad.low.high.store (sines + 2);
        quad.high.low.store (sines + 4);
        quad.high.high.store (sines + 6);

        for (size_t k = 0; k < 4; ++k)
        {
            EXPECT_EQ (sines[k], sinCycles (x[k])) << "x = " << x[k];
            EXPECT_EQ (sines[7 - k], sinCycles (x[k])) << "x = " << x[k];
            EXPECT_EQ (sinUnitCyclesOf (x[k]), sinCycles (x[k])) << "x = " << x[k];
        }
    }

    // The scalar form is the sine it claims to be.
    for (double x = -2.0; x <= 2.0; x += 0.0123)
        EXPECT_NEAR (sinCycles (x), std::sin (6.283185307179586 * x), 5.0e-14) << "x = " << x;
}

TEST (SoftClipLanes, GivesTheScalarClipperInEveryLane)
{
    std::vector<float> inputs { 0.0f, -0.0f, 1.0e-40f, -1.0e-40f, 3.0f, -3.0f, 2.9999998f, 3.0000002f, 1.0e30f, -1.0e30f };
    for (float x = -4.0f; x <= 4.0f; x += 0.0137f)
        inputs.push_back (x);
    while (inputs.size() % 4 != 0)
        inputs.push_back (0.5f);

    for (size_t i = 0; i < inputs.size(); i += 4)
    {
        float out[4];
        softClip (Lanes::load (inputs.data() + i)).store (out);

        for (size_t k = 0; k < 4; ++k)
        {
            const float expected = softClip (inputs[i + k]);
            EXPECT_EQ (out[k], expected) << "x = " << inputs[i + k];
            EXPECT_EQ (std::signbit (out[k]), std::signbit (expected)) << "x = " << inputs[i + k];
        }
    }

    float nan[4];
    softClip (Lanes (std::numeric_limits<float>::quiet_NaN())).store (nan);
    EXPECT_TRUE (std::isnan (nan[0]));
}

TEST (NoiseLanes, GiveEachLaneTheSequenceOfItsOwnState)
{
    // Seeds with high bits set catch a signed shift or conversion, the last one the
    // largest state there is.
    const uint32_t seeds[4] = { 1u, 0x9E3779B9u, 0x80000000u, 0xFFFFFFFFu };
    auto states = BitLanes::of (seeds[0], seeds[1], seeds[2], seeds[3]);
    uint32_t scalar[4] = { seeds[0], seeds[1], seeds[2], seeds[3] };

    for (int step = 0; step < 5000; ++step)
    {
        const Lanes values = nextNoise (states);

        for (int k = 0; k < 4; ++k)
        {
            const float expected = nextNoise (scalar[k]);
            ASSERT_EQ (values[k], expected) << "lane " << k << ", step " << step;
            ASSERT_EQ (states[k], scalar[k]) << "lane " << k << ", step " << step;
        }
    }
}

/** Three different filters in lanes 0..2, the other lanes left as pass-through biquads: each
    lane must run as its own biquad, and the states must come back to their filters. */
template <typename Values>
void checkBiquadLanes()
{
    Biquad filters[Values::size];
    filters[0].setCoefficients (48000.0, Biquad::lowPass, 900.0, 0.707);
    filters[1].setCoefficients (48000.0, Biquad::bandPass, 2500.0, 6.0);
    filters[2].setCoefficients (44100.0, Biquad::bandPass, 12000.0, 1.2);
    filters[2].s1 = 0.25f; // a state carried in from an earlier chunk
    filters[2].s2 = -0.125f;

    BiquadLanesOf<Values> lanes;
    lanes.load ([&filters] (int k) -> Biquad& { return filters[k]; });

    Biquad singles[Values::size];
    std::copy (std::begin (filters), std::end (filters), singles);
    uint32_t noise = 12345u;

    for (int j = 0; j < 2000; ++j)
    {
        float x[Values::size];
        for (auto& value : x)
            value = nextNoise (noise);

        const Values y = lanes.process (Values::load (x));

        for (int k = 0; k < Values::size; ++k)
        {
            const float expected = singles[k].process (x[k]);
            ASSERT_EQ (y[k], expected) << "lane " << k << " of " << Values::size << ", sample " << j;
            if (k >= 3)
            {
                ASSERT_EQ (y[k], x[k]) << "pass-through lane " << k << ", sample " << j;
            }
        }
    }

    lanes.storeStates ([&filters] (int k) -> Biquad& { return filters[k]; });

    for (int k = 0; k < Values::size; ++k)
    {
        EXPECT_EQ (filters[k].s1, singles[k].s1) << "lane " << k;
        EXPECT_EQ (filters[k].s2, singles[k].s2) << "lane " << k;
    }
}

TEST (BiquadLanes, RunEachLaneAsItsOwnBiquadAndHandTheStatesBack)
{
    checkBiquadLanes<Lanes>();
    checkBiquadLanes<FloatOctet>();
}
