#pragma once

#include <juce_core/juce_core.h>

// Reading XML that comes from outside the plug-in: preset files, pack files and the host's
// state blob. The framework's parser recurses once per nesting level, so a document nested
// deeply enough overflows the stack; these readers refuse such documents before parsing.
// They also refuse text that is not valid UTF-8.

/** Deepest element nesting accepted. The plug-in's own documents nest four levels at most. */
constexpr int maxXmlNestingDepth = 256;

/** True when no element of the text is nested deeper than `maxDepth` levels. Comments,
    CDATA sections, processing instructions and quoted attribute values are skipped. */
bool isXmlNestingWithin (const juce::String& text, int maxDepth);

/** Parses text into its document element; null when the text is not well-formed XML or is
    nested too deeply. */
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);

/** Parses bytes holding UTF-8 text (an optional byte order mark is skipped) or UTF-16 text
    with a byte order mark; null when the bytes are not valid text or not acceptable XML. */
std::unique_ptr<juce::XmlElement> parseXmlData (const void* data, size_t numBytes);

/** Reads and parses a file; null when it is missing, unreadable or not acceptable XML. */
std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file);

/** Tag comparison that ignores case (XmlElement::hasTagName asserts when the case differs). */
bool hasTagNameIgnoringCase (const juce::XmlElement& element, juce::StringRef tagName);

/** The first child element whose tag matches ignoring case, or null. */
juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, juce::StringRef tagName);
