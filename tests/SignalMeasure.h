#pragma once

// Measurements on rendered signals for the engine tests.

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace measure
{
constexpr double twoPi = 6.283185307179586476925286766559;

/** Amplitude of the sine component at `frequency` in x[0..n), through a Hann window. */
inline double toneAmplitude (const float* x, int n, double frequency, double sampleRate)
{
    std::complex<double> sum;
    double windowSum = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (twoPi * i / (n - 1));
        sum += w * (double) x[i] * std::polar (1.0, -twoPi * frequency * i / sampleRate);
        windowSum += w;
    }

    return 2.0 * std::abs (sum) / windowSum;
}

/** Frequency from the rising zero crossings of x[0..n), each placed by linear interpolation. */
inline double zeroCrossingFrequency (const float* x, int n, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = 1; i < n; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (i - 1) + (double) x[i - 1] / ((double) x[i - 1] - (double) x[i]);
            if (crossings == 0)
                first = t;
            last = t;
            ++crossings;
        }
    }

    return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}

inline double rms (const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * x[i];
    return n > 0 ? std::sqrt (sum / n) : 0.0;
}

inline double cents (double frequency, double reference)
{
    return 1200.0 * std::log2 (frequency / reference);
}

/** The xorshift generator written out from its definition, to check the engine against. */
inline uint32_t xorshift (uint32_t s)
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

inline float noiseValue (uint32_t state)
{
    return 0.87f * ((float) (state >> 8) / 8388608.0f - 1.0f);
}

/** Audio EQ Cookbook coefficients b0, b1, b2, a1, a2 (normalised by a0). */
struct Cookbook
{
    double b0, b1, b2, a1, a2;
};

inline Cookbook cookbook (bool bandPass, double frequency, double q, double sampleRate)
{
    const double w = twoPi * frequency / sampleRate;
    const double alpha = std::sin (w) / (2.0 * q);
    const double c = std::cos (w);
    const double a0 = 1.0 + alpha;

    if (bandPass)
        return { alpha / a0, 0.0, -alpha / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };

    return { (1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
}
} // namespace measure
