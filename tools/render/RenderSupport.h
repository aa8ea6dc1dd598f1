#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

/** A timeline of MIDI events in samples, with the length that should be rendered for it. */
struct RenderTimeline
{
    juce::MidiBuffer events;
    int numSamples = 0;
};

/** The built-in scenarios, by name: "chord" (a C major chord held for 2 s, then released)
    and "held8" and "held16" (8 or 16 notes held throughout), rendered for the given
    number of seconds, or 5 s when it is not above 0. Returns false for an unknown name. */
bool makeScenario (const juce::String& name, double sampleRate, double seconds, RenderTimeline& timeline);

/** The names makeScenario knows. */
juce::StringArray getScenarioNames();

/** Reads a standard MIDI file and lays its events (all tracks, meta events left out) out in
    samples at the file's own tempo map. The timeline lasts to the last event plus
    tailSeconds. Returns false when the file cannot be read. */
bool loadMidiFile (const juce::File& file, double sampleRate, double tailSeconds, RenderTimeline& timeline);

/** The factory preset index for a name (exact, ignoring case) or a program number
    (0-based), or -1 when there is none. */
int findFactoryPreset (const juce::String& nameOrNumber);

/** Sets a parameter of the processor's tree to a plain value, telling the host as an
    automation change would. Returns false for an unknown ID. */
bool setPlainParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, float plainValue);

/** Writes the buffer as a 32-bit float WAV file, replacing any existing file. */
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);
