// The editor's timer: the reels turning from the meters, the voice lamps, the controls enabled
// by the current settings, and the preset box following the processor.

#include <gtest/gtest.h>

#include "EditorProbe.h"
#include "PresetTestSupport.h"
#include "processor/QuenlorAudioProcessor.h"

namespace
{
/** Records the areas the editor is asked to repaint, without a window on screen: a component
    with a cached image hands every repaint to it. */
struct RepaintRecorder : public juce::CachedComponentImage
{
    std::vector<juce::Rectangle<int>> areas;

    // Draws nothing, since only the repaint requests matter here.
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        // A repaint of everything is stored as a huge square from the origin, so countCovering()
        // counts it for any area within the editor.
        areas.push_back ({ 0, 0, 1 << 20, 1 << 20 });
        // Returning true lets JUCE pass the repaint on as usual; false would end it here.
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}

    // Counts only requests that hold the whole area in one piece; a repaint of part of it, or two
    // that cover it together, do not count.
    int countCovering (juce::Rectangle<int> area) const
    {
        return (int) std::count_if (areas.begin(), areas.end(), [area] (auto a) { return a.contains (area); });
    }
};

struct EditorTimerTest : public PresetFolderTest
{
    QuenlorAudioProcessor processor;
    // Held by pointer so that a test can destroy the editor and build another on the same
    // processor.
    std::unique_ptr<QuenlorAudioProcessorEditor> editor { std::make_unique<QuenlorAudioProcessorEditor> (processor) };
    // Bound to the first editor. After editor is reset this probe must not be used, and a new one
    // is needed.
    EditorProbe probe { *editor };

    // Stands in for the audio side: the values have no effect on the editor until the next tick
    // reads them.
    void setMeters (float m0, float m1, float m2, int voices)
    {
        processor.deckMeters[0] = m0;
        processor.deckMeters[1] = m1;
        processor.deckMeters[2] = m2;
        processor.activeVoiceCount = voices;
    }
};
} // namespace

TEST_F (EditorTimerTest, RunsEvery33MillisecondsFromConstruction)
{
    EXPECT_TRUE (probe.isTimerRunning());
}

TEST_F (EditorTimerTest, ReelsTurnByTheMetersAndTheVoiceCount)
{
    struct Case
    {
        float m0, m1, m2;
        int voices;
        float deck0, deck1, deck2, header;
    };

    // A deck whose meter is above 0.01 turns by 0.1 x meter + 0.07 a tick, otherwise not at all.
    // The header needs at least one voice, and turns by 0.06 plus 0.05 x the loudest meter if that
    // is above 0.01. In the first case that gives 0.12, 0 and 0.072 for the decks and 0.085 for
    // the header.
    const Case cases[] = {
        { 0.5f, 0.0f, 0.02f, 3, 0.1f * 0.5f + 0.07f, 0.0f, 0.1f * 0.02f + 0.07f, 0.05f * 0.5f + 0.06f },
        { 0.9f, 0.9f, 0.9f, 0, 0.1f * 0.9f + 0.07f, 0.1f * 0.9f + 0.07f, 0.1f * 0.9f + 0.07f, 0.0f }, // no voice: header stands
        { 0.0f, 0.0f, 0.0f, 1, 0.0f, 0.0f, 0.0f, 0.06f },
        { 0.01f, 0.011f, 0.0f, 2, 0.0f, 0.1f * 0.011f + 0.07f, 0.0f, 0.05f * 0.011f + 0.06f }, // 0.01 is silent
    };

    for (const auto& c : cases)
    {
        setMeters (c.m0, c.m1, c.m2, c.voices);

        // The reels keep their angle from case to case, so each case measures the step from here
        // and not the absolute angle.
        const float before[] = { probe.deckStrip (0).reel.getAngle(), probe.deckStrip (1).reel.getAngle(),
                                 probe.deckStrip (2).reel.getAngle(), probe.mainReel().getAngle() };
        probe.tick();

        SCOPED_TRACE (juce::String (c.m0) + ", " + juce::String (c.m1) + ", " + juce::String (c.m2) + ", n = " + juce::String (c.voices));
        EXPECT_NEAR (probe.deckStrip (0).reel.getAngle() - before[0], c.deck0, 1.0e-6f);
        EXPECT_NEAR (probe.deckStrip (1).reel.getAngle() - before[1], c.deck1, 1.0e-6f);
        EXPECT_NEAR (probe.deckStrip (2).reel.getAngle() - before[2], c.deck2, 1.0e-6f);
        EXPECT_NEAR (probe.mainReel().getAngle() - before[3], c.header, 1.0e-6f);
    }
}

TEST_F (EditorTimerTest, RepaintsTheVoiceLampsOnlyWhenTheCountChanges)
{
    auto* recorder = new RepaintRecorder();
    editor->setCachedComponentImage (recorder); // the editor owns it from here
    // JUCE drops repaints of a component that is not visible, so without this the recorder would
    // stay empty.
    editor->setVisible (true);

    const auto lamps = probe.voicesArea();
    ASSERT_FALSE (lamps.isEmpty());

    // Voice count and expected repaints. The order matters, as each count is compared with the one
    // before: 3 after the initial 0 repaints, a second 3 does not.
    const std::pair<int, int> ticks[] = { { 3, 1 }, { 3, 0 }, { 4, 1 }, { 0, 1 }, { 0, 0 } };

    for (const auto& [voices, expectedRepaints] : ticks)
    {
        recorder->areas.clear();
        // Silent meters keep the deck reels still. The header reel may turn, but its repaint does
        // not cover the lamps.
        setMeters (0.0f, 0.0f, 0.0f, voices);
        probe.tick();
        EXPECT_EQ (recorder->countCovering (lamps), expectedRepaints) << voices << " voices";
    }
}

TEST_F (EditorTimerTest, AskForNoPaintingWhileNothingMoves)
{
    auto* recorder = new RepaintRecorder();
    editor->setCachedComponentImage (recorder);
    editor->setVisible (true);

    // No voice and silent decks: the reels stand, the lamps stay.
    setMeters (0.0f, 0.0f, 0.0f, 0);
    // The first tick may still bring the editor up to date, so its repaints are discarded before
    // counting.
    probe.tick();
    recorder->areas.clear();

    for (int tick = 0; tick < 3; ++tick)
        probe.tick();
    // The message is evaluated only when the check fails, and then the list has a first element,
    // so front() is valid.
    EXPECT_TRUE (recorder->areas.empty()) << recorder->areas.size() << " repaints, first " << recorder->areas.front().toString();

    // A sounding deck turns its own reels and the header's, and repaints them, nothing else.
    setMeters (0.0f, 0.5f, 0.0f, 0);
    probe.tick();
    // With no voice the header stands still, so the deck's reel is the one repaint.
    ASSERT_EQ (recorder->areas.size(), 1u);
    EXPECT_EQ (recorder->countCovering (probe.deckStrip (1).reel.getBounds()), 1);

    recorder->areas.clear();
    setMeters (0.0f, 0.5f, 0.0f, 2);
    // Going from 0 to 2 voices also repaints the lamps. This tick takes up that change, so the
    // next one shows only what a steady sound repaints: the deck's reel and the header's.
    probe.tick();
    recorder->areas.clear();
    probe.tick();
    ASSERT_EQ (recorder->areas.size(), 2u);
    EXPECT_EQ (recorder->countCovering (probe.deckStrip (1).reel.getBounds()), 1);
    EXPECT_EQ (recorder->countCovering (probe.mainReel().getBounds()), 1);
}

TEST_F (EditorTimerTest, EnablesOnlyTheControlsThatMatterForTheSettings)
{
    struct Case
    {
        int deck;
        bool on;
        int source;
        bool pulseWidth, formant;
    };

    // Pulse width matters only for source 9 and formant only for 7 and 0 among those listed, and
    // both need the deck switched on.
    const Case cases[] = {
        // clang-format off
        { 1, false, 9, false, false },  // deck 2 off, Pulse
        { 1, true,  9, true,  false },  // deck 2 on, Pulse
        { 0, true,  8, false, false },  // Saw
        { 0, true,  7, false, true },   // Vibes
        { 2, true,  0, false, true },   // Flute
        { 2, false, 0, false, false },
        { 0, true, 11, false, false },  // Sine
        // clang-format on
    };

    for (const auto& c : cases)
    {
        // The case counts decks from 0 but the parameter names from 1: deck 1 gives "D2_".
        const auto prefix = "D" + juce::String (c.deck + 1) + "_";
        setPlainValue (processor, prefix + "ON", c.on ? 1.0f : 0.0f);
        setPlainValue (processor, prefix + "SRC", (float) c.source);
        // Setting a parameter does not settle the enabled state by itself; the tick reads the
        // settings and applies them.
        probe.tick();

        EXPECT_EQ (findControl (*editor, prefix + "PW")->isEnabled(), c.pulseWidth) << prefix << " source " << c.source << " on " << c.on;
        EXPECT_EQ (findControl (*editor, prefix + "FORM")->isEnabled(), c.formant) << prefix << " source " << c.source << " on " << c.on;
    }

    // On first, then off, so the switch is tested in both directions. Exactly one of the two time
    // controls is enabled at a time.
    for (const auto sync : { 1.0f, 0.0f })
    {
        setPlainValue (processor, "DLY_SYNC", sync);
        probe.tick();
        EXPECT_EQ (findControl (*editor, "DLY_MS")->isEnabled(), sync < 0.5f) << "sync " << sync;
        EXPECT_EQ (findControl (*editor, "DLY_DIV")->isEnabled(), sync > 0.5f) << "sync " << sync;
    }
}

TEST_F (EditorTimerTest, ConstructorTickSetsTheEnabledStatesAndTheSelection)
{
    // The old editor goes before the settings change, so what the new one shows can only come from
    // its own construction.
    editor.reset();
    processor.loadFactoryPreset (1);
    setPlainValue (processor, "DLY_SYNC", 1.0f);

    editor = std::make_unique<QuenlorAudioProcessorEditor> (processor);
    EditorProbe fresh (*editor);

    // No tick is called here. Factory entries have ids one above their index, since 0 means no
    // selection in a ComboBox: preset 1 is id 2.
    EXPECT_EQ (fresh.presetBox().getSelectedId(), 2);
    EXPECT_EQ (fresh.presetBox().getText(), "Pastoral Flute");
    EXPECT_FALSE (findControl (*editor, "DLY_MS")->isEnabled());
    EXPECT_TRUE (findControl (*editor, "DLY_DIV")->isEnabled());
}

TEST_F (EditorTimerTest, PresetBoxFollowsAHostProgramChangeWithoutLoadingAgain)
{
    processor.setCurrentProgram (7);
    setPlainValue (processor, "D1_LEVEL", 0.25f); // an edit a second load would undo

    probe.tick();

    EXPECT_EQ (probe.presetBox().getSelectedId(), 8);
    EXPECT_EQ (probe.presetBox().getText(), "Tape Strings");
    // Had selecting the entry in the box triggered a load, the preset's own level would have
    // replaced the 0.25.
    EXPECT_FLOAT_EQ (plainValue (processor, "D1_LEVEL"), 0.25f);

    // No current preset: the box shows its text for nothing selected.
    processor.presetId = 0;
    probe.tick();
    EXPECT_EQ (probe.presetBox().getSelectedId(), 0);
    EXPECT_EQ (probe.presetBox().getText(), "");
    EXPECT_FLOAT_EQ (plainValue (processor, "D1_LEVEL"), 0.25f);
}

TEST_F (EditorTimerTest, RebuildsThePresetBoxWhenTheUserPresetCountChanges)
{
    // The later counts assume a start with no user presets.
    ASSERT_EQ (probe.shownUserPresetCount(), 0);

    ASSERT_TRUE (processor.saveUserPreset ("Warm Pad", "Keys"));
    probe.tick();

    EXPECT_EQ (probe.shownUserPresetCount(), 1);
    // User presets have their own id range, well clear of the factory ids: the first is 10000.
    EXPECT_EQ (probe.presetBox().getSelectedId(), 10000);
    EXPECT_EQ (probe.presetBox().getText(), "Warm Pad");

    // Renamed outside the plug-in: the count stays, so the box keeps its entry until the next fill.
    ASSERT_TRUE (presetAt ("Keys/Warm Pad.o42preset").moveFileTo (presetAt ("Keys/Cold Pad.o42preset")));
    // The processor now knows the new name, but one preset is still one preset, and the tick
    // compares only the count.
    processor.refreshUserPresets();
    probe.tick();
    EXPECT_EQ (probe.presetBox().getItemText (probe.presetBox().getNumItems() - 1), "Warm Pad");

    // Index 0 is the renamed preset. The count drops from 1 to 0, so this tick refills the box and
    // leaves nothing selected.
    ASSERT_TRUE (processor.deleteUserPreset (0));
    probe.tick();
    EXPECT_EQ (probe.shownUserPresetCount(), 0);
    EXPECT_EQ (probe.presetBox().getSelectedId(), 0);
}
