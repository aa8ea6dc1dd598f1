#pragma once

#include <juce_core/juce_core.h>

// Reading XML that comes from outside the plug-in: preset files, pack files and the host's
// state blob. The framework's parser sees only text that is well-formed in its encoding
// (TextDecoding.h) and passes the strict scan (SafeXmlScan.h).

/** Largest preset or pack file read. A pack of a thousand presets takes about 4.6 MB, so this
    reads packs of some 29,000 presets; parsing one costs about six times its size in memory. */
constexpr juce::int64 maxXmlFileSize = 128 * 1024 * 1024;

/** Parses text into its document element; null when the text is not well-formed XML or is
    not safe to parse (see isXmlSafeToParse). */
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);

/** Parses bytes holding UTF-8 or UTF-16 text (see decodeText). Null when the bytes are not
    well-formed text, hold no text, or are not acceptable XML. */
std::unique_ptr<juce::XmlElement> parseXmlData (const void* data, size_t numBytes);

/** Reads and parses a file; null when it is missing, unreadable, not a regular file (a
    FIFO, a device or a link to one), larger than maxXmlFileSize, or not acceptable XML. */
std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file);
