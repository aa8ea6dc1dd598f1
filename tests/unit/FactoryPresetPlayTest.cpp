#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ProcessorRig.h"
#include "SignalMeasure.h"
#include "presets/FactoryPresets.h"

// Every factory preset plays a fixed chord on a fresh instance: the sound is finite, within
// the clipper's bounds and audible, the voices end after their release, the effect tails
// die away within the reported tail, and a second fresh instance renders the same samples.
// One test per preset, so that CTest can run them side by side.

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

class FactoryPresetPlay : public ::testing::TestWithParam<int>
{
};

/** Two fresh instances on the same preset, rendered in lockstep. */
struct Pair
{
    explicit Pair (int preset)
    {
        for (auto* rig : { &a, &b })
        {
            rig->processor.setCurrentProgram (preset);
            rig->prepare (sampleRate, blockSize);
        }
    }

    /** Renders one block in both; false when they differ in any bit. */
    bool block (std::initializer_list<TimedEvent> events = {})
    {
        a.block (blockSize, events);
        b.block (blockSize, events);
        return std::memcmp (a.buffer.getReadPointer (0), b.buffer.getReadPointer (0), sizeof (float) * blockSize) == 0
            && std::memcmp (a.buffer.getReadPointer (1), b.buffer.getReadPointer (1), sizeof (float) * blockSize) == 0;
    }

    ProcessorRig a { sampleRate, blockSize }, b { sampleRate, blockSize };
};

double rmsOf (const std::vector<float>& x, size_t from, size_t to)
{
    return measure::rms (x.data() + from, (int) (to - from));
}

/** The longest amp release of the decks that are on, in seconds. */
float longestRelease (ProcessorRig& rig)
{
    float longest = 0.0f;
    for (int deck = 1; deck <= 3; ++deck)
    {
        const juce::String prefix ("D" + juce::String (deck) + "_");
        if (rig.raw (prefix + "ON") > 0.5f)
            longest = std::max (longest, rig.raw (prefix + "AR"));
    }
    return longest;
}
} // namespace

TEST_P (FactoryPresetPlay, ChordIsBoundedAudibleEndsAndRepeatsExactly)
{
    const int preset = GetParam();
    SCOPED_TRACE (getFactoryPresets()[(size_t) preset].name);

    Pair pair (preset);
    bool identical = true;

    const auto chord = { 48, 55, 60, 64 };
    const int heldBlocks = (int) (1.0 * sampleRate) / blockSize;

    for (int i = 0; i < heldBlocks; ++i)
    {
        if (i == 0)
            identical &= pair.block ({ ProcessorRig::noteOn (0, 48, 100), ProcessorRig::noteOn (0, 55, 100),
                                       ProcessorRig::noteOn (0, 60, 100), ProcessorRig::noteOn (0, 64, 100) });
        else
            identical &= pair.block();
    }

    EXPECT_EQ (pair.a.processor.activeVoiceCount.load(), (int) chord.size());
    const auto releaseAt = pair.a.left.size();

    // The voices end once their amp release has fallen below the envelope's floor:
    // ln (10^4) release time constants of a fifth of the release time each.
    identical &= pair.block ({ ProcessorRig::noteOff (0, 48), ProcessorRig::noteOff (0, 55),
                               ProcessorRig::noteOff (0, 60), ProcessorRig::noteOff (0, 64) });
    const double releaseSeconds = std::log (1.0e4) * longestRelease (pair.a) / 5.0 + 0.05;
    const auto releaseLimit = releaseAt + (size_t) (releaseSeconds * sampleRate);

    while (pair.a.processor.activeVoiceCount.load() > 0 && pair.a.left.size() < releaseLimit + blockSize)
        identical &= pair.block();

    EXPECT_EQ (pair.a.processor.activeVoiceCount.load(), 0) << "voices still sound after " << releaseSeconds << " s";

    // What the echo and reverb leave dies away within the six-second tail.
    const auto voicesEnded = pair.a.left.size();
    const auto tailLimit = voicesEnded + (size_t) (pair.a.processor.getTailLengthSeconds() * sampleRate);
    const double chordLevel = rmsOf (pair.a.left, releaseAt - (size_t) (0.5 * sampleRate), releaseAt)
                            + rmsOf (pair.a.right, releaseAt - (size_t) (0.5 * sampleRate), releaseAt);
    const auto lastBlockLevel = [&] {
        const auto end = pair.a.left.size();
        return rmsOf (pair.a.left, end - blockSize, end) + rmsOf (pair.a.right, end - blockSize, end);
    };

    while (lastBlockLevel() > 1.0e-3 * chordLevel && pair.a.left.size() < tailLimit)
        identical &= pair.block();

    EXPECT_LE (lastBlockLevel(), 1.0e-3 * chordLevel) << "still sounding " << pair.a.processor.getTailLengthSeconds()
                                                      << " s after the voices ended";

    EXPECT_GT (chordLevel, 2.0e-3); // audible: above -60 dBFS on the two channels together
    EXPECT_TRUE (identical);

    for (const auto* channel : { &pair.a.left, &pair.a.right })
    {
        const auto outside = std::find_if (channel->begin(), channel->end(),
                                           [] (float x) { return ! std::isfinite (x) || std::abs (x) > 1.0f; });
        EXPECT_EQ (outside, channel->end()) << "sample " << (outside - channel->begin());
    }
}

INSTANTIATE_TEST_SUITE_P (AllPresets, FactoryPresetPlay, ::testing::Range (0, 61),
                          [] (const ::testing::TestParamInfo<int>& param) {
                              return "Preset" + std::to_string (param.param);
                          });
