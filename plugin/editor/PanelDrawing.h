#pragma once

#include <juce_graphics/juce_graphics.h>

/** Draws `text` with a light cream shadow one pixel right and down, then in `colour` itself.
    Leaves the font and `colour` set on `g`. */
void drawEmbossedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                       const juce::Font& font, juce::Justification justification, juce::Colour colour);

/** Deck 1 red, deck 2 gold, every other index teal. */
juce::Colour deckColour (int deckIndex);
