// The editor's controls: what exists, what each is bound to, and what clicking does.

#include <gtest/gtest.h>

#include "EditorProbe.h"
#include "processor/ParameterLayout.h"
#include "processor/QuenlorAudioProcessor.h"

namespace
{
// Gives each test its own processor with an open editor. The member order is essential: the editor
// is built from the processor and the probe from the editor, and destruction in reverse order
// takes the editor down while its processor still exists.
struct EditorFixture : public ::testing::Test
{
    QuenlorAudioProcessor processor;
    std::unique_ptr<QuenlorAudioProcessorEditor> editor { std::make_unique<QuenlorAudioProcessorEditor> (processor) };
    EditorProbe probe { *editor };

    // For IDs that exist in the layout only, since the result is dereferenced. Tests of unknown
    // IDs go through the probe instead.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.apvts.getParameter (id); }
    // Reads the value in the parameter's own units, not the 0 to 1 form. For a choice it is the
    // index as a float, so the third entry reads 2.0.
    float plain (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    // Changes a parameter the way a host would. setValueNotifyingHost expects a 0 to 1 value,
    // hence the conversion, and it tells the listeners, so bound controls can be read straight
    // afterwards. It opens no gesture, which keeps the gesture counts below down to the clicks.
    void setPlain (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }
};

/** Counts the host gestures the processor reports. */
struct GestureCounter : public juce::AudioProcessorListener
{
    int begins = 0, ends = 0, changes = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
};

// Listed in the order of the source parameter's indices: Flute is 0 and Sine is 11. Combo box item
// IDs are one higher.
const juce::StringArray sourceNames { "Flute", "Strings", "Violins", "Cello", "Choir", "Male Choir",
                                      "Brass", "Vibes", "Saw", "Pulse", "Triangle", "Sine" };
} // namespace

// The three lists add up to the map: 83 + 5 + 8 = 96. The toggles are three deck switches plus
// DLY_SYNC and DLY_PING; the boxes are a source and a filter type per deck plus LFO_SHAPE and
// DLY_DIV. A new parameter with a control changes these totals.
TEST_F (EditorFixture, CreatesEveryControlButChorusModeAtTheFixedSize)
{
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1400);
    EXPECT_EQ (editor->getHeight(), 846);

    EXPECT_EQ (probe.controlsById().size(), 96u);
    EXPECT_EQ (probe.sliders().size(), 83u);
    EXPECT_EQ (probe.toggles().size(), 5u);
    EXPECT_EQ (probe.choiceBoxes().size(), 8u);

    // Every parameter but CH_MODE has its control, a visible child of the editor.
    for (auto* p : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter&> (*p).getParameterID();
        auto* control = findControl (*editor, id);
        // The chorus mode is operated by three separate buttons, so no single component carries
        // its ID.
        if (id == "CH_MODE")
        {
            EXPECT_EQ (control, nullptr);
            continue;
        }
        ASSERT_NE (control, nullptr) << id;
        // Searching the editor and looking in its own map must lead to the same object, not to two
        // controls sharing an ID.
        EXPECT_EQ (control, probe.controlsById().at (id)) << id;
        EXPECT_EQ (control->getParentComponent(), editor.get()) << id;
        EXPECT_TRUE (control->isVisible()) << id;
    }

    // Envelope controls are faders, the others knobs.
    EXPECT_EQ (findControl<juce::Slider> (*editor, "D2_AR")->getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (findControl<juce::Slider> (*editor, "D2_CUT")->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (probe.presetBox().getTextWhenNothingSelected(), "(your sound)");
}

// Sliders add the double-click hint to the parameter name, while toggles and choice boxes show the
// name alone because they have no such reset.
TEST_F (EditorFixture, ControlsCarryTheirParameterNamesAsTooltips)
{
    const std::pair<const char*, const char*> cases[] = {
        // clang-format off
        { "D1_LEVEL",  "Deck 1 Level (double-click: default)" },
        { "D3_CUT",    "Deck 3 Cutoff (double-click: default)" },
        { "D2_AR",     "Deck 2 Amp Release (double-click: default)" },
        { "VOLUME",    "Volume (dB) (double-click: default)" },
        { "REV_PRE",   "Reverb Pre-Delay (ms) (double-click: default)" },
        { "D1_ON",     "Deck 1 On" },
        { "DLY_SYNC",  "Delay Sync" },
        { "DLY_PING",  "Delay Ping-Pong" },
        { "LFO_SHAPE", "LFO Shape" },
        { "D2_FTYPE",  "Deck 2 Filter" },
        { "DLY_DIV",   "Delay Sync Time" },
        // clang-format on
    };

    for (const auto& [id, tooltip] : cases)
    {
        auto* client = dynamic_cast<juce::SettableTooltipClient*> (findControl (*editor, id));
        ASSERT_NE (client, nullptr) << id;
        EXPECT_EQ (client->getTooltip(), tooltip) << id;
    }

    // Deck strips and chorus buttons are counted from 0 here, so strip 2 belongs to deck 3 and
    // chorus button 2 is "I + II".
    EXPECT_EQ (probe.deckStrip (0).prevSourceButton.getTooltip(), "Previous source");
    EXPECT_EQ (probe.deckStrip (2).nextSourceButton.getTooltip(), "Next source");
    EXPECT_EQ (probe.saveButton().getTooltip(), "Save your sound as a preset");
    EXPECT_EQ (probe.menuButton().getTooltip(), "Import, export and delete presets");
    EXPECT_EQ (probe.chorusButton (2).getTooltip(), "Chorus I + II (click again to switch off)");
    EXPECT_EQ (probe.pitchWheel().getTooltip(), "Pitch wheel (springs back)");
    EXPECT_EQ (probe.modWheel().getTooltip(), "Modulation wheel: adds vibrato");
    EXPECT_TRUE (probe.presetBox().getTooltip().isEmpty());
}

TEST_F (EditorFixture, DoubleClickReturnsAKnobToItsParametersDefault)
{
    const std::pair<const char*, float> cases[] = { { "D1_LEVEL", 0.8f }, { "D2_LEVEL", 0.6f }, { "D1_CUT", 7000.0f }, { "D3_AS", 0.85f } };

    for (const auto& [id, defaultValue] : cases)
    {
        auto* slider = findControl<juce::Slider> (*editor, id);
        ASSERT_NE (slider, nullptr);

        // Moves the value well away from the default first, or the reset would prove nothing:
        // D1_CUT goes from 7000 to 2100. The check that follows also confirms that the slider
        // follows its parameter.
        setPlain (id, 0.3f * defaultValue);
        EXPECT_NEAR (slider->getValue(), 0.3 * defaultValue, 1e-3 * defaultValue) << id;

        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Point<float> centre (25.0f, 25.0f);
        const auto now = juce::Time::getCurrentTime();
        // The handler is called directly with a made-up event, so no real mouse or visible window
        // is involved. The point (25, 25) is the middle of a 50 by 50 knob and still lies within
        // the 34 by 92 fader of D3_AS.
        slider->mouseDoubleClick (juce::MouseEvent (source, centre, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                    slider, slider, now, centre, now, 2, false));

        // Read from the parameter and not from the slider, so the reset must have travelled
        // through the binding.
        EXPECT_NEAR (plain (id), defaultValue, 1e-4f * defaultValue) << id;
    }
}

TEST_F (EditorFixture, SourceBoxesListTheTwelveSourcesAndOtherChoicesTheirLists)
{
    for (int deck = 0; deck < 3; ++deck)
    {
        auto* box = findControl<juce::ComboBox> (*editor, deckParamId (deck, "SRC"));
        ASSERT_NE (box, nullptr);
        ASSERT_EQ (box->getNumItems(), 12);
        for (int i = 0; i < 12; ++i)
        {
            // Item IDs start at 1 because JUCE's combo box uses 0 for "nothing selected".
            EXPECT_EQ (box->getItemId (i), i + 1);
            EXPECT_EQ (box->getItemText (i), sourceNames[i]);
        }
    }

    // The box shows the parameter's current choice, and a choice made in the box reaches it.
    EXPECT_EQ (findControl<juce::ComboBox> (*editor, "D3_SRC")->getSelectedId(), 5); // Choir
    // The synchronous notification lets the parameter change before the next line reads it. Item
    // ID 3 stands for index 2.
    findControl<juce::ComboBox> (*editor, "LFO_SHAPE")->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (plain ("LFO_SHAPE"), 2.0f);
    EXPECT_EQ (findControl<juce::ComboBox> (*editor, "D1_FTYPE")->getNumItems(), 7);
}

TEST_F (EditorFixture, DeckSourceButtonsWrapAndSendOneGesturePerClick)
{
    GestureCounter counter;
    processor.addListener (&counter);

    auto& strip = probe.deckStrip (1);
    setPlain ("D2_SRC", 0.0f); // Flute
    // Resets the counts after the set-up change, so only the clicks below are measured.
    counter = {};

    // Calls the callback directly, which runs the click's work at once. Stepping back from index 0
    // wraps to 11, shown in the box as item 12; stepping forward from 11 returns to 0.
    strip.prevSourceButton.onClick();
    EXPECT_EQ (plain ("D2_SRC"), 11.0f); // Sine
    EXPECT_EQ (findControl<juce::ComboBox> (*editor, "D2_SRC")->getSelectedId(), 12);
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);

    strip.nextSourceButton.onClick();
    EXPECT_EQ (plain ("D2_SRC"), 0.0f);
    strip.nextSourceButton.onClick();
    EXPECT_EQ (plain ("D2_SRC"), 1.0f);
    // One begin and one end for each of the three clicks, so a host records each step as a
    // separate complete edit.
    EXPECT_EQ (counter.begins, 3);
    EXPECT_EQ (counter.ends, 3);

    // The buttons step only their own deck.
    EXPECT_EQ (plain ("D1_SRC"), 1.0f);
    EXPECT_EQ (plain ("D3_SRC"), 4.0f);

    // The counter is a local that dies before the fixture's processor, which holds only a pointer
    // to it, so it has to be taken off the list first.
    processor.removeListener (&counter);
}

TEST_F (EditorFixture, ChorusButtonsSelectAndSwitchOffTheMode)
{
    // Writes the lamps as one digit per button from left to right, so a single comparison also
    // catches a second button left lit.
    const auto lit = [this] {
        juce::String s;
        for (int i = 0; i < 3; ++i)
            s << (probe.chorusButton (i).getToggleState() ? "1" : "0");
        return s;
    };

    ASSERT_EQ (plain ("CH_MODE"), 0.0f);
    EXPECT_EQ (lit(), "000");
    // The buttons must not flip themselves on a click. Their lit state follows the parameter, so
    // clicks and host changes end in the same picture.
    EXPECT_FALSE (probe.chorusButton (0).getClickingTogglesState());

    GestureCounter counter;
    processor.addListener (&counter);

    // Button i selects mode i + 1, as mode 0 means off. Clicking the button of the active mode
    // selects 0 instead.
    probe.chorusButton (1).onClick(); // "II"
    EXPECT_EQ (plain ("CH_MODE"), 2.0f);
    EXPECT_EQ (lit(), "010");
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);

    probe.chorusButton (1).onClick(); // "II" again switches it off
    EXPECT_EQ (plain ("CH_MODE"), 0.0f);
    EXPECT_EQ (lit(), "000");

    probe.chorusButton (1).onClick();
    // Changing from one mode to another is a single edit with no stop at off, so the four clicks
    // so far give exactly four gestures.
    probe.chorusButton (0).onClick(); // "I" while "II" is lit
    EXPECT_EQ (plain ("CH_MODE"), 1.0f);
    EXPECT_EQ (lit(), "100");
    EXPECT_EQ (counter.begins, 4);

    processor.removeListener (&counter);

    // A change from the host lights the matching button alone.
    setPlain ("CH_MODE", 3.0f);
    EXPECT_EQ (lit(), "001");
    setPlain ("CH_MODE", 0.0f);
    EXPECT_EQ (lit(), "000");
}

// No change arrives after the second editor is built, so its buttons must read the current mode
// while it is being constructed. Waiting for a notification would leave them dark.
TEST_F (EditorFixture, ChorusButtonsShowTheModeTheEditorOpensWith)
{
    setPlain ("CH_MODE", 2.0f);
    QuenlorAudioProcessorEditor second (processor);
    EditorProbe secondProbe (second);
    EXPECT_FALSE (secondProbe.chorusButton (0).getToggleState());
    EXPECT_TRUE (secondProbe.chorusButton (1).getToggleState());
    EXPECT_FALSE (secondProbe.chorusButton (2).getToggleState());
}

TEST_F (EditorFixture, WheelsWriteTheProcessorsWheelValuesAndThePitchWheelSpringsBack)
{
    auto& pitch = probe.pitchWheel();
    auto& mod = probe.modWheel();
    EXPECT_EQ (pitch.getName(), "wheel");
    EXPECT_EQ (mod.getName(), "wheel");
    EXPECT_EQ (pitch.getMinimum(), -1.0);
    EXPECT_EQ (pitch.getMaximum(), 1.0);
    EXPECT_EQ (mod.getMinimum(), 0.0);
    EXPECT_EQ (mod.getMaximum(), 1.0);

    // The wheels are no parameters: they write straight to atomics on the processor. Values such
    // as -0.25 and 0.5 are exact in float, so plain equality works.
    pitch.setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (processor.uiPitchBend.load(), 1.0f);
    pitch.setValue (-0.25, juce::sendNotificationSync);
    EXPECT_EQ (processor.uiPitchBend.load(), -0.25f);
    ASSERT_TRUE (pitch.onDragEnd != nullptr);
    // Called by hand in place of a mouse release. The return to zero has to reach the processor
    // too, not just the slider, or the pitch would stay bent.
    pitch.onDragEnd(); // the mouse lets go
    EXPECT_EQ (pitch.getValue(), 0.0);
    EXPECT_EQ (processor.uiPitchBend.load(), 0.0f);

    mod.setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (processor.uiModWheel.load(), 0.5f);
    // The modulation wheel may or may not have a release handler; either way its value must stay
    // where it was left.
    if (mod.onDragEnd != nullptr)
        mod.onDragEnd();
    EXPECT_EQ (mod.getValue(), 0.5);
    EXPECT_EQ (processor.uiModWheel.load(), 0.5f);
}

TEST (EditorLifetime, TheProcessorCreatesThisEditor)
{
    QuenlorAudioProcessor processor;
    EXPECT_TRUE (processor.hasEditor());
    // The caller owns the returned editor. Declared after the processor, it is destroyed first.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_NE (dynamic_cast<QuenlorAudioProcessorEditor*> (editor.get()), nullptr);
}

TEST (EditorLifetime, OpeningWritesNoWheelValueAndClosingZeroesBoth)
{
    QuenlorAudioProcessor processor;
    // Non-zero values are planted before the editor opens, so a wheel that wrote its resting
    // position during construction would be caught.
    processor.uiPitchBend.store (0.3f);
    processor.uiModWheel.store (0.7f);

    auto editor = std::make_unique<QuenlorAudioProcessorEditor> (processor);
    EXPECT_EQ (processor.uiPitchBend.load(), 0.3f);
    EXPECT_EQ (processor.uiModWheel.load(), 0.7f);

    EditorProbe probe (*editor);
    probe.pitchWheel().setValue (0.9, juce::sendNotificationSync); // held while the window closes
    probe.modWheel().setValue (0.4, juce::sendNotificationSync);
    // Destroys the editor with both wheels away from zero and no release. The destructor has to
    // clear the values, since no wheel remains to do it. The probe refers to this editor and must
    // not be used from here on.
    editor.reset();

    EXPECT_EQ (processor.uiPitchBend.load(), 0.0f);
    EXPECT_EQ (processor.uiModWheel.load(), 0.0f);
}

// With middle C, note 60, named C4, C2 is 60 - 24 = 36 and C7 is 60 + 36 = 96. That makes 61 keys,
// 36 of them white.
TEST_F (EditorFixture, KeyboardCoversC2ToC7WithMiddleCInOctaveFour)
{
    auto& keyboard = probe.keyboard();
    EXPECT_EQ (keyboard.getRangeStart(), 36);
    EXPECT_EQ (keyboard.getRangeEnd(), 96);
    EXPECT_EQ (keyboard.getOctaveForMiddleC(), 4);
    EXPECT_EQ (keyboard.getOrientation(), juce::MidiKeyboardComponent::horizontalKeyboard);
    EXPECT_EQ (keyboard.findColour (juce::MidiKeyboardComponent::whiteNoteColourId), juce::Colour (0xfff3e9c9));
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 36);
}

// An unknown ID must still yield a usable, visible control; it merely lacks a tooltip, a default
// to return to and a range of its own.
TEST_F (EditorFixture, AnIdWithoutAParameterMakesAControlThatBindsNothing)
{
    auto* knob = probe.makeKnob ("NO_SUCH_ID");
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (findControl (*editor, "NO_SUCH_ID"), knob);
    EXPECT_TRUE (knob->isVisible());
    EXPECT_EQ (knob->getParentComponent(), editor.get());
    EXPECT_TRUE (knob->getTooltip().isEmpty());
    EXPECT_FALSE (knob->isDoubleClickReturnEnabled());
    EXPECT_EQ (knob->getMaximum(), 10.0); // the framework's default range

    auto* toggle = probe.makeToggle ("NO_TOGGLE");
    ASSERT_NE (toggle, nullptr);
    EXPECT_TRUE (toggle->getTooltip().isEmpty());
    // Switching an unbound toggle with a notification must pass without any parameter behind it.
    toggle->setToggleState (true, juce::sendNotificationSync);

    auto* box = probe.makeChoiceBox ("NO_BOX");
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getNumItems(), 0);

    // A parameter that is not a choice gets an empty box that is still bound.
    auto* levelBox = probe.makeChoiceBox ("D1_LEVEL");
    EXPECT_EQ (levelBox->getNumItems(), 0);
    EXPECT_TRUE (levelBox->getTooltip().isEmpty());

    // The earlier totals plus the controls made here: 83 + 1 knobs, 5 + 1 toggles and 8 + 2 boxes,
    // counting the one for D1_LEVEL.
    EXPECT_EQ (probe.sliders().size(), 84u);
    EXPECT_EQ (probe.toggles().size(), 6u);
    EXPECT_EQ (probe.choiceBoxes().size(), 10u);
}
