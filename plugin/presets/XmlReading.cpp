#include "XmlReading.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#if ! JUCE_WINDOWS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
//==============================================================================
/** A strict walk over UTF-8 text that follows the framework's parser step by step and stops
    at anything it would not read the way a plain document is meant: the parser resumes after
    most errors, so text it misreads once can send it round in circles or off the end. */
class SafeXmlScan
{
public:
    SafeXmlScan (const char* text, size_t numBytes, int maxDepthToAllow)
        : p (text), end (text + numBytes), maxDepth (maxDepthToAllow) {}

    bool run()
    {
        // The prolog: white space, comments and processing instructions (the declaration).
        for (;;)
        {
            skipWhiteSpace();

            if (p == end)
                return false;

            if (startsWith ("<!--"))
            {
                if (! skipComment())
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast (p + 2, "?>"))
                    return false;
            }
            else if (*p == '<' && p + 1 < end && isNameChar (p[1]))
            {
                break;
            }
            else
            {
                return false; // a DOCTYPE, another declaration, text or a stray character
            }
        }

        // The root element and its content. The parser stops reading when the root closes.
        int depth = 0;

        do
        {
            if (p == end)
                return false;

            if (*p == '&')
            {
                if (! skipReference())
                    return false;
            }
            else if (*p != '<')
            {
                ++p;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipComment())
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (depth == 0 || ! skipPast (p + 9, "]]>"))
                    return false;
            }
            else if (startsWith ("</"))
            {
                // The parser skips to the next '>' without reading the name.
                if (depth == 0 || ! skipPast (p + 2, ">"))
                    return false;

                --depth;
            }
            else
            {
                // Processing instructions and declarations inside the root end here too.
                bool selfClosing = false;

                if (! skipStartTag (selfClosing))
                    return false;

                if (! selfClosing && ++depth > maxDepth)
                    return false;
            }
        } while (depth > 0);

        return true;
    }

private:
    static bool isNameChar (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    static bool isSpace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }

    static int hexValue (char c) noexcept
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    bool startsWith (const char* prefix) const noexcept
    {
        const auto length = std::strlen (prefix);
        return (size_t) (end - p) >= length && std::memcmp (p, prefix, length) == 0;
    }

    bool startsWithIgnoringCase (const char* prefix) const noexcept
    {
        const auto length = std::strlen (prefix);

        if ((size_t) (end - p) < length)
            return false;

        for (size_t i = 0; i < length; ++i)
            if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) p[i]) != (juce::juce_wchar) prefix[i])
                return false;

        return true;
    }

    void skipWhiteSpace() noexcept
    {
        while (p != end && isSpace (*p))
            ++p;
    }

    /** Moves p just past the first occurrence of terminator at or after from. */
    bool skipPast (const char* from, const char* terminator) noexcept
    {
        const auto found = std::search (from, end, terminator, terminator + std::strlen (terminator));

        if (found == end)
            return false;

        p = found + std::strlen (terminator);
        return true;
    }

    bool skipComment() noexcept { return skipPast (p + 4, "-->"); }

    /** A start tag: an ASCII name, then attributes `name="value"` or `name='value'`, each
        after white space and each name once, then ">" or "/>". The framework's parser would
        take attributes run together, and keep every one of a repeated name: it reads the first,
        while a value tree made of it writes the last. */
    bool skipStartTag (bool& selfClosing)
    {
        ++p;

        if (p == end || ! isNameChar (*p))
            return false;

        while (p != end && isNameChar (*p))
            ++p;

        attributeNames.clear();

        for (int attributes = 0;; ++attributes)
        {
            const auto* const afterValue = p;
            skipWhiteSpace();

            if (p == end)
                return false;

            if (*p == '>')
            {
                ++p;
                selfClosing = false;
                return eachNameOnce();
            }

            if (startsWith ("/>"))
            {
                p += 2;
                selfClosing = true;
                return eachNameOnce();
            }

            if (p == afterValue || ! isNameChar (*p) || attributes == maxXmlAttributes)
                return false;

            const auto* const name = p;

            while (p != end && isNameChar (*p))
                ++p;

            attributeNames.emplace_back (name, (size_t) (p - name));

            skipWhiteSpace();

            if (p == end || *p != '=')
                return false;

            ++p;
            skipWhiteSpace();

            if (p == end || (*p != '"' && *p != '\''))
                return false;

            const char quote = *p++;

            while (p != end && *p != quote)
            {
                if (*p == '&')
                {
                    if (! skipReference())
                        return false;
                }
                else
                {
                    ++p;
                }
            }

            if (p == end)
                return false;

            ++p;
        }
    }

    /** True when no two attributes of the tag just read have the same name. Names are
        compared exactly, as XML compares them. */
    bool eachNameOnce()
    {
        std::sort (attributeNames.begin(), attributeNames.end());
        return std::adjacent_find (attributeNames.begin(), attributeNames.end()) == attributeNames.end();
    }

    /** One of the five predefined entities (the parser ignores their case) or a character
        reference to a legal character, ending with ';'. */
    bool skipReference() noexcept
    {
        ++p;

        for (const auto* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        {
            if (startsWithIgnoringCase (name))
            {
                p += std::strlen (name);
                return true;
            }
        }

        if (p == end || *p != '#')
            return false;

        ++p;
        const bool hex = p != end && (*p == 'x' || *p == 'X');

        if (hex)
            ++p;

        // The parser reads at most 8 hexadecimal or 12 decimal digits.
        const int maxDigits = hex ? 8 : 12;
        juce::int64 code = 0;
        int digits = 0;

        for (; p != end && *p != ';'; ++p)
        {
            const int digit = hex ? hexValue (*p) : (*p >= '0' && *p <= '9' ? *p - '0' : -1);

            if (digit < 0 || ++digits > maxDigits)
                return false;

            code = code * (hex ? 16 : 10) + digit;
        }

        if (p == end || digits == 0)
            return false;

        ++p;
        return code >= 1 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);
    }

    const char* p;
    const char* const end;
    const int maxDepth;
    std::vector<std::string_view> attributeNames; // of the tag being read
};
} // namespace

//==============================================================================
bool isXmlSafeToParse (const juce::String& text, int maxDepth)
{
    const auto utf8 = text.toUTF8();
    return SafeXmlScan (utf8.getAddress(), utf8.sizeInBytes() - 1, maxDepth).run();
}

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
{
    if (! isXmlSafeToParse (text))
        return {};

    return juce::XmlDocument (text).getDocumentElement();
}

namespace
{
bool isHighSurrogate (juce::uint32 unit) noexcept { return unit >= 0xd800 && unit <= 0xdbff; }
bool isLowSurrogate (juce::uint32 unit) noexcept { return unit >= 0xdc00 && unit <= 0xdfff; }

/** True when the bytes are well-formed UTF-8: every character in its shortest form, none of
    the surrogates U+D800 to U+DFFF (halves of UTF-16 pairs, never characters of their own)
    and none beyond U+10FFFF. The framework's own check lets surrogates and overlong forms
    through, and it decodes them into text that no file name or document can hold. */
bool isWellFormedUtf8 (const juce::uint8* bytes, size_t numBytes) noexcept
{
    for (size_t i = 0; i < numBytes;)
    {
        const auto lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // How many bytes follow the lead byte, and the range its first one may take.
        size_t following = 0;
        juce::uint8 lowest = 0x80, highest = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)
            following = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
            following = 2;
        else if (lead >= 0xf0 && lead <= 0xf4)
            following = 3;
        else
            return false;

        if (lead == 0xe0)
            lowest = 0xa0; // shorter forms of U+0000 to U+07FF
        else if (lead == 0xed)
            highest = 0x9f; // the surrogates
        else if (lead == 0xf0)
            lowest = 0x90; // shorter forms of U+0000 to U+FFFF
        else if (lead == 0xf4)
            highest = 0x8f; // beyond U+10FFFF

        if (numBytes - i <= following || bytes[i + 1] < lowest || bytes[i + 1] > highest)
            return false;

        for (size_t k = 2; k <= following; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        i += following + 1;
    }

    return true;
}

/** UTF-16 text after its byte order mark, decoded into whole characters up to its first 0
    unit: a surrogate pair is the one character beyond U+FFFF that it stands for. The empty
    string for an odd number of bytes and for a surrogate that is not half of a pair in order. */
juce::String decodeUtf16 (const juce::uint8* bytes, size_t numBytes)
{
    if (numBytes % 2 != 0)
        return {};

    const bool bigEndian = juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes);
    const auto numUnits = numBytes / 2;
    const auto unitAt = [&] (size_t index) -> juce::uint32 {
        const auto* unit = bytes + 2 * index;
        return bigEndian ? (juce::uint32) (unit[0] << 8 | unit[1]) : (juce::uint32) (unit[1] << 8 | unit[0]);
    };

    std::vector<juce::juce_wchar> characters;
    characters.reserve (numUnits);

    for (size_t i = 1; i < numUnits; ++i)
    {
        auto unit = unitAt (i);

        if (unit == 0)
            break;

        if (isLowSurrogate (unit))
            return {};

        if (isHighSurrogate (unit))
        {
            if (i + 1 == numUnits || ! isLowSurrogate (unitAt (i + 1)))
                return {};

            unit = 0x10000 + ((unit - 0xd800) << 10) + (unitAt (++i) - 0xdc00);
        }

        characters.push_back ((juce::juce_wchar) unit);
    }

    if (characters.empty())
        return {};

    return juce::String (juce::CharPointer_UTF32 (characters.data()), characters.size());
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlData (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
        return {};

    auto* bytes = static_cast<const juce::uint8*> (data);

    if (numBytes >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes) || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
        return parseXmlText (decodeUtf16 (bytes, numBytes));

    if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        numBytes -= 3;
    }

    // Text stops at the first 0 byte, as in the framework's own parsing.
    const auto length = (size_t) (std::find (bytes, bytes + numBytes, 0) - bytes);

    if (length == 0 || ! isWellFormedUtf8 (bytes, length))
        return {};

    return parseXmlText (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) length));
}

namespace
{
/** The bytes of a regular file of at most maxXmlFileSize bytes. A FIFO, a device, a
    folder or a link to one of them is refused without blocking or reading. */
bool loadRegularFile (const juce::File& file, juce::MemoryBlock& data)
{
#if JUCE_WINDOWS
    if (! file.existsAsFile() || file.getSize() > maxXmlFileSize)
        return false;

    return file.loadFileAsData (data) && (juce::int64) data.getSize() <= maxXmlFileSize;
#else
    // Opening without blocking: a FIFO would otherwise wait for a writer for ever.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return false;

    bool ok = false;
    struct stat info
    {};

    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= maxXmlFileSize)
    {
        // Read at most one byte more than the cap, so a file that grows meanwhile is refused.
        data.setSize ((size_t) info.st_size + 1);
        size_t total = 0;

        for (;;)
        {
            if (total == data.getSize())
            {
                if ((juce::int64) total > maxXmlFileSize)
                    break;

                data.setSize (juce::jmin ((size_t) maxXmlFileSize + 1, total * 2 + 1));
            }

            const auto got = ::read (fd, static_cast<char*> (data.getData()) + total, data.getSize() - total);

            if (got < 0)
            {
                if (errno == EINTR)
                    continue;

                break;
            }

            if (got == 0)
            {
                data.setSize (total);
                ok = true;
                break;
            }

            total += (size_t) got;
        }
    }

    ::close (fd);
    return ok;
#endif
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! loadRegularFile (file, data))
        return {};

    return parseXmlData (data.getData(), data.getSize());
}

//==============================================================================
double readXmlNumber (const juce::String& text)
{
    // The framework's reader gathers the exponent's digits in an int. Past six significant
    // digits any exponent already over- or underflows a double, so the text is handed on
    // with the exponent cut to 999999, which reads the same without the overflow.
    auto p = text.getCharPointer().findEndOfWhitespace();

    if (*p == '-' || *p == '+')
        ++p;

    while (p.isDigit() || *p == '.')
        ++p;

    if (*p != 'e' && *p != 'E')
        return text.getDoubleValue();

    ++p;

    if (*p == '-' || *p == '+')
        ++p;

    while (*p == '0')
        ++p;

    const auto digitsStart = p;
    int digits = 0;

    while (p.isDigit())
    {
        ++p;
        ++digits;
    }

    if (digits <= 6)
        return text.getDoubleValue();

    const auto start = text.getCharPointer();
    return (juce::String (start, digitsStart) + "999999" + juce::String (p)).getDoubleValue();
}

int readXmlInteger (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';

    if (negative)
        ++p;

    constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max() + 1;
    juce::int64 value = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
        value = juce::jmin (limit, value * 10 + (*p - '0'));

    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(),
                               negative ? -value : value);
}

//==============================================================================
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
