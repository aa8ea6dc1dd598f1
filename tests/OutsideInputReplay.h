#pragma once

// Hands one outside input to every door through which the plug-in reads outside data: the
// host's state blob (followed by a short block with notes, and the state written then
// reopened), a preset or pack file imported into the library, and a preset file loaded from
// the library. Shared by the tests and the fuzzing harnesses.

#include <cstring>

#include "processor/QuenlorAudioProcessor.h"

namespace outside
{
/** The blob a host would hand over for this text: "VC2!", the length, the text, a 0 byte. */
inline juce::MemoryBlock stateBlob (const void* text, size_t numBytes)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) numBytes);
    out.write (text, numBytes);
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** Restores the bytes as the plug-in's state and plays a few short blocks with notes. */
inline void restoreAndPlay (QuenlorAudioProcessor& processor, const void* data, size_t numBytes,
                            juce::AudioBuffer<float>& buffer)
{
    processor.setStateInformation (data, (int) numBytes);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90), 17);

    for (int i = 0; i < 4; ++i)
    {
        processor.processBlock (buffer, midi);
        midi.clear();
    }
}

/** The ID of the first parameter that plays otherwise in `reopened` once that instance has
    restored the state this one writes, as a host reopening its project does; empty when every
    parameter comes back as it plays here. */
inline juce::String firstParameterChangedOnReopening (QuenlorAudioProcessor& processor, QuenlorAudioProcessor& reopened)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    reopened.setStateInformation (state.getData(), (int) state.getSize());

    for (auto* parameter : processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto& id = ranged->getParameterID();

            if (processor.apvts.getRawParameterValue (id)->load() != reopened.apvts.getRawParameterValue (id)->load())
                return id;
        }
    }

    return {};
}

/** Writes the bytes to a file of the given name, replacing it. */
inline juce::File writeBytes (const juce::File& file, const void* data, size_t numBytes)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    file.replaceWithData (data, numBytes);
    return file;
}

/** The XML text an input stands for: a blob's text, or the input itself. */
inline juce::MemoryBlock textOf (const void* data, size_t numBytes)
{
    if (numBytes >= 8 && std::memcmp (data, "VC2!", 4) == 0)
        return juce::MemoryBlock (juce::addBytesToPointer (data, 8), numBytes - 8);

    return juce::MemoryBlock (data, numBytes);
}
} // namespace outside
