#include "editor/OnScreenKeyboard.h"

OnScreenKeyboard::OnScreenKeyboard (juce::MidiKeyboardState& stateToShow, Orientation orientationToUse)
    : juce::MidiKeyboardComponent (stateToShow, orientationToUse),
      keyboardState (stateToShow)
{
}

void OnScreenKeyboard::drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                      bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    if (isDown)
        keysDrawnDown.setBit (midiNoteNumber);

    juce::MidiKeyboardComponent::drawWhiteNote (midiNoteNumber, g, area, isDown, isOver, lineColour, textColour);
}

void OnScreenKeyboard::drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                      bool isOver, juce::Colour noteFillColour)
{
    if (isDown)
        keysDrawnDown.setBit (midiNoteNumber);

    juce::MidiKeyboardComponent::drawBlackNote (midiNoteNumber, g, area, isDown, isOver, noteFillColour);
}

void OnScreenKeyboard::timerCallback()
{
    juce::MidiKeyboardComponent::timerCallback();

    // Each key drawn down whose note has ended is repainted whole. That paint draws it up,
    // or down again, and remembered again, if its note is back on by then.
    for (auto note = keysDrawnDown.findNextSetBit (0); note >= 0; note = keysDrawnDown.findNextSetBit (note + 1))
    {
        if (keyboardState.isNoteOnForChannels (getMidiChannelsToDisplay(), note))
            continue;

        keysDrawnDown.clearBit (note);
        repaint (getRectangleForKey (note).getSmallestIntegerContainer());
    }
}
