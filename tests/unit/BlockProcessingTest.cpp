#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ProcessorRig.h"
#include "processor/ParameterLayout.h"
#include "processor/vector/SoftClip.h"

namespace
{

float peak (const std::vector<float>& x, size_t from, size_t to)
{
    float p = 0.0f;
    for (auto i = from; i < std::min (to, x.size()); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

int firstAbove (const std::vector<float>& x, size_t from, float threshold)
{
    for (auto i = from; i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            return (int) i;
    return -1;
}

/** The length in ms of the note value a delay division names at a tempo: "1/n" lasts 4 / n
    beats, "1/n dotted" half as long again and the triplet "1/n T" two thirds of it. */
double noteValueMs (const juce::String& name, double bpm)
{
    EXPECT_TRUE (name.startsWith ("1/")) << name;
    double beats = 4.0 / name.fromFirstOccurrenceOf ("/", false, false).getIntValue();
    if (name.endsWith (" dotted"))
        beats *= 1.5;
    else if (name.endsWith (" T"))
        beats *= 2.0 / 3.0;
    else
        EXPECT_TRUE (name.substring (2).containsOnly ("0123456789")) << name;
    return beats * 60000.0 / bpm;
}
} // namespace

//==============================================================================
TEST (BlockWalk, ANoteStartsAtItsEventsSampleAndNotBefore)
{
    for (const int k : { 0, 1, 200, 511 })
    {
        SCOPED_TRACE (k);
        ProcessorRig rig;
        rig.useSingleDeck (Source::saw);

        rig.block (512, { ProcessorRig::noteOn (k, 60, 127) });

        EXPECT_EQ (peak (rig.left, 0, (size_t) k), 0.0f);
        EXPECT_EQ (peak (rig.right, 0, (size_t) k), 0.0f);
        EXPECT_GT (peak (rig.left, (size_t) k, (size_t) k + 32), 0.0f);

        // The voice has rendered exactly the samples from its event on.
        EXPECT_EQ (rig.probe.voices()[0].sampleCounter, 512 - k);
    }
}

TEST (BlockWalk, EventsBeyondTheBlockAreHandledAfterItAndNegativeOnesBeforeIt)
{
    ProcessorRig rig;
    rig.useSingleDeck (Source::saw);

    rig.block (256, { ProcessorRig::noteOn (256 + 100, 60, 127) });
    EXPECT_EQ (peak (rig.left, 0, 256), 0.0f);
    EXPECT_EQ (rig.processor.activeVoiceCount.load(), 1);
    EXPECT_EQ (rig.probe.voices()[0].sampleCounter, 0);

    // The note is first heard in the next block, from its first sample on.
    rig.block (256);
    EXPECT_EQ (rig.probe.voices()[0].sampleCounter, 256);
    EXPECT_GT (peak (rig.left, 256, 256 + 32), 0.0f);

    ProcessorRig early;
    early.useSingleDeck (Source::saw);
    early.block (256, { ProcessorRig::noteOn (-50, 60, 127) });
    EXPECT_EQ (early.probe.voices()[0].sampleCounter, 256);
}

TEST (BlockWalk, EventsAtOnePositionRenderNothingBetweenThem)
{
    ProcessorRig rig;
    rig.useSingleDeck (Source::saw);

    rig.block (512, { ProcessorRig::noteOn (100, 60), ProcessorRig::noteOn (100, 64),
                      ProcessorRig::noteOn (300, 67) });

    auto& voices = rig.probe.voices();
    EXPECT_EQ (voices[0].sampleCounter, 412);
    EXPECT_EQ (voices[1].sampleCounter, 412);
    EXPECT_EQ (voices[2].sampleCounter, 212);
}

TEST (BlockWalk, TheBendMovesAThirdOfTheWayAndMoreOncePerRenderedStretch)
{
    // With the wheel at the top before the block, each rendered stretch closes 35 % of the
    // distance; empty stretches (events at the block start, at one position, or at the end)
    // do not count.
    struct Case
    {
        std::vector<int> eventPositions;
        int stretches;
    };

    const std::vector<Case> cases {
        { {}, 1 },
        { { 0 }, 1 },
        { { 512 }, 1 },
        { { 900 }, 1 },
        { { 100 }, 2 },
        { { 100, 100 }, 2 },
        { { 100, 200 }, 3 },
        { { 0, 100, 100, 200, 511 }, 4 },
    };

    for (const auto& c : cases)
    {
        ProcessorRig rig;
        rig.processor.uiPitchBend = 1.0f;

        juce::MidiBuffer midi;
        for (auto position : c.eventPositions)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), position);

        juce::AudioBuffer<float> buffer (2, 512);
        rig.processor.processBlock (buffer, midi);

        EXPECT_NEAR (rig.probe.smoothedBend(), 1.0 - std::pow (0.65, c.stretches), 1.0e-6)
            << c.eventPositions.size() << " events";
    }

    // Across blocks without events: 0.35, then 35 % of the rest each time.
    ProcessorRig rig;
    rig.processor.uiPitchBend = 1.0f;
    double expected = 0.0;
    for (int block = 0; block < 5; ++block)
    {
        rig.block (64);
        expected += (1.0 - expected) * 0.35;
        EXPECT_NEAR (rig.probe.smoothedBend(), expected, 1.0e-6);
    }
}

TEST (BlockWalk, AnEmptyBlockStillReadsParametersHandlesEventsAndPublishesMeters)
{
    ProcessorRig rig;
    rig.set ("D2_CUT", 1234.0f);
    rig.set ("T_WOW", 0.7f);
    rig.set ("BEND", 7.0f);
    rig.set ("VOLUME", -12.0f);
    rig.processor.uiPitchBend = 1.0f;

    rig.block (0, { ProcessorRig::noteOn (0, 60), ProcessorRig::noteOn (10, 64),
                    ProcessorRig::controller (0, 1, 127) });

    EXPECT_NEAR (rig.probe.deckSettings()[1].cutoff, 1234.0f, 0.01f);
    EXPECT_NEAR (rig.probe.globalSettings().tapeWow, 0.7f, 1.0e-6f);
    EXPECT_EQ (rig.probe.bendRange(), 7.0f);
    EXPECT_EQ (rig.probe.modWheel(), 1.0f);
    EXPECT_TRUE (rig.probe.noteHeld()[60]);
    EXPECT_TRUE (rig.probe.noteHeld()[64]);
    EXPECT_EQ (rig.processor.activeVoiceCount.load(), 2);
    EXPECT_NEAR (rig.probe.volume().getTargetValue(), std::pow (10.0f, -12.0f / 20.0f), 1.0e-6f);

    // Nothing was rendered, so the bend has not moved yet.
    EXPECT_EQ (rig.probe.smoothedBend(), 0.0f);
    EXPECT_EQ (rig.probe.voices()[0].sampleCounter, 0);
}

TEST (BlockWalk, MetersFollowTheLoudestAmpEnvelopeAndCountVoicesUntilTheirReleaseEnds)
{
    ProcessorRig rig;
    rig.useSingleDeck (Source::saw);
    rig.set ("D1_AR", 0.1f);
    rig.set ("D3_ON", 1.0f);
    rig.set ("D3_AS", 0.4f);
    rig.set ("D3_AD", 0.01f);
    rig.set ("D3_AA", 0.001f);
    rig.set ("D3_AR", 0.1f);

    rig.run (rig.seconds (0.2), 512, { ProcessorRig::noteOn (0, 60), ProcessorRig::noteOn (0, 67) });
    EXPECT_EQ (rig.processor.activeVoiceCount.load(), 2);
    EXPECT_NEAR (rig.processor.deckMeters[0].load(), 1.0f, 1.0e-6f);
    EXPECT_EQ (rig.processor.deckMeters[1].load(), 0.0f);
    EXPECT_NEAR (rig.processor.deckMeters[2].load(), 0.4f, 1.0e-6f);

    rig.block (64, { ProcessorRig::noteOff (0, 60), ProcessorRig::noteOff (0, 67) });
    EXPECT_EQ (rig.processor.activeVoiceCount.load(), 2);
    EXPECT_LT (rig.processor.deckMeters[0].load(), 1.0f);

    // A release of 0.1 s ends well within half a second.
    rig.run (rig.seconds (0.5));
    EXPECT_EQ (rig.processor.activeVoiceCount.load(), 0);
    for (auto& meter : rig.processor.deckMeters)
        EXPECT_EQ (meter.load(), 0.0f);
}

// Two voices of one deck at very different envelope levels: the deck's meter shows the louder
// one, in whichever voice slot it sits.
TEST (BlockWalk, ADecksMeterShowsItsLoudestVoiceWhicheverSlotItSitsIn)
{
    ProcessorRig rig;
    rig.useSingleDeck (Source::saw);
    rig.set ("D1_AR", 0.02f);
    auto& voices = rig.probe.voices();
    const auto levelOf = [&] (size_t slot) { return voices[slot].decks[0].ampEnvelope.level; };

    // C4 held at full level in the first slot; E4 starts in the second on the block's last
    // sample, one sample into its attack.
    rig.run (rig.seconds (0.1), 512, { ProcessorRig::noteOn (0, 60) });
    rig.block (512, { ProcessorRig::noteOn (511, 64) });
    ASSERT_EQ (rig.processor.activeVoiceCount.load(), 2);
    ASSERT_EQ (levelOf (0), 1.0f);
    ASSERT_GT (levelOf (1), 0.0f);
    ASSERT_LT (levelOf (1), 0.1f);
    EXPECT_EQ (rig.processor.deckMeters[0].load(), 1.0f);

    // C4 ends; G4 takes the freed first slot on the last sample of a block, while E4 holds
    // full level in the second.
    rig.run (rig.seconds (0.1), 512, { ProcessorRig::noteOff (0, 60) });
    rig.run (rig.seconds (0.3));
    ASSERT_EQ (rig.processor.activeVoiceCount.load(), 1);
    rig.block (512, { ProcessorRig::noteOn (511, 67) });
    ASSERT_EQ (voices[0].note, 67);
    ASSERT_EQ (rig.processor.activeVoiceCount.load(), 2);
    ASSERT_LT (levelOf (0), 0.1f);
    ASSERT_EQ (levelOf (1), 1.0f);
    EXPECT_EQ (rig.processor.deckMeters[0].load(), 1.0f);
}

//==============================================================================
TEST (OutputStage, SoftClipFollowsItsCurveAndStopsAtOne)
{
    const auto curve = [] (double x) {
        const double c = std::clamp (x, -3.0, 3.0);
        return std::clamp (c * (c * c + 27.0) / (9.0 * c * c + 27.0), -1.0, 1.0);
    };

    EXPECT_NEAR (softClip (0.5f), 109.0 / 234.0, 1.0e-7);
    EXPECT_LT (softClip (0.5f), 0.5f);
    EXPECT_EQ (softClip (3.0f), 1.0f);
    EXPECT_EQ (softClip (-7.0f), -1.0f);
    EXPECT_EQ (softClip (1.0e6f), 1.0f);
    EXPECT_EQ (softClip (0.0f), 0.0f);
    EXPECT_NEAR (softClip (1.0e-4f), 1.0e-4f, 1.0e-10f); // slope 1 at 0

    for (float x = -4.0f; x <= 4.0f; x += 0.0625f)
    {
        EXPECT_NEAR (softClip (x), curve (x), 1.0e-6) << x;
        EXPECT_EQ (softClip (-x), -softClip (x)) << x;
        EXPECT_LE (std::abs (softClip (x)), 1.0f);
    }
}

TEST (OutputStage, TheVolumeRampEndsAfterExactlyThirtyMilliseconds)
{
    struct Case
    {
        double sampleRate;
        int rampLength;
    };

    for (const auto& c : { Case { 44100.0, 1323 }, Case { 48000.0, 1440 }, Case { 22050.0, 661 }, Case { 96000.0, 2880 } })
    {
        SCOPED_TRACE (c.sampleRate);
        ProcessorRig rig (c.sampleRate, 4096);
        EXPECT_EQ (rig.probe.volume().getCurrentValue(), 1.0f);

        rig.set ("VOLUME", -6.0f);
        rig.block (c.rampLength - 1);
        EXPECT_TRUE (rig.probe.volume().isSmoothing());
        EXPECT_GT (rig.probe.volume().getCurrentValue(), rig.probe.volume().getTargetValue());

        rig.block (1);
        EXPECT_FALSE (rig.probe.volume().isSmoothing());
        EXPECT_NEAR (rig.probe.volume().getCurrentValue(), 0.501187f, 1.0e-5f);
    }

    // A VOLUME at the bottom of its range is far above the silence threshold.
    ProcessorRig rig;
    rig.set ("VOLUME", -24.0f);
    rig.block (16);
    EXPECT_NEAR (rig.probe.volume().getTargetValue(), 0.0630957f, 1.0e-6f);
}

// The same note rendered twice, once at a steady volume and once while VOLUME falls by 6 dB:
// sample by sample, the second is the first through a gain that moves along a straight line
// to its target in 30 ms, and stays there.
TEST (OutputStage, TheVolumeRampMovesTheGainEverySample)
{
    constexpr double sampleRate = 48000.0;
    constexpr int rampLength = 1440;
    const double target = std::pow (10.0, -6.0 / 20.0);

    ProcessorRig steady (sampleRate), changed (sampleRate);
    for (auto* rig : { &steady, &changed })
    {
        rig->useSingleDeck (Source::saw);
        rig->run (rig->seconds (0.1), 512, { ProcessorRig::noteOn (0, 45) });
    }
    ASSERT_EQ (steady.left, changed.left);

    steady.clearRecording();
    changed.clearRecording();
    changed.set ("VOLUME", -6.0f);
    for (auto* rig : { &steady, &changed })
        for (const int n : { 500, 37, 700, 1000 })
            rig->block (n);

    // What went into the output stage's clipper, from what came out of it.
    const auto unclipped = [] (float y) { return 3.0 * std::tanh (std::atanh ((double) y) / 3.0); };

    double worstError = 0.0;
    int worstSample = -1, measured = 0;
    for (size_t i = 0; i < steady.left.size(); ++i)
    {
        const double before = unclipped (steady.left[i]);
        if (std::abs (before) < 0.05)
            continue;

        const double expectedGain = i + 1 < (size_t) rampLength ? 1.0 + (target - 1.0) * (double) (i + 1) / rampLength : target;
        const double error = std::abs (unclipped (changed.left[i]) / before - expectedGain);
        ++measured;
        if (error > worstError)
        {
            worstError = error;
            worstSample = (int) i;
        }
    }

    EXPECT_GT (measured, rampLength);
    EXPECT_LT (worstError, 2.0e-4) << "at sample " << worstSample;
}

TEST (OutputStage, ALoudChordNeverLeavesPlusMinusOne)
{
    ProcessorRig rig;
    rig.useSingleDeck (Source::saw);
    for (int deck = 1; deck <= 3; ++deck)
    {
        const juce::String prefix ("D" + juce::String (deck) + "_");
        rig.set (prefix + "ON", 1.0f);
        rig.set (prefix + "SRC", 9.0f); // Pulse
        rig.set (prefix + "LEVEL", 1.0f);
        rig.set (prefix + "FTYPE", 1.0f);
        rig.set (prefix + "RES", 1.0f);
        rig.set (prefix + "AA", 0.001f);
    }
    rig.set ("VOLUME", 6.0f);
    rig.set ("DLY_MIX", 1.0f);
    rig.set ("DLY_FB", 0.95f);
    rig.set ("REV_MIX", 1.0f);
    rig.set ("CH_MODE", 3.0f);
    rig.prepare (48000.0, 512);

    rig.block (512, { ProcessorRig::noteOn (0, 24, 127), ProcessorRig::noteOn (0, 36, 127), ProcessorRig::noteOn (0, 48, 127),
                      ProcessorRig::noteOn (0, 55, 127), ProcessorRig::noteOn (0, 60, 127), ProcessorRig::noteOn (0, 64, 127),
                      ProcessorRig::noteOn (0, 72, 127), ProcessorRig::noteOn (0, 84, 127) });
    rig.run (rig.seconds (1.0));

    EXPECT_LE (peak (rig.left, 0, rig.left.size()), 1.0f);
    EXPECT_LE (peak (rig.right, 0, rig.right.size()), 1.0f);
    EXPECT_GT (peak (rig.left, 0, rig.left.size()), 0.9f); // it does reach the clipper
}

//==============================================================================
namespace
{
double lfoShapeValue (int shape, double phase)
{
    switch (shape)
    {
        case 0: return std::sin (2.0 * juce::MathConstants<double>::pi * phase);
        case 1: return std::abs (phase - 0.5) * 4.0 - 1.0;
        case 2: return 1.0 - 2.0 * phase;
        default: return phase < 0.5 ? 1.0 : -1.0;
    }
}
} // namespace

TEST (Lfo, ShapesFollowThePhaseWhichCarriesOverBetweenBlocks)
{
    for (int shape = 0; shape < 4; ++shape)
    {
        SCOPED_TRACE (shape);
        ProcessorRig rig (44100.0);
        rig.set ("LFO_SHAPE", (float) shape);
        rig.set ("LFO_RATE", 13.0f);

        const double increment = (double) rig.raw ("LFO_RATE") / 44100.0;
        double phase = 0.0;
        int wraps = 0;

        for (const int n : { 300, 1000, 7, 2500 })
        {
            rig.block (n);
            for (int i = 0; i < n; ++i)
            {
                phase += increment;
                if (phase >= 1.0)
                {
                    phase -= 1.0;
                    ++wraps;
                }
                ASSERT_NEAR (rig.probe.lfoValues()[i], lfoShapeValue (shape, phase), 2.0e-6) << "sample " << i;
            }
        }

        EXPECT_GE (wraps, 1);
        EXPECT_NEAR (rig.probe.lfoPhase(), phase, 1.0e-9);
    }
}

TEST (Lfo, RandomChangesOnlyWhereThePhaseWraps)
{
    ProcessorRig rig (44100.0, 4096);
    rig.set ("LFO_SHAPE", 4.0f);
    rig.set ("LFO_RATE", 20.0f);

    const double increment = (double) rig.raw ("LFO_RATE") / 44100.0;
    double phase = 0.0;
    float previous = 0.0f;
    int wraps = 0, changes = 0;

    for (int block = 0; block < 12; ++block)
    {
        rig.block (1024);
        for (int i = 0; i < 1024; ++i)
        {
            const double before = phase;
            phase += increment;
            if (phase >= 1.0)
                phase -= 1.0;

            const float value = rig.probe.lfoValues()[i];
            ASSERT_GE (value, -1.0f);
            ASSERT_LT (value, 1.0f);

            if (before > phase)
            {
                ++wraps;
                changes += value != previous ? 1 : 0;
            }
            else
            {
                // Before the first wrap the held value is 0.
                ASSERT_EQ (value, previous) << "block " << block << " sample " << i;
            }

            previous = value;
        }
    }

    EXPECT_GE (wraps, 5);
    EXPECT_EQ (changes, wraps); // a fresh random value at each wrap
}

// The random shape holds a fresh value drawn evenly from the whole range -1..1 at each turn.
TEST (Lfo, RandomDrawsSpreadOverTheWholeRange)
{
    // A fixed seed keeps the run repeatable; over a thousand draws the bounds below hold for
    // any seed.
    ProcessorRig rig (22050.0, 4096);
    rig.probe.lfoRandom().setSeed (4242);
    rig.set ("LFO_SHAPE", 4.0f);
    rig.set ("LFO_RATE", 20.0f);

    std::vector<float> draws;
    float held = rig.probe.lfoHeldValue();
    while (draws.size() < 1000)
    {
        rig.block (4096);
        rig.clearRecording();
        for (int i = 0; i < 4096; ++i)
        {
            const float value = rig.probe.lfoValues()[i];
            if (value != held)
                draws.push_back (value);
            held = value;
        }
    }

    const auto [lowest, highest] = std::minmax_element (draws.begin(), draws.end());
    double sum = 0.0;
    int negative = 0;
    for (const float value : draws)
    {
        sum += value;
        negative += value < 0.0f ? 1 : 0;
    }

    EXPECT_GE (*lowest, -1.0f);
    EXPECT_LT (*lowest, -0.95f);
    EXPECT_GT (*highest, 0.95f);
    EXPECT_LE (*highest, 1.0f);
    EXPECT_NEAR (sum / (double) draws.size(), 0.0, 0.1);
    EXPECT_NEAR ((double) negative / (double) draws.size(), 0.5, 0.1);
}

//==============================================================================
TEST (EffectsInTheBlock, TheEchoTimeFollowsTheHostTempoOrItsOwnTime)
{
    struct Case
    {
        juce::String name;
        double sampleRate;
        std::optional<double> hostTempo; // nothing: the position has no tempo
        bool playHead;
        bool synced;
        int division;
        float freeMs;
        double expectedMs;
    };

    std::vector<Case> cases {
        { "1/4 at the host's 120 bpm", 48000.0, 120.0, true, true, 2, 0.0f, 500.0 },
        { "1/4 at the host's 90 bpm", 48000.0, 90.0, true, true, 2, 0.0f, 2000.0 / 3.0 },
        { "1/4 without a play head", 48000.0, {}, false, true, 2, 0.0f, 500.0 },
        { "1/4 with a play head giving no tempo", 48000.0, {}, true, true, 2, 0.0f, 500.0 },
        { "1/4 at 20 bpm counts as 30", 48000.0, 20.0, true, true, 2, 0.0f, 2000.0 },
        { "1/2 at 40 bpm at 96 kHz", 96000.0, 40.0, true, true, 0, 0.0f, 3000.0 },
        { "free 1500 ms at 192 kHz", 192000.0, 150.0, true, false, 2, 1500.0f, 1500.0 },
    };

    // Every note value of the division list at the host's 100 bpm, each its own length.
    const auto& divisions = getDelayDivisionNames();
    for (int d = 0; d < divisions.size(); ++d)
        cases.push_back ({ divisions[d] + " at the host's 100 bpm", 48000.0, 100.0, true, true, d, 0.0f,
                           noteValueMs (divisions[d], 100.0) });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorRig rig (c.sampleRate);
        TempoPlayHead playHead (c.hostTempo);
        if (c.playHead)
            rig.processor.setPlayHead (&playHead);

        // A short click of a saw, heard dry and once through the echo.
        rig.useSingleDeck (Source::saw);
        rig.set ("D1_AD", 0.005f);
        rig.set ("D1_AS", 0.0f);
        rig.set ("DLY_MIX", 1.0f);
        rig.set ("DLY_FB", 0.0f);
        rig.set ("DLY_WOB", 0.0f);
        rig.set ("DLY_TONE", 1.0f);
        rig.set ("DLY_SYNC", c.synced ? 1.0f : 0.0f);
        rig.set ("DLY_DIV", (float) c.division);
        rig.set ("DLY_MS", c.freeMs);

        // Let the echo time glide onto its target first.
        rig.run (60000);
        rig.clearRecording();

        const auto expected = c.expectedMs * 0.001 * c.sampleRate;
        rig.run ((int) expected + rig.seconds (0.05), 512, { ProcessorRig::noteOn (0, 72, 127) });

        const float dryPeak = peak (rig.left, 0, (size_t) rig.seconds (0.02));
        ASSERT_GT (dryPeak, 0.05f);
        const int dryOnset = firstAbove (rig.left, 0, 0.2f * dryPeak);

        // Silence between the click and its echo, then the echo at the set time.
        EXPECT_LT (peak (rig.left, (size_t) rig.seconds (0.03), (size_t) (expected - rig.seconds (0.002))), 1.0e-6f);
        const int echoOnset = firstAbove (rig.left, (size_t) rig.seconds (0.03), 0.2f * dryPeak);
        ASSERT_GT (echoOnset, 0);
        EXPECT_NEAR ((echoOnset - dryOnset) * 1000.0 / c.sampleRate, c.expectedMs, 0.25);

        rig.processor.setPlayHead (nullptr);
    }
}
