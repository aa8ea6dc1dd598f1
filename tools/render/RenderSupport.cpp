/*
 * Prepares what an offline render needs and stores its result. A timeline comes from a built-in
 * scenario or from a MIDI file; both place events in samples at the rate they are given, so the
 * render has to run at that same rate. The functions keep no state between calls and report
 * failure through their return value.
 */
#include "RenderSupport.h"

#include "presets/FactoryPresets.h"

namespace
{
// A negative offSample adds no note-off, so the note stays held to the end of the timeline.
void addNote (RenderTimeline& timeline, int note, int onSample, int offSample)
{
    timeline.events.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), onSample);

    if (offSample >= 0)
        timeline.events.addEvent (juce::MidiMessage::noteOff (1, note), offSample);
}
} // namespace

juce::StringArray getScenarioNames()
{
    return { "chord", "held8", "held16" };
}

bool makeScenario (const juce::String& name, double sampleRate, double seconds, RenderTimeline& timeline)
{
    timeline = {};

    if (name == "chord")
    {
        // The release stays at 2 s whatever length is asked for. With 1.5 s at 44100 Hz the
        // note-offs sit at 88200, beyond the 66150 samples of the timeline.
        const auto release = (int) std::lround (2.0 * sampleRate);
        for (int note : { 48, 60, 64, 67 })
            addNote (timeline, note, 0, release);

        timeline.numSamples = (int) std::lround ((seconds > 0.0 ? seconds : 5.0) * sampleRate);
        return true;
    }

    if (name == "held8" || name == "held16")
    {
        const auto count = name == "held8" ? 8 : 16;
        // Notes rise in steps of 3 semitones from 36, so 8 notes end at 57 and 16 at 81.
        for (int i = 0; i < count; ++i)
            addNote (timeline, 36 + 3 * i, 0, -1);

        timeline.numSamples = (int) std::lround ((seconds > 0.0 ? seconds : 5.0) * sampleRate);
        return true;
    }

    return false;
}

bool loadMidiFile (const juce::File& file, double sampleRate, double tailSeconds, RenderTimeline& timeline)
{
    juce::FileInputStream stream (file);
    juce::MidiFile midiFile;

    if (! stream.openedOk() || ! midiFile.readFrom (stream))
        return false;

    // This has to come before the loop, which reads timestamps as seconds and skips the tempo
    // events that the conversion needs.
    midiFile.convertTimestampTicksToSeconds();

    // Cleared only once the file has been read, so a failed load leaves the caller's timeline as
    // it was.
    timeline = {};
    double lastEventSeconds = 0.0;

    for (int track = 0; track < midiFile.getNumTracks(); ++track)
    {
        const auto* sequence = midiFile.getTrack (track);

        for (const auto* holder : *sequence)
        {
            const auto& message = holder->message;
            // Skipping here also keeps a late end-of-track marker from lengthening the render.
            if (message.isMetaEvent())
                continue;

            const auto seconds = message.getTimeStamp();
            timeline.events.addEvent (message, (int) std::lround (seconds * sampleRate));
            lastEventSeconds = juce::jmax (lastEventSeconds, seconds);
        }
    }

    timeline.numSamples = (int) std::lround ((lastEventSeconds + tailSeconds) * sampleRate);
    return true;
}

int findFactoryPreset (const juce::String& nameOrNumber)
{
    const auto& presets = getFactoryPresets();
    const auto text = nameOrNumber.trim();

    // Names go first, so a preset named with digits would win over the program number.
    for (size_t i = 0; i < presets.size(); ++i)
        if (text.equalsIgnoreCase (presets[i].name))
            return (int) i;

    // The digit check turns away text such as "-1" or "3x" before getIntValue can take a number
    // from part of it.
    if (text.isNotEmpty() && text.containsOnly ("0123456789"))
    {
        const auto index = text.getIntValue();
        if (juce::isPositiveAndBelow (index, (int) presets.size()))
            return index;
    }

    return -1;
}

bool setPlainParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, float plainValue)
{
    auto* parameter = state.getParameter (parameterId);
    if (parameter == nullptr)
        return false;

    // The host side works in 0 to 1, so the plain value goes through the parameter's own range
    // first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    return true;
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // An output stream on an existing file would append to it, so the old file has to go first.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate,
                                                                          (unsigned int) audio.getNumChannels(),
                                                                          32, {}, 0));
    // Without a writer the stream still belongs to the unique_ptr above, which closes it on
    // return.
    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
