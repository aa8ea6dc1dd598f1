#pragma once

#include "processor/QuenlorAudioProcessor.h"

/** Reads the processor's private state for the tests (the processor names it a friend). */
class ProcessorProbe
{
public:
    explicit ProcessorProbe (QuenlorAudioProcessor& p) : processor (p) {}

    int lfoBufferSize() const { return processor.lfoBuffer.size(); }
    int currentProgram() const { return processor.currentProgram; }
    juce::String presetName() const { return processor.presetName; }
    juce::File userFile() const { return processor.userFile; }
    double sampleRate() const { return processor.currentSampleRate; }

    auto& volume() { return processor.volume; }
    auto& noteHeld() { return processor.noteHeld; }
    auto& noteSustained() { return processor.noteSustained; }
    bool& sustainPedalDown() { return processor.sustainPedalDown; }
    auto& voices() { return processor.voices; }
    auto& deckSettings() { return processor.deckSettings; }
    auto& globalSettings() { return processor.globalSettings; }

private:
    QuenlorAudioProcessor& processor;
};
