#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A play head for offline rendering: the transport plays from sample 0 at a fixed tempo
    in 4/4, and the renderer moves it to the start of each block. */
class FixedTempoPlayHead : public juce::AudioPlayHead
{
public:
    FixedTempoPlayHead (double bpm, double sampleRate);

    void moveTo (juce::int64 samplePosition);

    juce::Optional<PositionInfo> getPosition() const override;

private:
    double bpm, sampleRate;
    juce::int64 position = 0;
};

/** Drives a processor the way a host does, without a host: sets its rate and block size,
    prepares it, gives it a play head, and walks a timeline of MIDI events block by block,
    handing each event to the block it falls in at its offset within that block. */
class OfflineRenderer
{
public:
    OfflineRenderer (juce::AudioProcessor& processorToRender, double sampleRate, int blockSize, double bpm);
    ~OfflineRenderer();

    /** Renders output.getNumSamples() samples, continuing from where the previous call
        ended. Event positions are in samples from the start of this call; events at or
        beyond the end are left out. The processor's output channels beyond the
        destination's are dropped. */
    void render (const juce::MidiBuffer& events, juce::AudioBuffer<float>& output);

    double getSampleRate() const noexcept { return sampleRate; }

private:
    juce::AudioProcessor& processor;
    const double sampleRate;
    const int blockSize;
    FixedTempoPlayHead playHead;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer blockEvents;
    juce::int64 renderedSamples = 0;

    JUCE_DECLARE_NON_COPYABLE (OfflineRenderer)
};
