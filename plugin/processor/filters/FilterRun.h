#pragma once

#include <array>

#include "processor/filters/DeckFilter.h"

/** The longest run runFilters takes. */
inline constexpr int maxFilterRunLength = 128;

/** The most runs runFilters takes at once: three groups of eight. */
inline constexpr int maxFilterRunsAtOnce = 24;

/** One deck's filter running through a chunk, switching to its next coefficients every
    eighth sample from nextUpdate on: output[j] = gain[j] x the filter's response to input[j]. */
struct FilterRun
{
    std::array<float, 4>* state;
    const FilterCoefficients* coefficients;
    const float* input;
    const float* gain;
    float* output;
    int nextUpdate;
};

/** Runs numRuns (1 to maxFilterRunsAtOnce) filters through the same `length` samples (at most
    maxFilterRunLength); the runs' coefficient pointers and update positions are used up. Each
    group of four (runs 0-3, 4-7, ...; of eight in the wide kernels) of one type goes side by
    side in the lanes of vector registers, lane by lane with the same operations as the filter
    on its own, and up to three groups of the same type share one sample loop, so that their
    chains overlap; every run comes out exactly as if it had run alone. */
void runFilters (FilterRun* runs, int numRuns, int length) noexcept;
