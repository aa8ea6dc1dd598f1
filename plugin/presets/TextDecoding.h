#pragma once

#include <juce_core/juce_core.h>

// Text from outside the plug-in, decoded from its bytes only when it is well-formed: the
// framework's own decoding lets encoded surrogates, overlong forms and broken UTF-16 through,
// into text that no file name or document can hold.

/** The text that bytes hold: UTF-8 (an optional byte order mark is skipped) or UTF-16 of
    either byte order after its byte order mark, up to the first 0 character. Empty when the
    bytes are not well-formed text: in UTF-8 an overlong form, an encoded surrogate, a value
    beyond U+10FFFF or a sequence cut short; in UTF-16 an odd number of bytes or a surrogate
    that is not half of a pair in order. */
juce::String decodeText (const void* data, size_t numBytes);
