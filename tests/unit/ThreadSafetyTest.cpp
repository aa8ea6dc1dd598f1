#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "PresetTestSupport.h"

namespace juce
{
// JUCE's own message dispatch (external linkage on Linux): lets the test run the parameter
// tree's timer and the framework's other messages between two preset operations.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// The processor driven from three threads at once, as a host and a user do: blocks on the
// audio thread, the host's state and program calls on a thread of its own, and the editor's
// preset work on the message thread. Run under ThreadSanitizer
// (scripts/test-sanitized.sh --threads) it also proves that no two threads touch the same
// memory without order.

namespace
{
using Clock = std::chrono::steady_clock;

/** How long the three threads run together. */
constexpr auto stressTime = std::chrono::seconds (3);

/** Plays notes block after block under the callback lock, as the framework's wrapper does,
    and remembers whether any sample was not finite. */
class AudioThread
{
public:
    explicit AudioThread (QuenlorAudioProcessor& p) : processor (p) {}

    void run (const std::atomic<bool>& stop)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        int note = 48;

        for (int block = 0; ! stop.load(); ++block)
        {
            midi.clear();
            if (block % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
            if (block % 8 == 5)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 17);
            if (block % 8 == 7)
                note = 36 + (note - 35) % 40;

            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (channel, i)))
                        nonFinite = true;

            ++blocks;
        }
    }

    static constexpr int blockSize = 256;
    bool nonFinite = false;
    int blocks = 0;

private:
    QuenlorAudioProcessor& processor;
};

/** The host's own thread: takes the state, puts back states it took before, changes and
    asks for programs, and now and then prepares the processor again while blocks go on. */
void hostThread (QuenlorAudioProcessor& processor, const std::atomic<bool>& stop, int& rounds)
{
    std::mt19937 random (7);
    std::vector<juce::MemoryBlock> taken;

    while (! stop.load())
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        taken.push_back (state);

        if (taken.size() > 16)
            taken.erase (taken.begin());

        const auto& restored = taken[random() % taken.size()];
        processor.setStateInformation (restored.getData(), (int) restored.getSize());

        if (random() % 3 == 0)
            processor.setCurrentProgram ((int) (random() % (unsigned) processor.getNumPrograms()));

        [[maybe_unused]] const auto name = processor.getProgramName (processor.getCurrentProgram());

        if (rounds % 50 == 49)
            processor.prepareToPlay (48000.0, AudioThread::blockSize);

        ++rounds;
    }
}

/** The editor's preset work on the message thread: save, load, import, delete, refresh. */
void messageThreadWork (QuenlorAudioProcessor& processor, const juce::File& packFile, Clock::time_point end, int& rounds)
{
    std::mt19937 random (11);

    while (Clock::now() < end)
    {
        const auto count = (int) processor.presetManager.presets.size();

        switch (random() % 6)
        {
            case 0: processor.saveUserPreset ("Take " + juce::String ((int) (random() % 6)), "Stress"); break;
            case 1:
                if (count > 0)
                    processor.loadUserPreset ((int) (random() % (unsigned) count));
                break;
            case 2: processor.importPresets (packFile); break;
            case 3:
                if (count > 4)
                    processor.deleteUserPreset ((int) (random() % (unsigned) count));
                break;
            case 4: processor.refreshUserPresets(); break;
            default: processor.loadFactoryPreset ((int) (random() % 61u)); break;
        }

        for (int i = 0; i < 100 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }

        ++rounds;
    }
}
} // namespace

using ThreadSafety = PresetFolderTest;

TEST_F (ThreadSafety, HostStateAndProgramsBesideBlocksAndPresetWork)
{
    QuenlorAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, AudioThread::blockSize);
    processor.prepareToPlay (48000.0, AudioThread::blockSize);

    for (const auto* name : { "Warm", "Cold", "Dark", "Bright" })
        ASSERT_TRUE (processor.saveUserPreset (name, "Stress"));

    const auto packFile = home.getChildFile ("Stress.o42pack");
    ASSERT_TRUE (processor.presetManager.exportPack ("Stress", packFile));

    std::atomic<bool> stop { false };
    AudioThread audio (processor);
    int hostRounds = 0, messageRounds = 0;

    std::thread audioThread ([&] { audio.run (stop); });
    std::thread host ([&] { hostThread (processor, stop, hostRounds); });

    messageThreadWork (processor, packFile, Clock::now() + stressTime, messageRounds);

    stop = true;
    audioThread.join();
    host.join();

    EXPECT_FALSE (audio.nonFinite);
    EXPECT_GT (audio.blocks, 0);
    EXPECT_GT (hostRounds, 0);
    EXPECT_GT (messageRounds, 0);

    // The current preset agrees with itself, with the program and with the list.
    const ProcessorProbe probe (processor);
    const auto id = processor.presetId.load();
    const auto& presets = processor.presetManager.presets;

    if (PresetId::isUser (id))
    {
        ASSERT_LT (PresetId::userIndex (id), (int) presets.size()) << id;
        EXPECT_EQ (probe.userFile(), presets[(size_t) PresetId::userIndex (id)].file);
    }
    else
    {
        EXPECT_EQ (probe.userFile(), juce::File()) << id;
    }

    if (PresetId::isFactory (id))
    {
        EXPECT_LE (id, processor.getNumPrograms());
        EXPECT_EQ (processor.getCurrentProgram(), PresetId::factoryIndex (id));
        EXPECT_EQ (probe.presetName(), processor.getProgramName (PresetId::factoryIndex (id)));
    }

    // The state says the same.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("presetId"), id);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), probe.presetName());
    EXPECT_EQ (xml->getStringAttribute ("userFile"), probe.userFile().getFullPathName());
}

namespace
{
/** Every parameter's plain value, in the processor's order. */
std::vector<float> plainValues (QuenlorAudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values.push_back (processor.apvts.getRawParameterValue (ranged->getParameterID())->load());

    return values;
}
} // namespace

TEST_F (ThreadSafety, TwoHostThreadsRestoringAtOnceLeaveOneWholeState)
{
    // One state names a factory program, the other a user preset; each has its own sound.
    QuenlorAudioProcessor factorySource;
    factorySource.loadFactoryPreset (7);
    setPlainValue (factorySource, "D2_CUT", 1234.5f);
    juce::MemoryBlock factoryState;
    factorySource.getStateInformation (factoryState);

    QuenlorAudioProcessor userSource;
    userSource.loadFactoryPreset (20);
    setPlainValue (userSource, "REV_MIX", 0.8f);
    ASSERT_TRUE (userSource.saveUserPreset ("Warm", "Race"));
    juce::MemoryBlock userState;
    userSource.getStateInformation (userState);
    const ProcessorProbe userProbe (userSource);
    ASSERT_TRUE (PresetId::isUser (userSource.presetId.load()));

    QuenlorAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, AudioThread::blockSize);
    processor.prepareToPlay (48000.0, AudioThread::blockSize);

    std::atomic<bool> stop { false };
    AudioThread audio (processor);
    std::atomic<int> restores[2] {};

    const auto restoreOver = [&] (const juce::MemoryBlock& state, std::atomic<int>& count) {
        while (! stop.load())
        {
            processor.setStateInformation (state.getData(), (int) state.getSize());
            ++count;
        }
    };

    std::thread audioThread ([&] { audio.run (stop); });
    std::thread first ([&] { restoreOver (factoryState, restores[0]); });
    std::thread second ([&] { restoreOver (userState, restores[1]); });

    for (const auto end = Clock::now() + stressTime / 3; Clock::now() < end;)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::yield();

    stop = true;
    audioThread.join();
    first.join();
    second.join();

    EXPECT_FALSE (audio.nonFinite);
    EXPECT_GT (restores[0].load(), 0);
    EXPECT_GT (restores[1].load(), 0);

    // The restore that came last is whole: its sound, its preset and, for a factory one, its
    // program.
    const ProcessorProbe probe (processor);
    const auto id = processor.presetId.load();

    if (id == factorySource.presetId.load())
    {
        EXPECT_EQ (plainValues (processor), plainValues (factorySource));
        EXPECT_EQ (processor.getCurrentProgram(), 7);
        EXPECT_EQ (probe.presetName(), processor.getProgramName (7));
        EXPECT_EQ (probe.userFile(), juce::File());
    }
    else
    {
        EXPECT_EQ (id, userSource.presetId.load());
        EXPECT_EQ (plainValues (processor), plainValues (userSource));
        EXPECT_EQ (probe.presetName(), "Warm");
        EXPECT_EQ (probe.userFile(), userProbe.userFile());
    }
}
