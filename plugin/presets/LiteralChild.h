#pragma once

#include <juce_core/juce_core.h>

/** The child of `folder` called exactly `fileName`. File::getChildFile would read a name
    starting with "~" as a path in a home folder, so the path is put together directly. The
    name holds no separator and is never "." or "..". */
inline juce::File literalChild (const juce::File& folder, const juce::String& fileName)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);
}
