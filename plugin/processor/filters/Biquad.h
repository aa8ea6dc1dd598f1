#pragma once

/** One sample of a biquad in transposed direct form II, for a Biquad or for several side by
    side in vector lanes (BiquadLanes): any filter with the members b0, b1, b2, a1, a2 and the
    states s1, s2. */
template <typename Filter, typename Sample>
Sample biquadStep (Filter& f, Sample x) noexcept
{
    const Sample y = f.b0 * x + f.s1;
    f.s1 = f.b1 * x - f.a1 * y + f.s2;
    f.s2 = f.b2 * x - f.a2 * y;
    return y;
}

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

    float process (float x) noexcept { return biquadStep (*this, x); }

    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    float a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
};
