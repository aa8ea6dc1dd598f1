/*
 * Turns preset and pack names into text that file names and XML documents can hold. Surrogate
 * halves are joined or dropped first, then a predicate filters out unwanted characters. File names
 * are also trimmed and cut to a budget of UTF-8 bytes, which shrinks by what the extension and the
 * temporary name need.
 */
#include "PresetFileNames.h"

#include "Utf16Surrogates.h"

namespace
{
/** Characters the framework's createLegalFileName keeps although a file name should not
    hold them: C0 and C1 control characters and the Unicode line and paragraph separators. */
bool isControlOrLineBreak (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

bool holdsAny (const juce::String& text, bool (*matches) (juce::juce_wchar))
{
    for (auto c : text)
        if (matches (c))
            return true;

    return false;
}

juce::String withoutCharacters (const juce::String& text, bool (*shouldDrop) (juce::juce_wchar))
{
    if (! holdsAny (text, shouldDrop))
        return text;

    juce::String kept;
    kept.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto c : text)
        if (! shouldDrop (c))
            kept += juce::String::charToString (c);

    return kept;
}
} // namespace

juce::String withWholeCharacters (const juce::String& text)
{
    if (! holdsAny (text, isSurrogate))
        return text;

    juce::String whole;
    whole.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // A high half without a low half after it is dropped alone: the next character is only
        // peeked at, and the next round judges it.
        if (! isSurrogate (c))
            whole += juce::String::charToString (c);
        else if (isHighSurrogate (c) && isLowSurrogate (*p))
            whole += juce::String::charToString (characterOfSurrogatePair (c, p.getAndAdvance()));
    }

    return whole;
}

juce::String cleanFileName (const juce::String& name, int maxBytes)
{
    const auto legal = juce::File::createLegalFileName (withoutCharacters (withWholeCharacters (name), isControlOrLineBreak).trim()).trim();
    // The cut can land just after a space inside the name, so the end is trimmed once more.
    return fitUtf8Bytes (legal, maxBytes).trimEnd();
}

int maxWrittenNameBytes (const juce::String& extension)
{
    // For ".o42preset", 10 bytes long, this gives 255 - 13 - 10 = 232.
    return maxFileNameBytes - temporaryNameExtraBytes - (int) extension.getNumBytesAsUTF8();
}

juce::String fitUtf8Bytes (const juce::String& text, int maxBytes)
{
    if ((int) text.getNumBytesAsUTF8() <= maxBytes)
        return text;

    auto end = text.getCharPointer();

    // No test for the terminator is needed: the whole text exceeds maxBytes, so the sum passes the
    // limit first. With "aé" and 2 bytes it goes 1, 3, and "a" is returned.
    for (auto bytes = 0;; ++end)
    {
        bytes += (int) juce::CharPointer_UTF8::getBytesRequiredFor (*end);

        if (bytes > maxBytes)
            break;
    }

    return juce::String (text.getCharPointer(), end);
}

juce::String withoutCharactersXmlCannotHold (const juce::String& text)
{
    return withoutCharacters (withWholeCharacters (text), [] (juce::juce_wchar c) {
        return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xfffe || c == 0xffff;
    });
}

juce::File literalChild (const juce::File& folder, const juce::String& fileName)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);
}

bool holdsName (const juce::File& file)
{
    // exists() follows a link to its target, so a dangling link needs the second test.
    return file.exists() || file.isSymbolicLink();
}
