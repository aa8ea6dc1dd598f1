#pragma once

// Drives a processor block by block the way a host does, for the tests of the block walk,
// the MIDI handling and the output stage.

#include <initializer_list>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "ProcessorProbe.h"

/** One MIDI event at a sample position within its block. */
struct TimedEvent
{
    int position;
    juce::MidiMessage message;
};

/** A fixed play head: a tempo, or a position without one. */
class TempoPlayHead : public juce::AudioPlayHead
{
public:
    explicit TempoPlayHead (std::optional<double> tempo) : bpm (tempo) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm.has_value())
            info.setBpm (*bpm);
        return info;
    }

private:
    std::optional<double> bpm;
};

class ProcessorRig
{
public:
    explicit ProcessorRig (double rate = 48000.0, int maximumBlockSize = 512)
        : sampleRate (rate)
    {
        prepare (rate, maximumBlockSize);
    }

    void prepare (double rate, int maximumBlockSize)
    {
        sampleRate = rate;
        processor.setRateAndBufferSizeDetails (rate, maximumBlockSize);
        processor.prepareToPlay (rate, maximumBlockSize);
    }

    /** Sets a parameter to a plain value as the host would. */
    void set (const juce::String& id, float plainValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    float raw (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    /** Deck 1 alone on the given source, sounding at once and holding full level; no tape
        wobble, no start lag, no effects. */
    void useSingleDeck (int source)
    {
        set ("D1_ON", 1.0f);
        set ("D1_SRC", (float) source);
        set ("D1_AA", 0.001f);
        set ("D1_AS", 1.0f);
        set ("D1_CUT", 20000.0f);
        set ("D1_RES", 0.0f);
        set ("D2_ON", 0.0f);
        set ("D3_ON", 0.0f);
        set ("T_WOW", 0.0f);
        set ("T_FLUT", 0.0f);
        set ("T_START", 0.0f);
        set ("CH_MODE", 0.0f);
        set ("DLY_MIX", 0.0f);
        set ("REV_MIX", 0.0f);
    }

    /** Processes one block of numSamples with the given events; the block's audio is
        appended to `left` and `right`. */
    void block (int numSamples, std::initializer_list<TimedEvent> events = {})
    {
        juce::MidiBuffer midi;
        for (const auto& event : events)
            midi.addEvent (event.message, event.position);

        buffer.setSize (2, numSamples, false, false, true);
        // Whatever the host leaves in the buffer must be overwritten.
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.25f, numSamples);

        processor.processBlock (buffer, midi);

        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples);
        right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + numSamples);
    }

    /** Processes `numSamples` in blocks of blockSize, the events landing in the first block. */
    void run (int numSamples, int blockSize = 512, std::initializer_list<TimedEvent> firstBlockEvents = {})
    {
        for (int done = 0; done < numSamples; done += blockSize)
            block (std::min (blockSize, numSamples - done), done == 0 ? firstBlockEvents : std::initializer_list<TimedEvent> {});
    }

    int seconds (double s) const { return (int) (s * sampleRate); }

    void clearRecording()
    {
        left.clear();
        right.clear();
    }

    static TimedEvent noteOn (int position, int note, int velocity = 100, int channel = 1)
    {
        return { position, juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity) };
    }

    static TimedEvent noteOff (int position, int note, int channel = 1)
    {
        return { position, juce::MidiMessage::noteOff (channel, note) };
    }

    static TimedEvent controller (int position, int number, int value, int channel = 1)
    {
        return { position, juce::MidiMessage::controllerEvent (channel, number, value) };
    }

    static TimedEvent pitchWheel (int position, int value, int channel = 1)
    {
        return { position, juce::MidiMessage::pitchWheel (channel, value) };
    }

    QuenlorAudioProcessor processor;
    ProcessorProbe probe { processor };
    double sampleRate;
    juce::AudioBuffer<float> buffer;
    std::vector<float> left, right;
};
