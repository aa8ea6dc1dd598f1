#pragma once

#include "DeckFilter.h"
#include "Envelope.h"
#include "SourceModel.h"

/** One deck of a voice: its source, its two envelopes, its filter and the states of the tape
    stage's age and hiss low-passes. */
struct DeckVoice
{
    SourceModel source;
    Envelope ampEnvelope;
    Envelope filterEnvelope;
    DeckFilter filter;
    float ageState = 0.0f;
    float hissState = 0.0f;
};
