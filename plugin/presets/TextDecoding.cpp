#include "TextDecoding.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "Utf16Surrogates.h"

namespace
{
/** True when the bytes are well-formed UTF-8: every character in its shortest form, none of
    the surrogates U+D800 to U+DFFF (halves of UTF-16 pairs, never characters of their own)
    and none beyond U+10FFFF. */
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
    const auto unitAt = [&] (size_t index) -> juce::juce_wchar {
        const auto* unit = bytes + 2 * index;
        return bigEndian ? (juce::juce_wchar) (unit[0] << 8 | unit[1]) : (juce::juce_wchar) (unit[1] << 8 | unit[0]);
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

            unit = characterOfSurrogatePair (unit, unitAt (++i));
        }

        characters.push_back (unit);
    }

    if (characters.empty())
        return {};

    return juce::String (juce::CharPointer_UTF32 (characters.data()), characters.size());
}
} // namespace

juce::String decodeText (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
        return {};

    auto* bytes = static_cast<const juce::uint8*> (data);

    if (numBytes >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes) || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
        return decodeUtf16 (bytes, numBytes);

    if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        numBytes -= 3;
    }

    // Text stops at the first 0 byte, as in the framework's own parsing.
    const auto length = (size_t) (std::find (bytes, bytes + numBytes, 0) - bytes);

    if (length == 0 || ! isWellFormedUtf8 (bytes, length))
        return {};

    return juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) length);
}
