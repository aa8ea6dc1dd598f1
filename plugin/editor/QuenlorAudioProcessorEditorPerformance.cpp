// The editor's performance controls: the chorus mode buttons, the on-screen keyboard and
// the pitch and modulation wheels.

#include "editor/QuenlorAudioProcessorEditor.h"

#include "editor/Palette.h"
#include "processor/QuenlorAudioProcessor.h"

// Connects the chorus buttons, the keyboard and the two wheels to the processor. A chorus click
// never lights a button itself: it sets the chorus parameter through the attachment, whose
// callback then updates all three buttons, so a change from the host shows in the same way. The
// wheels bypass the parameters and store their positions straight into the processor. Without a
// chorus parameter there is no attachment, and clicks do nothing.
void QuenlorAudioProcessorEditor::createChorusButtons()
{
    static const char* const modeNames[] = { "I", "II", "I + II" };

    for (int i = 0; i < 3; ++i)
    {
        auto& button = chorusButtons[(size_t) i];
        button.setClickingTogglesState (false);
        button.setTooltip (juce::String ("Chorus ") + modeNames[i] + " (click again to switch off)");
        button.onClick = [this, i] { onChorusButtonClick (i); };
        addAndMakeVisible (button);
    }

    if (auto* parameter = audioProcessor.apvts.getParameter (ParamId::chorusMode))
    {
        chorusAttachment = std::make_unique<juce::ParameterAttachment> (
            *parameter,
            [this] (float value) { onChorusModeChanged (value); },
            nullptr);
        // The attachment otherwise reports only changes; this lights the button for the mode
        // already set when the editor opens.
        chorusAttachment->sendInitialUpdate();
    }
}

void QuenlorAudioProcessorEditor::onChorusButtonClick (int buttonIndex)
{
    if (chorusAttachment == nullptr)
        return;

    // Clicking the lit button switches the chorus off; clicking another selects its mode.
    const int mode = juce::roundToInt (audioProcessor.apvts.getRawParameterValue (ParamId::chorusMode)->load());
    // Mode 0 is off and button i stands for mode i + 1. In mode 2, clicking button 1 gives 0,
    // while clicking button 2 gives 3.
    const int target = mode == buttonIndex + 1 ? 0 : buttonIndex + 1;
    // A complete gesture lets the host record the click as one finished change.
    chorusAttachment->setValueAsCompleteGesture ((float) target);
}

void QuenlorAudioProcessorEditor::onChorusModeChanged (float value)
{
    const int mode = juce::roundToInt (value);

    // At mode 0 no button matches, so all go dark.
    for (int i = 0; i < 3; ++i)
        chorusButtons[(size_t) i].setToggleState (mode == i + 1, juce::dontSendNotification);
}

//==============================================================================
void QuenlorAudioProcessorEditor::createKeyboardAndWheels()
{
    // Notes 36 to 96 are 61 keys, 36 of them white, so at 21 pixels each the full range is 756
    // pixels wide.
    keyboard.setAvailableRange (36, 96);
    keyboard.setKeyWidth (21.0f);
    keyboard.setLowestVisibleKey (36);
    keyboard.setOctaveForMiddleC (4);
    keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (0xfff3e9c9));
    keyboard.setColour (juce::MidiKeyboardComponent::blackNoteColourId, juce::Colour (0xff2e180c));
    keyboard.setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, juce::Colour (0xff8a6a3a));
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, Palette::red.withAlpha ((juce::uint8) 0xa6));
    keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, Palette::tan.withAlpha ((juce::uint8) 0x4c));
    keyboard.setColour (juce::MidiKeyboardComponent::textLabelColourId, Palette::greyBrown);
    addAndMakeVisible (keyboard);

    // The look draws a slider named "wheel" as a ridged wheel rather than a fader.
    for (auto* wheel : { &pitchWheel, &modWheel })
    {
        wheel->setName ("wheel");
        wheel->setPopupDisplayEnabled (false, false, this, 2000);
        addAndMakeVisible (wheel);
    }

    // An interval of 0 makes the wheel continuous, without steps.
    pitchWheel.setRange (-1.0, 1.0, 0.0);
    pitchWheel.setValue (0.0, juce::dontSendNotification);
    pitchWheel.setTooltip ("Pitch wheel (springs back)");
    pitchWheel.onValueChange = [this] { onPitchWheelChange(); };
    pitchWheel.onDragEnd = [this] { onPitchWheelRelease(); };

    modWheel.setRange (0.0, 1.0, 0.0);
    modWheel.setValue (0.0, juce::dontSendNotification);
    modWheel.setTooltip ("Modulation wheel: adds vibrato");
    modWheel.onValueChange = [this] { onModWheelChange(); };
}

// Stores the bend from -1 to 1, with 0 at rest, both during a drag and when the wheel springs
// back.
void QuenlorAudioProcessorEditor::onPitchWheelChange()
{
    audioProcessor.uiPitchBend.store ((float) pitchWheel.getValue());
}

void QuenlorAudioProcessorEditor::onPitchWheelRelease()
{
    // The pitch wheel springs back when the mouse lets go; the modulation wheel stays.
    pitchWheel.setValue (0.0, juce::sendNotificationSync);
}

void QuenlorAudioProcessorEditor::onModWheelChange()
{
    audioProcessor.uiModWheel.store ((float) modWheel.getValue());
}
