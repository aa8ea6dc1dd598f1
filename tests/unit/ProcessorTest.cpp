/*
 * Checks the plugin processor through its JUCE interface: buses, preparation and the factory
 * programs. What that interface does not show, such as key state, the LFO buffer size or the
 * volume ramp, is read or planted through ProcessorProbe, which wraps the processor under test.
 * Every test builds its own processor, so parameters, presets and key state do not carry over and
 * expectations can start from the freshly constructed state.
 */
#include <gtest/gtest.h>

#include "ProcessorProbe.h"

using Set = juce::AudioChannelSet;

TEST (Processor, IdentityBusesAndTail)
{
    QuenlorAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "ORVANE 42");
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabled());
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 6.0);
}

TEST (Processor, OnlyAStereoMainOutputIsSupported)
{
    QuenlorAudioProcessor processor;

    // The main output decides: a stereo output is accepted with no input, a mono or a stereo one,
    // while a missing output is refused with or without an input.
    struct Case
    {
        std::vector<Set> inputs, outputs;
        bool supported;
    };
    const std::vector<Case> cases {
        { {}, { Set::stereo() }, true },
        { { Set::stereo() }, { Set::stereo() }, true },
        { { Set::mono() }, { Set::stereo() }, true },
        { {}, { Set::mono() }, false },
        { {}, { Set::create5point1() }, false },
        { { Set::stereo() }, {}, false },
        { {}, {}, false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.addArray (c.inputs.data(), (int) c.inputs.size());
        layout.outputBuses.addArray (c.outputs.data(), (int) c.outputs.size());
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported)
            << layout.getMainOutputChannelSet().getDescription();
    }

    // A refused layout leaves the buses as they were.
    juce::AudioProcessor::BusesLayout mono;
    mono.outputBuses.add (Set::mono());
    EXPECT_FALSE (processor.setBusesLayout (mono));
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), Set::stereo());
}

TEST (Processor, PrepareSizesTheLfoBufferAndSetsTheVolumeRamp)
{
    QuenlorAudioProcessor processor;
    ProcessorProbe probe (processor);
    // The buffer starts at 4096 samples and grows for a larger block: preparing for 512 leaves
    // 4096, preparing for 8192 raises it to 8192.
    EXPECT_EQ (probe.lfoBufferSize(), 4096);

    processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (probe.lfoBufferSize(), 4096);
    processor.prepareToPlay (44100.0, 8192);
    EXPECT_EQ (probe.lfoBufferSize(), 8192);

    auto* volume = processor.apvts.getParameter ("VOLUME");
    // setValueNotifyingHost expects a normalised 0 to 1 value, hence the conversion from decibels.
    // The change must precede prepareToPlay, which has to start the ramp at this value instead of
    // gliding to it.
    volume->setValueNotifyingHost (volume->convertTo0to1 (-6.0f));
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (probe.sampleRate(), 48000.0);

    auto& ramp = probe.volume();
    EXPECT_FALSE (ramp.isSmoothing());
    // -6 dB as a linear gain is 10^(-6/20) = 0.5012, within the tolerance around 0.501.
    EXPECT_NEAR (ramp.getCurrentValue(), 0.501f, 0.0005f);

    // The ramp reaches a new target after exactly floor(0.03 * 48000) = 1440 samples.
    ramp.setTargetValue (1.0f);
    int steps = 0;
    while (ramp.isSmoothing())
    {
        ramp.getNextValue();
        ++steps;
    }
    EXPECT_EQ (steps, 1440);
    EXPECT_EQ (ramp.getCurrentValue(), 1.0f);
}

TEST (Processor, PrepareForgetsKeysButKeepsThePedal)
{
    QuenlorAudioProcessor processor;
    ProcessorProbe probe (processor);
    // The flags are planted directly, without MIDI, and on different notes, so that the clearing
    // of each array is checked by itself.
    probe.noteHeld()[60] = true;
    probe.noteSustained()[64] = true;
    probe.sustainPedalDown() = true;

    processor.prepareToPlay (44100.0, 256);

    EXPECT_FALSE (probe.noteHeld()[60]);
    EXPECT_FALSE (probe.noteSustained()[64]);
    EXPECT_TRUE (probe.sustainPedalDown());
}

TEST (Processor, ConstructionMakesInitCurrent)
{
    QuenlorAudioProcessor processor;
    ProcessorProbe probe (processor);
    // presetId counts from one while program indices count from zero: program 0 has id 1, program
    // 26 has id 27.
    EXPECT_EQ (processor.presetId.load(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (probe.presetName(), "Init");
    EXPECT_EQ (probe.userFile(), juce::File());
    EXPECT_EQ (processor.deckMeters[0].load(), 0.0f);
    EXPECT_EQ (processor.activeVoiceCount.load(), 0);
    EXPECT_EQ (processor.uiPitchBend.load(), 0.0f);
    EXPECT_EQ (processor.uiModWheel.load(), 0.0f);
}

TEST (Processor, ProgramListIsTheFactoryTable)
{
    QuenlorAudioProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 61);
    EXPECT_EQ (processor.getProgramName (0), "Init");
    EXPECT_EQ (processor.getProgramName (60), "Tape Wraith");
    EXPECT_EQ (processor.getProgramCategory (1), "FLUTES");
    EXPECT_EQ (processor.getProgramCategory (60), "DARKWAVE");

    // The last program is 60, so 61 and -1 are the nearest indices outside the table; they must
    // give empty text.
    for (int outside : { -1, 61, 1000 })
    {
        EXPECT_EQ (processor.getProgramName (outside), "");
        EXPECT_EQ (processor.getProgramCategory (outside), "");
    }

    processor.changeProgramName (3, "Renamed");
    EXPECT_EQ (processor.getProgramName (3), "Two Flutes");
}

TEST (Processor, SetCurrentProgramLoadsAndOutsideIndicesChangeNothing)
{
    QuenlorAudioProcessor processor;
    ProcessorProbe probe (processor);

    processor.setCurrentProgram (26); // Tape Vibes
    EXPECT_EQ (processor.getCurrentProgram(), 26);
    EXPECT_EQ (processor.presetId.load(), 27);
    EXPECT_EQ (probe.presetName(), "Tape Vibes");
    EXPECT_EQ (processor.apvts.getRawParameterValue ("D1_SRC")->load(), 7.0f);
    EXPECT_NEAR (processor.apvts.getRawParameterValue ("VOLUME")->load(), -0.34f, 1.0e-5f);

    auto* level = processor.apvts.getParameter ("D2_LEVEL");
    // This edit marks the state after the load: a call that reloaded the same preset would leave
    // id and name as they are, but could not keep an edited level.
    level->setValueNotifyingHost (0.25f);

    for (int outside : { 61, -1 })
    {
        processor.loadFactoryPreset (outside);
        processor.setCurrentProgram (outside);
        EXPECT_EQ (processor.getCurrentProgram(), 26);
        EXPECT_EQ (processor.presetId.load(), 27);
        EXPECT_EQ (probe.presetName(), "Tape Vibes");
        EXPECT_EQ (level->getValue(), 0.25f);
    }
}
