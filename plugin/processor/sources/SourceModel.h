#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "processor/filters/Biquad.h"
#include "processor/sources/Noise.h"

/** Two-sample polynomial band-limited step residual for a phase t and increment dt (cycles). */
inline float polyBlep (double t, double dt) noexcept
{
    if (t < dt)
    {
        const double u = t / dt;
        return (float) (2.0 * u - u * u - 1.0);
    }

    if (t > 1.0 - dt)
    {
        const double u = (t - 1.0) / dt;
        return (float) (u * u + 2.0 * u + 1.0);
    }

    return 0.0f;
}

/** The summed saws of a tape source, normalised by their number and, for the choirs, smoothed
    by a one-pole (its state in onePole, scaled by 3 after it), one sample on: for a float, or
    for several sources of one recipe side by side in vector lanes. */
template <typename Sample>
Sample shapeSawsStep (Sample s, bool normalise, Sample normaliser, bool smooth, Sample& onePole,
                      Sample onePoleCoef) noexcept
{
    if (normalise)
        s = normaliser * s;

    if (smooth)
    {
        onePole = onePole + (s - onePole) * onePoleCoef;
        s = 3.0f * onePole;
    }

    return s;
}

/** One sine partial of a source. */
struct Partial
{
    double phase = 0.0;
    double ratio = 1.0;
    double level = 1.0;
    double decayFactor = 1.0;
    float gain = 1.0f;
};

/** The oscillator of one deck voice. Sources 0 to 7 are modelled tape sources (detuned
    band-limited saws or sine partials, a fixed low-pass, formant band-passes beside a dry path
    and band-passed pink breath noise); sources 8 to 11 are the plain Saw, Pulse, Triangle and
    Sine waveforms. */
struct SourceModel
{
    static constexpr int maxSaws = 5;
    static constexpr int maxPartials = 4;
    static constexpr int maxFormants = 4;
    static constexpr int maxChunk = 128;

    /** Resets the model, loads the recipe of source `type` and seeds the saw start phases and
        the breath noise (a seed of 0 is replaced). Ends with setFormantRatio (1). */
    void setSource (int type, uint32_t noiseSeed, double pulseWidth) noexcept;

    /** Scales the formant centres, the low-pass cutoff and the one-pole cutoff by `ratio`. */
    void setFormantRatio (double ratio) noexcept;

    /** Returns the next sample at the played `frequency` (Hz), scaled by `level`. */
    float renderSample (double frequency, float level) noexcept
    {
        float sample;
        renderChunk (&frequency, level, &sample, 1);
        return sample;
    }

    /** Renders the next numSamples samples (at most maxChunk) into out, the played frequency
        (Hz) of each in `frequencies`, scaled by `level`: the samples renderSample would give
        one by one. Each stage runs through all the samples before the next begins. */
    void renderChunk (const double* frequencies, float level, float* out, int numSamples) noexcept;

    /** The summed saws' normaliser and one-pole smoother (its state in onePole), one sample on. */
    float shapeSaws (float s, float& onePole) const noexcept;

    /** Renders the oscillators of the next numSamples samples into out. For the plain
        waveforms these are the finished samples and the result is false; for the modelled tape
        sources the result is true, and filterChunk finishes them. */
    bool renderOscillators (const double* frequencies, float level, float* out, int numSamples) noexcept;

    /** Runs the one-pole, the low-pass, the formants beside the dry path and the breath noise
        through the oscillators of a tape source in samples, in place, and scales them by level. */
    void filterChunk (const double* frequencies, float* samples, float level, int numSamples) noexcept;

    /** Uses the first `count` detunings (cents) for the saw bank. */
    void setDetune (int count, const double* cents) noexcept;

    /** Loads `count` sine partials; with decay > 0.5 partial i dies away with a time constant
        of 1.6 / (1.6 i^2 + 1) seconds. */
    void setPartials (int count, const double* ratios, const float* gains, double decay) noexcept;

    /** Adds the next numSamples samples of the detuned saws into s, one saw after another, as
        nextSaw would give them; increments holds the played frequency in cycles per sample. */
    void addSaws (const double* increments, float* s, int numSamples) noexcept;

    /** The next sample of saw `index` at `increment` cycles per sample. */
    float nextSaw (int index, double increment) noexcept;

    /** Adds the next numSamples samples of the sine partials into s, one partial after
        another, as nextPartial would give them; increments holds the played frequency in
        cycles per sample. */
    void addPartials (const double* increments, float* s, int numSamples) noexcept;

    /** The next sample of partial `index` at the played `increment` cycles per sample, at its
        level and gain; then its level decays one sample, if the partials decay. */
    float nextPartial (int index, double increment) noexcept;

private:
    template <bool wide>
    bool renderOscillatorsHere (const double* frequencies, float level, float* out, int numSamples) noexcept;

public:
    double sampleRate = 44100.0;
    double pulseWidth = 0.5;
    double lowpassBaseHz = 8000.0;
    double onePoleBaseHz = 1500.0;
    double noiseBandRatio = 3.0;
    int type = 0;
    int numSaws = 0;
    int numFormants = 0;
    int numPartials = 0;
    int noiseRetuneCounter = 0;
    float sawMixGain = 1.0f;
    float sawNormaliser = 1.0f; // sawMixGain / sqrt (numSaws), set with the detunings
    float dryLevel = 1.0f;
    float noiseLevel = 0.0f;
    float outputGain = 1.0f;
    float onePoleState = 0.0f;
    float onePoleCoef = 0.2f;
    bool useLowpass = false;
    bool useOnePole = false;
    bool partialsDecay = false;
    std::array<double, maxSaws> sawPhases {};
    std::array<double, maxSaws> sawRatios { 1.0, 1.0, 1.0, 1.0, 1.0 };
    std::array<Partial, maxPartials> partials {};
    std::array<Biquad, maxFormants> formantFilters {};
    std::array<double, maxFormants> formantBaseHz {};
    std::array<double, maxFormants> formantQ {};
    std::array<float, maxFormants> formantGains {};
    Biquad lowpass;
    Biquad noiseBandpass;
    uint32_t noiseState = 0x2545F491u;
    std::array<float, 3> pinkState {};
};
