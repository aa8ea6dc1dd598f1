// The editor in a window: after a change and a timer tick, a window repaints only the areas
// marked dirty. What it then shows must equal a whole render of an editor that never
// painted before, so every pixel that a change alters has to be marked.

#include <functional>

#include <gtest/gtest.h>

#include "EditorProbe.h"
#include "PixelChecks.h"
#include "PresetTestSupport.h"
#include "WindowPainter.h"
#include "processor/QuenlorAudioProcessor.h"

namespace
{
struct Difference
{
    int pixels = 0;
    juce::Rectangle<int> bounds;
    juce::String first;
};

Difference compare (const juce::Image& actual, const juce::Image& expected)
{
    Difference d;
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
        {
            const auto a = actual.getPixelAt (x, y);
            const auto e = expected.getPixelAt (x, y);
            if (a == e)
                continue;

            if (d.pixels++ == 0)
                d.first = juce::String (x) + "," + juce::String (y) + ": " + a.toDisplayString (true)
                        + " instead of " + e.toDisplayString (true);
            d.bounds = d.bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                          : d.bounds.getUnion ({ x, y, 1, 1 });
        }
    return d;
}

struct EditorRepaintTest : public PresetFolderTest
{
    QuenlorAudioProcessor processor;

    using Step = std::function<void (QuenlorAudioProcessor&)>;

    /** Sets the processor up, opens an editor in a window and paints it whole, applies the
        change, lets the timer tick and repaints the dirty areas. Returns how the window's
        picture differs from a whole render of an editor that went through the same ticks. */
    Difference repaintAfter (const Step& setUp, const Step& change)
    {
        setUp (processor);

        QuenlorAudioProcessorEditor shown (processor);
        QuenlorAudioProcessorEditor reference (processor); // not painted until the end
        WindowPainter window (shown);

        change (processor);
        EditorProbe (shown).tick();
        EditorProbe (reference).tick();
        window.paintDirtyAreas();

        return compare (window.getPicture(), reference.createComponentSnapshot (reference.getLocalBounds(), true, 1.0f));
    }

    static Step setValue (const juce::String& id, float value)
    {
        return [id, value] (QuenlorAudioProcessor& p) { setPlainValue (p, id, value); };
    }

    static Step setVoices (int count)
    {
        return [count] (QuenlorAudioProcessor& p) { p.activeVoiceCount = count; };
    }

    static Step then (Step first, Step second)
    {
        return [first, second] (QuenlorAudioProcessor& p) { first (p); second (p); };
    }
};
} // namespace

TEST_F (EditorRepaintTest, CaptionsFollowTheirControlsWhenTheTimerEnablesOrDisablesThem)
{
    constexpr float strings = 1.0f, pulse = 9.0f;
    const Step nothing = [] (QuenlorAudioProcessor&) {};

    const struct
    {
        const char* what;
        Step setUp, change;
    } cases[] = {
        { "deck 1 stepped from Strings to Pulse", setValue ("D1_SRC", strings), setValue ("D1_SRC", pulse) },
        { "deck 2 to Pulse, switched on", setValue ("D2_SRC", pulse), setValue ("D2_ON", 1.0f) },
        { "deck 1 switched off", setValue ("D1_SRC", strings), setValue ("D1_ON", 0.0f) },
        { "echo sync on", nothing, setValue ("DLY_SYNC", 1.0f) },
        { "echo sync off", setValue ("DLY_SYNC", 1.0f), setValue ("DLY_SYNC", 0.0f) },
        { "host program change", nothing, [] (QuenlorAudioProcessor& p) { p.setCurrentProgram (3); } },
    };

    for (const auto& c : cases)
    {
        processor.loadFactoryPreset (0);
        const auto d = repaintAfter (c.setUp, c.change);
        EXPECT_EQ (d.pixels, 0) << c.what << ": differs in " << d.bounds.toString() << ", first " << d.first;
    }
}

TEST_F (EditorRepaintTest, VoiceLampGlowsAppearAndGoWhole)
{
    const struct
    {
        int before, after;
    } cases[] = { { 0, 5 }, { 0, 16 }, { 16, 0 }, { 16, 3 }, { 8, 9 } };

    for (const auto& c : cases)
    {
        const auto d = repaintAfter (setVoices (c.before), setVoices (c.after));
        EXPECT_EQ (d.pixels, 0) << c.before << " -> " << c.after << " voices: differs in " << d.bounds.toString()
                                << ", first " << d.first;
    }
}

TEST_F (EditorRepaintTest, AControlEnabledOutsideTheTimerRepaintsItsCaptionToo)
{
    QuenlorAudioProcessorEditor shown (processor);
    WindowPainter window (shown);

    auto* volume = shown.findChildWithID ("VOLUME");
    ASSERT_NE (volume, nullptr);
    volume->setEnabled (false);
    window.paintDirtyAreas();

    QuenlorAudioProcessorEditor reference (processor);
    reference.findChildWithID ("VOLUME")->setEnabled (false);
    const auto disabled = compare (window.getPicture(), reference.createComponentSnapshot (reference.getLocalBounds(), true, 1.0f));
    EXPECT_EQ (disabled.pixels, 0) << "differs in " << disabled.bounds.toString() << ", first " << disabled.first;

    // Hidden: no caption any more.
    volume->setVisible (false);
    window.paintDirtyAreas();
    reference.findChildWithID ("VOLUME")->setVisible (false);
    const auto hidden = compare (window.getPicture(), reference.createComponentSnapshot (reference.getLocalBounds(), true, 1.0f));
    EXPECT_EQ (hidden.pixels, 0) << "differs in " << hidden.bounds.toString() << ", first " << hidden.first;
}

TEST_F (EditorRepaintTest, AKeyDrawnDownIsDrawnUpAgainAfterItsNoteOff)
{
    // The keyboard's timers run, as in a window, between the changes; the window then paints
    // what they marked dirty. A key held when the editor opens, or drawn down by a paint of
    // the whole window before the keyboard's timer saw its note, must not stay lit.
    enum class Played
    {
        beforeOpening,
        whileOpen
    };

    const struct
    {
        const char* what;
        int note;
        Played played;
        int ticksWhileHeld;
    } cases[] = {
        { "white key held at opening, released before the first tick", 60, Played::beforeOpening, 0 },
        { "white key held at opening, released after two ticks", 60, Played::beforeOpening, 2 },
        { "black key held at opening, released after a tick", 61, Played::beforeOpening, 1 },
        { "key played and released between two ticks, with the whole window painted", 64, Played::whileOpen, 0 },
    };

    auto& notes = processor.keyboardState;
    QuenlorAudioProcessorEditor reference (processor); // no note held: every key up
    EditorProbe (reference).tick();
    const auto expected = reference.createComponentSnapshot (reference.getLocalBounds(), true, 1.0f);

    for (const auto& c : cases)
    {
        notes.allNotesOff (0);

        if (c.played == Played::beforeOpening)
            notes.noteOn (1, c.note, 1.0f);

        QuenlorAudioProcessorEditor shown (processor);
        EditorProbe probe (shown);
        WindowPainter window (shown);

        const auto runTimers = [&] {
            probe.keyboard().timerCallback();
            probe.tick();
            window.paintDirtyAreas();
        };

        if (c.played == Played::whileOpen)
        {
            notes.noteOn (1, c.note, 1.0f);
            shown.repaint();
            window.paintDirtyAreas();
        }

        for (int i = 0; i < c.ticksWhileHeld; ++i)
            runTimers();

        auto& keyboard = probe.keyboard();
        const auto key = keyboard.getRectangleForKey (c.note).getSmallestIntegerContainer() + keyboard.getPosition();
        const auto keyPixels = [&] { return window.getPicture().getClippedImage (key); };
        ASSERT_GT (compare (keyPixels(), expected.getClippedImage (key)).pixels, 0) << c.what << ": the key is not drawn down";

        notes.noteOff (1, c.note, 0.0f);
        runTimers();

        const auto onKey = compare (keyPixels(), expected.getClippedImage (key));
        EXPECT_EQ (onKey.pixels, 0) << c.what << ": the key is still lit, first " << onKey.first;

        const auto whole = compare (window.getPicture(), expected);
        EXPECT_EQ (whole.pixels, 0) << c.what << ": differs in " << whole.bounds.toString() << ", first " << whole.first;
    }
}
