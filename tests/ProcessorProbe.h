#pragma once

#include "processor/QuenlorAudioProcessor.h"

/** Reads the processor's private state for the tests (the processor names it a friend). */
class ProcessorProbe
{
public:
    explicit ProcessorProbe (QuenlorAudioProcessor& p) : processor (p) {}

    int lfoBufferSize() const { return processor.lfoBuffer.size(); }
    int currentProgram() const { return processor.currentProgram; }
    juce::String presetName() const { return processor.currentPreset()->name; }
    juce::File userFile() const { return processor.currentPreset()->file; }
    double sampleRate() const { return processor.currentSampleRate; }

    auto& volume() { return processor.volume; }
    auto& noteHeld() { return processor.noteHeld; }
    auto& noteSustained() { return processor.noteSustained; }
    bool& sustainPedalDown() { return processor.sustainPedalDown; }
    auto& voices() { return processor.voices; }
    auto& deckSettings() { return processor.deckSettings; }
    auto& globalSettings() { return processor.globalSettings; }

    const float* lfoValues() const { return processor.lfoBuffer.getRawDataPointer(); }
    double lfoPhase() const { return processor.lfoPhase; }
    float lfoHeldValue() const { return processor.lfoHeldValue; }
    juce::Random& lfoRandom() { return processor.random; }
    float bendTarget() const { return processor.bendTarget; }
    float smoothedBend() const { return processor.smoothedBend; }
    float modWheel() const { return processor.modWheel; }
    float midiPitchBend() const { return processor.midiPitchBend; }
    float midiModWheel() const { return processor.midiModWheel; }
    float bendRange() const { return processor.bendRange; }
    float modWheelVibrato() const { return processor.modWheelVibrato; }
    double lastNote() const { return processor.lastNote; }
    int noteCounter() const { return processor.noteCounter; }

    int countActiveVoices() const
    {
        int count = 0;
        for (const auto& voice : processor.voices)
            count += voice.isActive() ? 1 : 0;
        return count;
    }

private:
    QuenlorAudioProcessor& processor;
};
