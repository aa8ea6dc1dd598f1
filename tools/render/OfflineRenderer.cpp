/*
 * Feeds a processor consecutive blocks and copies its output into one long buffer. The constructor
 * attaches the play head and prepares the processor, render may then be called repeatedly, and the
 * destructor undoes the setup. The processor is borrowed, so it must outlive the renderer.
 */
#include "OfflineRenderer.h"

FixedTempoPlayHead::FixedTempoPlayHead (double tempo, double rate)
    : bpm (tempo), sampleRate (rate)
{
}

void FixedTempoPlayHead::moveTo (juce::int64 samplePosition)
{
    position = samplePosition;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> FixedTempoPlayHead::getPosition() const
{
    const auto seconds = (double) position / sampleRate;

    PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature {});
    info.setTimeInSamples (position);
    info.setTimeInSeconds (seconds);
    info.setPpqPosition (seconds * bpm / 60.0);
    // A 4/4 bar lasts 240 / bpm seconds. At 120 bpm, 2.5 s is quarter note 5, in the bar that
    // began at quarter note 4.
    info.setPpqPositionOfLastBarStart (std::floor (seconds * bpm / 240.0) * 4.0);
    info.setIsPlaying (true);
    return info;
}

//==============================================================================
OfflineRenderer::OfflineRenderer (juce::AudioProcessor& processorToRender, double rate, int samplesPerBlock, double bpm)
    : processor (processorToRender),
      sampleRate (rate),
      blockSize (samplesPerBlock),
      playHead (bpm, rate),
      block (juce::jmax (2, processorToRender.getTotalNumOutputChannels()), samplesPerBlock)
{
    blockEvents.ensureSize (4096);
    processor.setPlayHead (&playHead);
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

OfflineRenderer::~OfflineRenderer()
{
    processor.releaseResources();
    // The play head is a member, so the processor must not keep its address.
    processor.setPlayHead (nullptr);
}

void OfflineRenderer::render (const juce::MidiBuffer& events, juce::AudioBuffer<float>& output)
{
    const auto total = output.getNumSamples();
    const auto channels = juce::jmin (output.getNumChannels(), block.getNumChannels());
    output.clear();

    for (int start = 0; start < total; start += blockSize)
    {
        const auto length = juce::jmin (blockSize, total - start);

        blockEvents.clear();
        // Events are ordered by time, so the scan stops at the first one past this block. An event
        // at 600 lands at offset 88 of the block starting at 512.
        for (auto it = events.findNextSamplePosition (start); it != events.cend(); ++it)
        {
            const auto event = *it;
            if (event.samplePosition >= start + length)
                break;

            blockEvents.addEvent (event.data, event.numBytes, event.samplePosition - start);
        }

        // Uses the running total, not start, so the transport continues across calls.
        playHead.moveTo (renderedSamples);
        // The last block may be shorter; the existing allocation is reused.
        block.setSize (block.getNumChannels(), length, false, false, true);

        {
            const juce::ScopedLock callbackLock (processor.getCallbackLock());
            processor.processBlock (block, blockEvents);
        }

        for (int channel = 0; channel < channels; ++channel)
            output.copyFrom (channel, start, block, channel, 0, length);

        renderedSamples += length;
    }
}
