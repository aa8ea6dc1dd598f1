#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "processor/FastMath.h"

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
    struct Case { double rate, hz, k, offset; int steps; };

    const Case cases[] = {
        { 44100.0, 0.55, 1.0, 0.0, 16384 },
        { 48000.0, 9.0, 1.0, 0.0, 16384 },
        { 22050.0, 0.9, 2.37, 0.15915494309189535, 65536 },  // wraps about three times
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
