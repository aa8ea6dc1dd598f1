#pragma once

#include <juce_core/juce_core.h>

// Reading XML that comes from outside the plug-in: preset files, pack files and the host's
// state blob. The framework's parser is only safe on text it was written for: it recurses
// once per nesting level, loops for ever on a processing instruction inside an element,
// reads past the end of an unterminated character reference, expands DTD entities without
// limit, lets a parse error inside a tag resume as content, and keeps an attribute given
// twice in one element (the first is read, while a value tree made of it keeps the last,
// which the next state written holds). These readers therefore let the framework see only
// text that passes a strict scan of its own (isXmlSafeToParse), and they refuse text that is
// not valid UTF-8.

/** Deepest element nesting accepted. The plug-in's own documents nest four levels at most. */
constexpr int maxXmlNestingDepth = 256;

/** Most attributes accepted on one element. The plug-in writes five at most; turning an
    element into a value tree costs time that grows with the square of their number. */
constexpr int maxXmlAttributes = 256;

/** Largest preset or pack file read. A pack of a thousand presets takes about 4.6 MB, so this
    reads packs of some 29,000 presets; parsing one costs about six times its size in memory. */
constexpr juce::int64 maxXmlFileSize = 128 * 1024 * 1024;

/** True when the text is plain well-formed XML of the kind the plug-in writes, and so safe
    for the framework's parser: before the root element only white space, comments and
    processing instructions such as the XML declaration; no DOCTYPE or other declaration;
    no processing instruction inside the root element; tags made of ASCII names and
    quoted attributes, each after white space and each name once (at most maxXmlAttributes on
    one element); only the five predefined entities and character references to legal
    characters; no element nested deeper than `maxDepth` levels; and the root element
    closed. Whatever follows the root element is not read by the parser and not looked at. */
bool isXmlSafeToParse (const juce::String& text, int maxDepth = maxXmlNestingDepth);

/** Parses text into its document element; null when the text is not well-formed XML or is
    not safe to parse (see isXmlSafeToParse). */
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);

/** Parses bytes holding UTF-8 text (an optional byte order mark is skipped) or UTF-16 text of
    either byte order after its byte order mark. Null when the bytes are not well-formed text
    (in UTF-8 an overlong form or an encoded surrogate; in UTF-16 an odd number of bytes or a
    surrogate that is not half of a pair), hold no text, or are not acceptable XML. */
std::unique_ptr<juce::XmlElement> parseXmlData (const void* data, size_t numBytes);

/** Reads and parses a file; null when it is missing, unreadable, not a regular file (a
    FIFO, a device or a link to one), larger than maxXmlFileSize, or not acceptable XML. */
std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file);

/** Reads a number the way the framework's String::getDoubleValue does (leading white
    space, sign, digits, point, exponent, "nan" and "inf"; 0 when there is no number), but
    without its signed overflow on an exponent of many digits: such an exponent gives
    infinity or 0 as its size says. The result can be NaN or infinite. */
double readXmlNumber (const juce::String& text);

/** Reads a decimal integer the way String::getIntValue does, but saturating at the limits
    of int instead of overflowing. */
int readXmlInteger (const juce::String& text);

/** Tag comparison that ignores case (XmlElement::hasTagName asserts when the case differs). */
bool hasTagNameIgnoringCase (const juce::XmlElement& element, juce::StringRef tagName);

/** The first child element whose tag matches ignoring case, or null. */
juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, juce::StringRef tagName);
