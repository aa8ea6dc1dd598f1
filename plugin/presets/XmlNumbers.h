#pragma once

#include <juce_core/juce_core.h>

// Numbers read from the attribute texts of outside XML: preset files, pack files and the
// host's state blob.

/** Reads a number the way the framework's String::getDoubleValue does (leading white
    space, sign, digits, point, exponent, "nan" and "inf"; 0 when there is no number), but
    without its signed overflow on an exponent of many digits: such an exponent gives
    infinity or 0 as its size says. The result can be NaN or infinite. */
double readXmlNumber (const juce::String& text);

/** Reads a decimal integer the way String::getIntValue does, but saturating at the limits
    of int instead of overflowing. */
int readXmlInteger (const juce::String& text);
