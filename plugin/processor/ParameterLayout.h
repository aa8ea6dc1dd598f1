#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ParameterIds.h"

// The plug-in's 97 parameters: 22 per deck for three decks, then 31 global ones.
// The IDs, their order, ranges and defaults are a file format: the host's projects,
// the factory table and every user preset file address parameters by these IDs and
// hold plain values in these ranges. Never reorder or rename them.

/** The type of the parameter tree's state: the root tag of the plug-in's state in the host's
    projects and the element of a preset file that holds the values. A constant, so that
    comparing with it never reads the tree that a state restore is replacing. */
inline constexpr const char* parameterStateType = "PARAMS";

/** "D" + (deckIndex + 1) + "_" + suffix: deck index 0 gives the "D1_" IDs. */
juce::String deckParamId (int deckIndex, const juce::String& suffix);

/** The 12 deck sources, in the order of the "Dn_SRC" choice index. */
const juce::StringArray& getSourceNames();

const juce::StringArray& getFilterTypeNames();
const juce::StringArray& getLfoShapeNames();
const juce::StringArray& getChorusModeNames();
const juce::StringArray& getDelayDivisionNames();

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

void addBoolParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                       const juce::String& id, const juce::String& name, bool defaultValue);

void addChoiceParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                         const juce::String& id, const juce::String& name,
                         juce::StringArray choices, int defaultIndex);

void addIntParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                      const juce::String& id, const juce::String& name,
                      int minimum, int maximum, int defaultValue);

void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                        const juce::String& id, const juce::String& name,
                        float minimum, float maximum, float defaultValue, float skew);
