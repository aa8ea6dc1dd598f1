#pragma once

#include <juce_core/juce_core.h>

// How the names of presets and packs become file and folder names.

/** Longest file or folder name, in UTF-8 bytes, that common file systems hold. */
constexpr int maxFileNameBytes = 255;

/** The bytes that the name of FileWriter's temporary file adds to its target's file name:
    "." before it, and ".tmp" and eight hex digits after it. */
constexpr int temporaryNameExtraBytes = 1 + 4 + 8;

/** Longest name without the extension, in UTF-8 bytes, of a file with this extension that the
    plug-in writes: both the file's name and its temporary file's must fit. */
int maxWrittenNameBytes (const juce::String& extension);

/** A name made into a file name that every file system holds and the folder walk lists:
    made of whole characters (withWholeCharacters), trimmed, without line breaks, control
    characters or the characters that file names cannot hold (the framework's
    createLegalFileName, which also keeps at most 128 characters), trimmed again, and cut at a
    whole character to at most `maxBytes` bytes. Cleaning a cleaned name changes nothing. */
juce::String cleanFileName (const juce::String& name, int maxBytes);

/** The text as whole characters. The framework decodes the halves of a UTF-16 surrogate pair
    (U+D800 to U+DFFF) into a string as characters of their own, from a file name written by
    another program or an earlier build, for one. A high half followed by a low half becomes
    the one character beyond U+FFFF that the pair stands for, and a half on its own is
    dropped: no file name, document or host state can hold it. */
juce::String withWholeCharacters (const juce::String& text);

/** The longest start of `text` that takes at most `maxBytes` bytes in UTF-8, ending at a
    whole character. */
juce::String fitUtf8Bytes (const juce::String& text, int maxBytes);

/** The text without the characters that an XML document cannot hold, not even as character
    references: it is made of whole characters (withWholeCharacters), and control characters
    other than tab, line feed and carriage return, U+FFFE and U+FFFF are dropped. */
juce::String withoutCharactersXmlCannotHold (const juce::String& text);

/** True when something holds the file's name: a file, a folder, or a symbolic link, even one
    that points nowhere. */
bool holdsName (const juce::File& file);

/** The child of `folder` called exactly `fileName`. File::getChildFile would read a name
    starting with "~" as a path in a home folder, so the path is put together directly. The
    name holds no separator and is never "." or "..". */
juce::File literalChild (const juce::File& folder, const juce::String& fileName);
