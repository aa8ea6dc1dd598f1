#pragma once

#include <juce_core/juce_core.h>

/** One user preset file as the library lists it. */
struct UserPreset
{
    juce::String pack; // the folder that holds the file, or "My Presets" for the preset folder itself
    juce::String name; // the file name without its extension
    juce::File file;
};
