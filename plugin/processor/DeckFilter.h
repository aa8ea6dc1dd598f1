#pragma once

#include <algorithm>
#include <array>
#include <limits>

#include "SoftClip.h"

/** The coefficients of a deck's filter, designed by DeckFilter::setParameters, and the
    per-sample step that runs them over a filter state. A copy of them is all a filter needs to
    go on with the same design on another state. */
struct FilterCoefficients
{
    bool isLadder() const noexcept { return type == 0 || type == 1 || type == 3; }

    float process (std::array<float, 4>& state, float x) const noexcept
    {
        if (isLadder())
            return processLadder (state, x);

        return processStateVariable (state, x);
    }

    int type = 0;
    float g = 0.1f;
    float k = 0.0f;
    float drive = 1.0f;
    float compensation = 0.0f;
    float oneMinusG = 0.9f;
    float g2 = 0.01f;
    float g3 = 0.001f;
    float g4 = 0.0001f;
    float ladderNorm = 1.0f;
    float svfF = 0.1f;
    float svfR = 0.5f;
    float svfH = 0.9f;

private:
    float processLadder (std::array<float, 4>& state, float x) const noexcept
    {
        const float s1 = oneMinusG * state[0];
        const float s2 = oneMinusG * state[1];
        const float s3 = oneMinusG * state[2];
        const float s4 = oneMinusG * state[3];

        const float sum = g3 * s1 + g2 * s2 + g * s3 + s4;
        const float u = (drive * x * (1.0f + k * compensation) - k * sum) * ladderNorm;

        const bool saturateEveryStage = type == 3;

        const float y1 = g * softClip (u) + s1;
        state[0] = 2.0f * y1 - state[0];

        const float y2 = g * (saturateEveryStage ? softClip (y1) : y1) + s2;
        state[1] = 2.0f * y2 - state[1];

        const float y3 = g * (saturateEveryStage ? softClip (y2) : y2) + s3;
        state[2] = 2.0f * y3 - state[2];

        const float y4 = g * (saturateEveryStage ? softClip (y3) : y3) + s4;
        state[3] = 2.0f * y4 - state[3];

        return y4 / drive;
    }

    float processStateVariable (std::array<float, 4>& state, float x) const noexcept
    {
        if (type == 4)
            x = softClip (drive * x) / drive;

        const float hp = (x - (2.0f * svfR + svfF) * state[0] - state[1]) * svfH;

        const float t1 = svfF * hp;
        const float bp = t1 + state[0];
        state[0] = bp + t1;

        const float t2 = svfF * bp;
        const float lp = t2 + state[1];
        state[1] = lp + t2;

        // However hard it is driven, the band integrator stays within +-4.
        state[0] = std::clamp (state[0], -4.0f, 4.0f);

        if (type == 5)
            return hp;

        if (type == 6)
            return 2.0f * svfR * bp;

        return lp;
    }
};

/** The deck's filter, seven types over two structures:

    | type | name           | structure                                                     |
    |------|----------------|---------------------------------------------------------------|
    | 0    | "Moog 24"      | four-pole ladder, saturating input                            |
    | 1    | "ARP 24"       | four-pole ladder, saturating input, hotter drive              |
    | 2    | "Jupiter 12"   | state-variable low-pass                                       |
    | 3    | "Juno 24"      | four-pole ladder, saturating input and between the stages     |
    | 4    | "Synthex 12"   | state-variable low-pass behind a saturating input stage       |
    | 5    | "High-pass 12" | state-variable high-pass                                      |
    | 6    | "Band-pass 12" | state-variable band-pass, unity gain at the centre            |

    The ladder is made of trapezoidal one-pole stages with its feedback loop solved in closed
    form; the state-variable filter is trapezoidal too. Both share the four `state` values:
    the ladder uses all four, the state-variable filter state[0] (band) and state[1] (low). */
struct DeckFilter : FilterCoefficients
{
    static constexpr int numTypes = 7;

    /** Stores the type and designs its coefficients from the cutoff (kept between 20 Hz and
        min (0.45 x sampleRate, 20000)) and the resonance (kept within 0..1); the same
        arguments at the same rate as last time leave the coefficients as they are.
        The states are left alone. */
    void setParameters (int newType, double cutoffHz, double resonance) noexcept;

    float process (float x) noexcept { return FilterCoefficients::process (state, x); }

    const FilterCoefficients& getCoefficients() const noexcept { return *this; }

    double sampleRate = 44100.0;
    std::array<float, 4> state {};

    // What the coefficients were last designed for; a NaN cutoff means not yet designed.
    double designedCutoffHz = std::numeric_limits<double>::quiet_NaN();
    double designedResonance = 0.0;
    double designedSampleRate = 0.0;
};
