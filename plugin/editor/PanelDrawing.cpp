/*
 * Draws captions with a pale offset copy beneath them and picks a colour for a deck index.
 */
#include "editor/PanelDrawing.h"

#include "editor/Palette.h"

void drawEmbossedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                       const juce::Font& font, juce::Justification justification, juce::Colour colour)
{
    g.setFont (font);

    // The cream copy, about 90% opaque (0xe6 of 255), goes first so the coloured text covers it.
    g.setColour (Palette::cream.withAlpha ((juce::uint8) 0xe6));
    g.drawText (text, area.translated (1, 1), justification, true);

    g.setColour (colour);
    g.drawText (text, area, justification, true);
}

juce::Colour deckColour (int deckIndex)
{
    if (deckIndex == 0)
        return Palette::red;
    if (deckIndex == 1)
        return Palette::gold;
    // Every index but 0 and 1 ends here, negative ones included.
    return Palette::teal;
}
