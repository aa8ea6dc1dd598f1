#include "XmlReading.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
using Char = juce::String::CharPointerType;

bool startsWith (Char p, const char* prefix)
{
    for (; *prefix != 0; ++prefix, ++p)
        if (*p != (juce::juce_wchar) (unsigned char) *prefix)
            return false;

    return true;
}

/** Moves p just past the next occurrence of terminator; false when there is none. */
bool skipPast (Char& p, const char* terminator)
{
    for (; ! p.isEmpty(); ++p)
    {
        if (startsWith (p, terminator))
        {
            p += (int) std::strlen (terminator);
            return true;
        }
    }

    return false;
}
} // namespace

bool isXmlNestingWithin (const juce::String& text, int maxDepth)
{
    auto p = text.getCharPointer();
    int depth = 0;

    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, "<!--"))
        {
            if (! skipPast (p, "-->"))
                return true;
        }
        else if (startsWith (p, "<![CDATA["))
        {
            if (! skipPast (p, "]]>"))
                return true;
        }
        else if (startsWith (p, "<?") || startsWith (p, "<!"))
        {
            ++p;
        }
        else if (startsWith (p, "</"))
        {
            depth = juce::jmax (0, depth - 1);
            ++p;
        }
        else
        {
            if (++depth > maxDepth)
                return false;

            // Walk to the end of the start tag, stepping over quoted attribute values.
            ++p;
            juce::juce_wchar quote = 0;
            juce::juce_wchar previous = 0;

            for (; ! p.isEmpty(); ++p)
            {
                const auto c = *p;

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    if (previous == '/')
                        --depth;

                    break;
                }

                previous = c;
            }
        }
    }

    return true;
}

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
{
    if (! isXmlNestingWithin (text, maxXmlNestingDepth))
        return {};

    return juce::XmlDocument (text).getDocumentElement();
}

std::unique_ptr<juce::XmlElement> parseXmlData (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
        return {};

    auto* bytes = static_cast<const char*> (data);

    if (numBytes >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                           || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
        return parseXmlText (juce::String::createStringFromData (bytes, (int) numBytes));

    if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        numBytes -= 3;
    }

    // Text stops at the first 0 byte, as in the framework's own parsing.
    const auto length = (int) (std::find (bytes, bytes + numBytes, '\0') - bytes);

    if (length == 0 || ! juce::CharPointer_UTF8::isValidString (bytes, length))
        return {};

    return parseXmlText (juce::String::fromUTF8 (bytes, length));
}

std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.existsAsFile() || ! file.loadFileAsData (data))
        return {};

    return parseXmlData (data.getData(), data.getSize());
}

bool hasTagNameIgnoringCase (const juce::XmlElement& element, juce::StringRef tagName)
{
    return element.getTagName().equalsIgnoreCase (tagName);
}

juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, juce::StringRef tagName)
{
    for (auto* child : parent.getChildIterator())
        if (hasTagNameIgnoringCase (*child, tagName))
            return child;

    return nullptr;
}
