#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ReelView.h"

/** The small per-deck group of the editor: the deck's reels and its two source-stepping
    buttons. The editor gives the buttons their actions and places all three. */
struct DeckStrip
{
    ReelView reel;
    juce::TextButton prevSourceButton { "<" };
    juce::TextButton nextSourceButton { ">" };
};
