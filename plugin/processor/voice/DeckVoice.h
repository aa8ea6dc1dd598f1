#pragma once

#include <limits>

#include "processor/filters/DeckFilter.h"
#include "processor/sources/SourceModel.h"
#include "processor/voice/Envelope.h"

/** One deck of a voice: its source, its two envelopes, its filter, the states of the tape
    stage's age and hiss low-passes, and the last cutoff offset with its factor 2^octaves. */
struct DeckVoice
{
    SourceModel source;
    Envelope ampEnvelope;
    Envelope filterEnvelope;
    DeckFilter filter;
    float ageState = 0.0f;
    float hissState = 0.0f;
    double cutoffOctaves = std::numeric_limits<double>::quiet_NaN();
    double cutoffFactor = 1.0;
};
