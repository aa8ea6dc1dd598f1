#pragma once

// Small helpers for checking pixels of rendered components.

#include <cmath>
#include <string>

#include <juce_graphics/juce_graphics.h>

/** True when every channel of `actual` lies within `tolerance` of `expected`. */
inline bool near (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
        && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance
        && std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance;
}

/** A colour as #AARRGGBB text for failure messages. */
inline std::string describe (juce::Colour c)
{
    return c.toDisplayString (true).toStdString();
}
