/*
 * Turns a frequency and q into the normalised coefficients that biquadStep runs on.
 */
#include "processor/filters/Biquad.h"

#include <algorithm>
#include <cmath>

#include <juce_core/juce_core.h>

void Biquad::setCoefficients (double sampleRate, int type, double frequency, double q) noexcept
{
    // The upper limit keeps w at or below 0.9 pi, so alpha stays positive for a positive q; q must
    // not be zero.
    const double limited = frequency < 20.0 ? 20.0 : std::min (frequency, 0.45 * sampleRate);

    const double w = juce::MathConstants<double>::twoPi * limited / sampleRate;
    const double c = std::cos (w);
    const double alpha = std::sin (w) / (2.0 * q);

    double n0, n1, n2;

    if (type == bandPass)
    {
        n0 = alpha;
        n1 = 0.0;
        n2 = -alpha;
    }
    else
    {
        n0 = (1.0 - c) / 2.0;
        n1 = 1.0 - c;
        n2 = (1.0 - c) / 2.0;
    }

    // Dividing everything by a0 here spares biquadStep a division per sample.
    const double a0 = 1.0 + alpha;
    b0 = (float) (n0 / a0);
    b1 = (float) (n1 / a0);
    b2 = (float) (n2 / a0);
    a1 = (float) (-2.0 * c / a0);
    a2 = (float) ((1.0 - alpha) / a0);
}
