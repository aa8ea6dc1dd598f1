/*
 * Passes files and raw bytes down one chain, from loading through decoding to the strict scan,
 * before anything is parsed.
 */
#include "XmlReading.h"

#include "RegularFileLoading.h"
#include "SafeXmlScan.h"
#include "TextDecoding.h"

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
{
    if (! isXmlSafeToParse (text))
        return {};

    return juce::XmlDocument (text).getDocumentElement();
}

std::unique_ptr<juce::XmlElement> parseXmlData (const void* data, size_t numBytes)
{
    return parseXmlText (decodeText (data, numBytes));
}

std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file)
{
    juce::MemoryBlock data;

    // Only files meet this limit; bytes given straight to parseXmlData do not.
    if (! loadRegularFile (file, maxXmlFileSize, data))
        return {};

    return parseXmlData (data.getData(), data.getSize());
}
