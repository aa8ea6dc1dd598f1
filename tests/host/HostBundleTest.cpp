/*
 * Loads the built plug-in bundle through HostedPlugin and checks what a host sees of it: its
 * description, buses, parameters, programs and rendered audio. The first test reads only the
 * description; the others each hold a loaded plug-in for their own length. Expected names and
 * counts are written out here as literals, so renaming or reordering them in the plug-in fails
 * these tests until the lists are changed too.
 */
#include "HostedPlugin.h"

TEST (HostBundle, DescribesItselfAsTheSynth)
{
    // Checked first, so that an absent bundle is reported with its path and not as a null
    // description.
    ASSERT_TRUE (juce::File (HostedPlugin::bundlePath()).isDirectory()) << HostedPlugin::bundlePath();
    auto description = HostedPlugin::describe();
    ASSERT_NE (description, nullptr);

    EXPECT_EQ (description->name, "ORVANE 42");
    EXPECT_EQ (description->manufacturerName, "Navik");
    EXPECT_EQ (description->category, "Instrument|Synth");
    EXPECT_EQ (description->version, "1.0.0");
    EXPECT_EQ (description->pluginFormatName, "VST3");
    EXPECT_TRUE (description->isInstrument);
    EXPECT_EQ (description->numInputChannels, 0);
    EXPECT_EQ (description->numOutputChannels, 2);
}

TEST (HostBundle, ExposesBusesMidiTailAndTheParametersInOrder)
{
    auto plugin = HostedPlugin::load();
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "ORVANE 42");
    EXPECT_EQ (plugin->getBusCount (true), 0);
    // Stops the test on a mismatch, because the next lines dereference output bus 0.
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 6.0);
    EXPECT_TRUE (plugin->hasEditor());

    // The plug-in's own 97 parameters come first, in layout order; the framework adds only
    // bypass, the program list and the controller stand-ins after them.
    const auto& parameters = plugin->getParameters();
    // Strictly more than 97, so the indices 0 to 96 read below exist and at least one framework
    // parameter follows them.
    ASSERT_GT (parameters.size(), 97);

    const juce::StringArray deckLabels { "On", "Source", "Tune (semitones)", "Fine Tune (cents)", "Level", "Pan",
                                         "Pulse Width", "Formant (semitones)", "Filter", "Cutoff", "Resonance",
                                         "Filter Envelope", "Key Tracking", "Velocity", "Filter Attack",
                                         "Filter Decay", "Filter Sustain", "Filter Release", "Amp Attack",
                                         "Amp Decay", "Amp Sustain", "Amp Release" };
    const juce::StringArray globalNames { "LFO Shape", "LFO Rate", "LFO to Pitch (semitones)", "LFO to Filter (octaves)",
                                          "LFO to Amplitude", "Mod Wheel to Vibrato (semitones)", "Glide (s)",
                                          "Pitch Bend Range", "Tape Wow", "Tape Flutter", "Tape Hiss", "Tape Age",
                                          "Tape Start Lag", "Tape Length (s, 9 = endless)", "Tape Speed (cents)",
                                          "Chorus", "Delay Mix", "Delay Sync", "Delay Sync Time", "Delay Time (ms)",
                                          "Delay Feedback", "Delay Tone", "Delay Wobble", "Delay Ping-Pong",
                                          "Reverb Mix", "Reverb Size", "Reverb Damping", "Reverb Pre-Delay (ms)",
                                          "Reverb Tone", "Reverb Width", "Volume (dB)" };
    // The order is deck by deck, then the globals: 3 x 22 labels give indices 0 to 65 and the 31
    // globals 66 to 96. "Deck 2 On" is therefore at 22 and "LFO Shape" at 66.
    juce::StringArray expectedNames;
    for (int deck = 1; deck <= 3; ++deck)
        for (const auto& label : deckLabels)
            expectedNames.add ("Deck " + juce::String (deck) + " " + label);
    expectedNames.addArray (globalNames);
    // Guards the lists above: a label lost here would shift every later comparison.
    ASSERT_EQ (expectedNames.size(), 97);

    for (int i = 0; i < 97; ++i)
    {
        // The argument is the maximum name length, well above the longest expected name, so
        // nothing is cut off.
        EXPECT_EQ (parameters[i]->getName (100), expectedNames[i]) << "parameter " << i;
        EXPECT_TRUE (parameters[i]->isAutomatable()) << expectedNames[i];
    }

    for (int i = 97; i < parameters.size(); ++i)
    {
        const auto name = parameters[i]->getName (100);
        const bool frameworkOwn = name == "Bypass" || name.containsIgnoreCase ("Program") || name.startsWith ("MIDI CC ");
        EXPECT_TRUE (frameworkOwn) << "unexpected parameter " << i << ": " << name;
        EXPECT_FALSE (expectedNames.contains (name)) << name;
    }
}

TEST (HostBundle, ListsTheFactoryPresetsAsPrograms)
{
    auto plugin = HostedPlugin::load();
    ASSERT_NE (plugin, nullptr);

    // Valid program indices are 0 to 60; the names below sample both ends and the middle.
    ASSERT_EQ (plugin->getNumPrograms(), 61);
    EXPECT_EQ (plugin->getProgramName (0), "Init");
    EXPECT_EQ (plugin->getProgramName (1), "Pastoral Flute");
    EXPECT_EQ (plugin->getProgramName (30), "Floating Cathedral");
    EXPECT_EQ (plugin->getProgramName (60), "Tape Wraith");
}

TEST (HostBundle, ProcessesBlocksAfterPrepare)
{
    auto plugin = HostedPlugin::load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    // Must come before the first processBlock, with the rate and block size used for loading.
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int block = 0; block < 20; ++block)
    {
        // Clearing keeps one block's output from reaching the next. No notes are ever added, so
        // this covers 20 x 512 = 10240 idle samples per channel.
        buffer.clear();
        midi.clear();
        plugin->processBlock (buffer, midi);
        // Silence passes; a NaN or infinity ends the test at the first bad sample.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }

    plugin->releaseResources();
}
