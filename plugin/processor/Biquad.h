#pragma once

/** A second-order section in transposed direct form II. The sources use it for their formant
    band-passes, their fixed low-pass and the band-pass of their breath noise.
    A new biquad passes its input through unchanged. */
struct Biquad
{
    static constexpr int lowPass = 0;
    static constexpr int bandPass = 2;

    /** Designs the Audio EQ Cookbook low-pass (type lowPass) or band-pass with 0 dB peak gain
        (type bandPass). The frequency is kept between 20 Hz and 0.45 x sampleRate.
        The states are left alone. */
    void setCoefficients (double sampleRate, int type, double frequency, double q) noexcept;

    float process (float x) noexcept
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    float a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
};
