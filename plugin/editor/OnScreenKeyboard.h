#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

/** The editor's on-screen keyboard: the framework's keyboard, which also clears every key it
    has drawn down once its note has ended.

    The framework's keyboard repaints a key only when the key's note changed since its own
    timer last looked, and it starts out believing no key is down. A keyboard created while
    notes are held draws them down, never repaints them after their note-off, and they stay
    lit until something else repaints them. The same happens to a note played and released
    between two of its timer ticks when the window was painted meanwhile. This keyboard
    remembers each key it actually drew down and, on every tick of the timer, repaints
    those whose note is no longer on. */
class OnScreenKeyboard : public juce::MidiKeyboardComponent
{
public:
    OnScreenKeyboard (juce::MidiKeyboardState& stateToShow, Orientation orientationToUse);

    void drawWhiteNote (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;
    void timerCallback() override;

private:
    juce::MidiKeyboardState& keyboardState;
    juce::BigInteger keysDrawnDown; // keys drawn down since they were last repainted up

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnScreenKeyboard)
};
