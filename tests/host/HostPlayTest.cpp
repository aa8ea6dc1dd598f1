#include "HostedPlugin.h"
#include "SignalMeasure.h"

#include <cmath>
#include <vector>

// The built bundle played through the framework's VST3 hosting: notes, the pitch wheel and
// the sustain pedal travel as a host sends them (the wheel and the pedal through the VST3
// controller mapping), and the audio shows that they arrived.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

class HostedPlayer
{
public:
    HostedPlayer()
        : plugin (HostedPlugin::load (sampleRate, blockSize))
    {
        if (plugin != nullptr)
            plugin->prepareToPlay (sampleRate, blockSize);
    }

    ~HostedPlayer()
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    /** Sets a parameter, found by its name, from its text as the plug-in shows it. */
    void set (const juce::String& name, const juce::String& text)
    {
        for (auto* parameter : plugin->getParameters())
        {
            if (parameter->getName (100) == name)
            {
                parameter->setValueNotifyingHost (parameter->getValueForText (text));
                return;
            }
        }
        ADD_FAILURE() << "no parameter " << name;
    }

    /** Deck 1 alone, a plain sine at full level at once, no effects. */
    void useSine()
    {
        set ("Deck 1 On", "On");
        set ("Deck 1 Source", "Sine");
        set ("Deck 1 Amp Attack", "0.001");
        set ("Deck 1 Amp Sustain", "1");
        set ("Deck 1 Amp Release", "0.05");
        set ("Deck 1 Cutoff", "20000");
        set ("Deck 2 On", "Off");
        set ("Deck 3 On", "Off");
        set ("Chorus", "Off");
        set ("Delay Mix", "0");
        set ("Reverb Mix", "0");
    }

    /** Renders `seconds` of audio in blocks; the messages go into the first block. */
    void play (double seconds, const std::vector<juce::MidiMessage>& messages = {})
    {
        const auto total = (int) (seconds * sampleRate);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int done = 0; done < total; done += blockSize)
        {
            midi.clear();
            if (done == 0)
                for (const auto& m : messages)
                    midi.addEvent (m, 0);

            buffer.clear();
            plugin->processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
            right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
        }
    }

    /** RMS of both channels over the last `seconds` rendered. */
    double recentLevel (double seconds) const
    {
        const auto n = (int) (seconds * sampleRate);
        return measure::rms (left.data() + left.size() - (size_t) n, n)
             + measure::rms (right.data() + right.size() - (size_t) n, n);
    }

    /** Frequency of the left channel over the last `seconds` rendered. */
    double recentFrequency (double seconds) const
    {
        const auto n = (int) (seconds * sampleRate);
        return measure::zeroCrossingFrequency (left.data() + left.size() - (size_t) n, n, sampleRate);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::vector<float> left, right;
};

juce::MidiMessage sustain (bool down) { return juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0); }
} // namespace

TEST (HostPlay, AChordSoundsInStereoWithinBoundsAndEndsAfterItsRelease)
{
    HostedPlayer player;
    ASSERT_NE (player.plugin, nullptr);

    player.play (1.0, { juce::MidiMessage::noteOn (1, 48, 0.8f), juce::MidiMessage::noteOn (1, 52, 0.8f),
                        juce::MidiMessage::noteOn (1, 55, 0.8f), juce::MidiMessage::noteOn (1, 60, 0.8f) });

    const auto n = (int) player.left.size();
    EXPECT_GT (measure::rms (player.left.data(), n), 0.01);
    EXPECT_GT (measure::rms (player.right.data(), n), 0.01);

    // "Init" has no effects: once its 0.8 s release has run out the output is silent.
    player.play (3.0, { juce::MidiMessage::noteOff (1, 48), juce::MidiMessage::noteOff (1, 52),
                        juce::MidiMessage::noteOff (1, 55), juce::MidiMessage::noteOff (1, 60) });
    EXPECT_EQ (player.recentLevel (1.0), 0.0);

    for (const auto* channel : { &player.left, &player.right })
        for (auto x : *channel)
            ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 1.0f) << x;
}

TEST (HostPlay, ThePitchWheelBendsByTheRange)
{
    HostedPlayer player;
    ASSERT_NE (player.plugin, nullptr);
    player.useSine();

    player.play (0.3, { juce::MidiMessage::noteOn (1, 69, 0.8f) });
    EXPECT_NEAR (measure::cents (player.recentFrequency (0.1), 440.0), 0.0, 2.0);

    // The default range is 2 semitones either way; the wheel's top is 8191/8192 of it.
    player.play (0.3, { juce::MidiMessage::pitchWheel (1, 16383) });
    EXPECT_NEAR (measure::cents (player.recentFrequency (0.1), 440.0), 200.0 * 8191.0 / 8192.0, 3.0);

    player.play (0.3, { juce::MidiMessage::pitchWheel (1, 0) });
    EXPECT_NEAR (measure::cents (player.recentFrequency (0.1), 440.0), -200.0, 3.0);

    player.play (0.3, { juce::MidiMessage::pitchWheel (1, 8192) });
    EXPECT_NEAR (measure::cents (player.recentFrequency (0.1), 440.0), 0.0, 3.0);
}

TEST (HostPlay, TheSustainPedalHoldsANoteUntilItComesUp)
{
    HostedPlayer player;
    ASSERT_NE (player.plugin, nullptr);
    player.useSine();

    // Without the pedal the note ends with its 50 ms release.
    player.play (0.3, { juce::MidiMessage::noteOn (1, 69, 0.8f) });
    const auto held = player.recentLevel (0.1);
    EXPECT_GT (held, 0.05);
    player.play (0.5, { juce::MidiMessage::noteOff (1, 69) });
    EXPECT_EQ (player.recentLevel (0.2), 0.0);

    // With it, the note outlasts its note-off at full level.
    player.play (0.3, { sustain (true), juce::MidiMessage::noteOn (1, 69, 0.8f) });
    player.play (1.0, { juce::MidiMessage::noteOff (1, 69) });
    EXPECT_NEAR (player.recentLevel (0.2), held, 0.01 * held);

    player.play (0.5, { sustain (false) });
    EXPECT_EQ (player.recentLevel (0.2), 0.0);
}
