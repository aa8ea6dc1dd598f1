#pragma once

#include <juce_core/juce_core.h>

// The halves of UTF-16 surrogate pairs. A character beyond U+FFFF is written in UTF-16 as a
// high half (U+D800 to U+DBFF) followed by a low half (U+DC00 to U+DFFF); neither half is a
// character of its own, so no well-formed text in any encoding holds one alone.

constexpr bool isHighSurrogate (juce::juce_wchar c) noexcept { return c >= 0xd800 && c <= 0xdbff; }
constexpr bool isLowSurrogate (juce::juce_wchar c) noexcept { return c >= 0xdc00 && c <= 0xdfff; }
constexpr bool isSurrogate (juce::juce_wchar c) noexcept { return c >= 0xd800 && c <= 0xdfff; }

/** The character beyond U+FFFF that a high half followed by a low half stands for. */
constexpr juce::juce_wchar characterOfSurrogatePair (juce::juce_wchar high, juce::juce_wchar low) noexcept
{
    return 0x10000 + ((high - 0xd800) << 10) + (low - 0xdc00);
}

/** The two halves that write a character beyond U+FFFF in UTF-16, the high one first. */
constexpr juce::juce_wchar highSurrogateOf (juce::juce_wchar beyondFFFF) noexcept { return 0xd800 + ((beyondFFFF - 0x10000) >> 10); }
constexpr juce::juce_wchar lowSurrogateOf (juce::juce_wchar beyondFFFF) noexcept { return 0xdc00 + ((beyondFFFF - 0x10000) & 0x3ff); }
