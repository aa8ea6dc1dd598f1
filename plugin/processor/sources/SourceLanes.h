#pragma once

#include "processor/sources/SourceModel.h"

/** One deck's part in a run of modelled tape sources of one kind: its source, the
    chunk it works on and its tape stage (age and hiss after the source, then the fade). */
struct SourceLane
{
    SourceModel* source;
    const double* frequencies; // the played frequency of each sample
    float* samples;            // the oscillators in, the tape stage's output out
    float level;

    float* ageState;      // the age low-pass's state, carried from chunk to chunk
    const float* ageDips; // the dropout dips, or null with the age stage off
    float ageCoef, ageDrive, ageNormaliser;
    const float* hissShare; // the hiss to add, or null with the hiss off
    const float* fades;     // the tape's fade, or null for an endless tape
};

/** How many tape sources finishTapeSources takes at once: eight where the wide kernels run,
    four elsewhere. */
int tapeSourcesAtOnce() noexcept;

/** Finishes one to tapeSourcesAtOnce() tape sources of one kind (one-pole, low-pass, formants, breath noise)
    and runs their tape stages, side by side in vector lanes, each lane with the operations a
    single source would have: a source comes out the same in any lane and beside any others.
    Lanes left over run copies of the first source, and their results are dropped. All of them
    run through numSamples samples (at most SourceModel::maxChunk), and all have the age stage
    on or all off, the hiss and the fade likewise. */
void finishTapeSources (const SourceLane* lanes, int numLanes, int numSamples) noexcept;
