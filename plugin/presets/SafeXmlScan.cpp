#include "SafeXmlScan.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "Utf16Surrogates.h"

namespace
{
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
        return code >= 1 && code <= 0x10ffff && ! isSurrogate ((juce::juce_wchar) code);
    }

    const char* p;
    const char* const end;
    const int maxDepth;
    std::vector<std::string_view> attributeNames; // of the tag being read
};
} // namespace

bool isXmlSafeToParse (const juce::String& text, int maxDepth)
{
    const auto utf8 = text.toUTF8();
    return SafeXmlScan (utf8.getAddress(), utf8.sizeInBytes() - 1, maxDepth).run();
}
