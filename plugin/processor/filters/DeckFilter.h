#pragma once

#include <array>
#include <limits>

#include "processor/Choices.h"
#include "processor/filters/FilterSteps.h"

/** The coefficients of a deck's filter, designed by DeckFilter::setParameters, and the
    per-sample step that runs them over a filter state. A copy of them is all a filter needs to
    go on with the same design on another state. */
struct FilterCoefficients
{
    bool isLadder() const noexcept { return FilterType::isLadder (type); }

    float process (std::array<float, 4>& state, float x) const noexcept
    {
        if (isLadder())
            return ladderStep (*this, state, x, type == FilterType::juno24);

        return stateVariableStep (*this, state, x, type);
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
    static constexpr int numTypes = FilterType::count;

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
