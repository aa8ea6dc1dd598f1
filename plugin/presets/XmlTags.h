#pragma once

#include <juce_core/juce_core.h>

// Tags of the plug-in's documents compared as its readers compare them: ignoring case.

/** Tag comparison that ignores case (XmlElement::hasTagName asserts when the case differs). */
bool hasTagNameIgnoringCase (const juce::XmlElement& element, juce::StringRef tagName);

/** The first child element whose tag matches ignoring case, or null. */
juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, juce::StringRef tagName);
