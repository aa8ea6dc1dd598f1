/*
 * Tests the offline renderer together with the render helpers. A recording processor shows how a
 * render is cut into blocks and where its MIDI events land, and the real plugin is rendered to a
 * WAV file that is read back and compared. The remaining tests cover the timing of MIDI files and
 * the preset lookup. Tests that use a renderer give it an inner scope, so it is gone before its
 * results are examined.
 */
#include <gtest/gtest.h>

#include <vector>

#include "OfflineRenderer.h"
#include "RenderSupport.h"
#include "processor/QuenlorAudioProcessor.h"
#include "processor/effects/TapeEcho.h"

namespace
{
/** A stand-in instrument that records what the renderer hands it: every block's size,
    the play head's position and tempo, and each MIDI event's offset. It marks each
    note-on in its output at the event's sample with the note number / 128. */
class RecordingProcessor : public juce::AudioProcessor
{
public:
    RecordingProcessor()
        : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    // One entry per processBlock call, in call order, so the index is also the block number.
    struct Block
    {
        int numSamples;
        juce::int64 playHeadSample;
        double bpm;
    };

    std::vector<Block> blocks;
    // These start at zero so that a render that never calls prepareToPlay fails the comparison.
    double preparedRate = 0.0;
    int preparedBlockSize = 0;

    const juce::String getName() const override { return "Recorder"; }
    void prepareToPlay (double rate, int samplesPerBlock) override
    {
        preparedRate = rate;
        preparedBlockSize = samplesPerBlock;
    }
    void releaseResources() override {}

    using AudioProcessor::processBlock;
    // Needs a play head whose position holds both a sample time and a tempo, since both are read
    // in every block.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // Only the marks may be non-zero, because the test finds the notes by looking for non-zero
        // samples.
        buffer.clear();

        const auto position = getPlayHead()->getPosition();
        blocks.push_back ({ buffer.getNumSamples(), *position->getTimeInSamples(), *position->getBpm() });

        for (const auto event : midi)
        {
            const auto message = event.getMessage();
            if (message.isNoteOn())
            {
                // Offsets count from the start of the block: an event at 1000 with blocks of 512
                // arrives in the second block at 488.
                EXPECT_LT (event.samplePosition, buffer.getNumSamples());
                buffer.setSample (0, event.samplePosition, (float) message.getNoteNumber() / 128.0f);
                // The opposite sign on the right channel shows up swapped or duplicated channels.
                buffer.setSample (1, event.samplePosition, -(float) message.getNoteNumber() / 128.0f);
            }
        }
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// Picks an unused name but creates no file, which the MIDI test relies on for its missing-file
// check.
juce::File temporaryFile (const juce::String& extension)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("render-test", extension);
}
} // namespace

TEST (OfflineRenderer, EventsLandAtTheirSampleWithinTheRightBlock)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    constexpr int total = 3000; // five whole blocks and a short last one

    // The positions sit on the edges: 511 is the last sample of the first block, 512 the first of
    // the second, and 2999 the last of the render.
    const std::vector<std::pair<int, int>> notes { { 0, 60 }, { 511, 61 }, { 512, 62 }, { 1000, 63 }, { 2999, 64 } };

    juce::MidiBuffer events;
    for (const auto& [position, note] : notes)
        events.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), position);
    events.addEvent (juce::MidiMessage::noteOn (1, 70, (juce::uint8) 90), total); // past the end: left out

    RecordingProcessor recorder;
    juce::AudioBuffer<float> output (2, total);
    {
        // The scope destroys the renderer before the play head is checked below.
        OfflineRenderer renderer (recorder, rate, blockSize, 97.0);
        renderer.render (events, output);
    }

    EXPECT_EQ (recorder.preparedRate, rate);
    EXPECT_EQ (recorder.preparedBlockSize, blockSize);
    EXPECT_EQ (recorder.getPlayHead(), nullptr); // the renderer takes its play head away

    // 3000 samples make five blocks of 512, which is 2560, and a sixth of 440.
    ASSERT_EQ (recorder.blocks.size(), 6u);
    for (size_t b = 0; b < recorder.blocks.size(); ++b)
    {
        EXPECT_EQ (recorder.blocks[b].numSamples, b < 5 ? blockSize : total - 5 * blockSize);
        // The play head has to advance by whole blocks: 0, 512, 1024 and so on up to 2560.
        EXPECT_EQ (recorder.blocks[b].playHeadSample, (juce::int64) b * blockSize);
        EXPECT_EQ (recorder.blocks[b].bpm, 97.0);
    }

    // Collecting every non-zero sample catches stray marks as well as missing ones.
    std::vector<int> marked;
    for (int i = 0; i < total; ++i)
        if (output.getSample (0, i) != 0.0f)
        {
            marked.push_back (i);
            EXPECT_EQ (output.getSample (1, i), -output.getSample (0, i));
        }

    // The sizes must match before the loop indexes both lists together.
    ASSERT_EQ (marked.size(), notes.size());
    for (size_t k = 0; k < notes.size(); ++k)
    {
        EXPECT_EQ (marked[k], notes[k].first);
        EXPECT_FLOAT_EQ (output.getSample (0, marked[k]), (float) notes[k].second / 128.0f);
    }
}

// Takes each case through the whole chain: preset, scenario, render, WAV file and back.
TEST (OfflineRenderer, RenderOfThePluginWritesAWavOfTheRightShape)
{
    struct Case
    {
        double rate;
        int blockSize;
        double seconds;
    };
    // The first case gives 66150 samples, 258 blocks of 256 and a short one of 102; the second
    // gives 24000, exactly 50 blocks of 480. Both end before the chord's release at 2 s.
    const std::vector<Case> cases { { 44100.0, 256, 1.5 }, { 96000.0, 480, 0.25 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz");

        QuenlorAudioProcessor processor;
        // The lookup gives -1 for an unknown name; the preset test below pins this one to 30.
        processor.setCurrentProgram (findFactoryPreset ("Floating Cathedral"));

        RenderTimeline timeline;
        ASSERT_TRUE (makeScenario ("chord", c.rate, c.seconds, timeline));
        ASSERT_EQ (timeline.numSamples, (int) std::lround (c.seconds * c.rate));

        juce::AudioBuffer<float> output (2, timeline.numSamples);
        {
            OfflineRenderer renderer (processor, c.rate, c.blockSize, 140.0);
            // Checked before render is called: the play head is already in place once the renderer
            // is constructed.
            EXPECT_EQ (TapeEcho::getHostTempo (processor.getPlayHead()), 140.0);
            renderer.render (timeline.events, output);
        }

        const auto file = temporaryFile (".wav");
        ASSERT_TRUE (writeWavFile (file, output, c.rate));

        juce::WavAudioFormat wav;
        // The reader takes over the released stream, and the final true has the stream deleted if
        // no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, (juce::int64) timeline.numSamples);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->sampleRate, c.rate);
        EXPECT_EQ (reader->bitsPerSample, 32u);

        juce::AudioBuffer<float> readBack (2, timeline.numSamples);
        ASSERT_TRUE (reader->read (&readBack, 0, timeline.numSamples, 0, true, true));
        // Exact equality is right here because 32-bit float samples are stored without rounding.
        // ASSERT stops at the first difference instead of reporting thousands.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < timeline.numSamples; ++i)
                ASSERT_EQ (readBack.getSample (channel, i), output.getSample (channel, i));

        // The reader keeps the file open, and Windows will not delete an open file.
        reader.reset();
        file.deleteFile();
    }
}

// Writes a small MIDI file, loads it again and checks the conversion from ticks to seconds to
// samples. At 0.000625 s per tick, tick 960 falls at 0.6 s and tick 2400 at 1.5 s.
TEST (OfflineRenderer, MidiFileEventsArePlacedAtTheirTimeInSamples)
{
    // 960 ticks per quarter note at 100 bpm: a quarter note lasts 0.6 s.
    juce::MidiMessageSequence track;
    // The value is in microseconds per quarter note. Were it ignored, the default of 120 bpm would
    // put the note-on at 0.5 s, or sample 24000.
    auto tempo = juce::MidiMessage::tempoMetaEvent (600000);
    tempo.setTimeStamp (0.0);
    track.addEvent (tempo);
    auto on = juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100);
    on.setTimeStamp (960.0);
    track.addEvent (on);
    auto off = juce::MidiMessage::noteOff (1, 64);
    off.setTimeStamp (2400.0);
    track.addEvent (off);

    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (960);
    midiFile.addTrack (track);

    const auto file = temporaryFile (".mid");
    {
        // The scope closes the stream, so everything is on disk before the file is loaded.
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (midiFile.writeTo (stream));
    }

    RenderTimeline timeline;
    ASSERT_TRUE (loadMidiFile (file, 48000.0, 2.0, timeline));
    file.deleteFile();

    std::vector<std::pair<int, bool>> placed;
    for (const auto event : timeline.events)
        placed.push_back ({ event.samplePosition, event.getMessage().isNoteOn() });

    // Only the two notes may remain, which shows that the tempo event was left out.
    ASSERT_EQ (placed.size(), 2u);
    EXPECT_EQ (placed[0], std::make_pair (28800, true));  // 0.6 s
    EXPECT_EQ (placed[1], std::make_pair (72000, false)); // 1.5 s
    EXPECT_EQ (timeline.numSamples, 72000 + 96000);       // the last event plus 2 s

    // Nothing was written under this new name, so opening it fails.
    EXPECT_FALSE (loadMidiFile (temporaryFile (".mid"), 48000.0, 2.0, timeline));
}

// The expected numbers fix the bank at 61 presets, 0 to 60, so adding, removing or reordering
// presets can mean updating them.
TEST (OfflineRenderer, FactoryPresetsAreFoundByNameOrProgramNumber)
{
    EXPECT_EQ (findFactoryPreset ("Init"), 0);
    EXPECT_EQ (findFactoryPreset ("floating cathedral"), 30);
    EXPECT_EQ (findFactoryPreset ("30"), 30);
    EXPECT_EQ (findFactoryPreset ("60"), 60);
    EXPECT_EQ (findFactoryPreset ("61"), -1);
    // The minus sign fails the digits-only check, so this -1 means not found and is not the parsed
    // number.
    EXPECT_EQ (findFactoryPreset ("-1"), -1);
    EXPECT_EQ (findFactoryPreset ("No Such Sound"), -1);
}
