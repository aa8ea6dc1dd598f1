#pragma once

#include <juce_core/juce_core.h>

#include "PresetIds.h"

/** Which preset is current, as one value: its id, its name and, for a user preset, its file.
    The processor replaces the whole value at once, so that a thread reading it (the host
    taking the state) always sees an id, a name and a file that belong together. */
struct PresetIdentity
{
    int id = PresetId::none;
    juce::String name;
    juce::File file; // the empty file unless a user preset is current
};
