#include "PresetCopyNumbers.h"

#include <limits>
#include <optional>

#include "PresetFileNames.h"

namespace
{
/** The number written between the brackets at the end of a name, when it counts as a copy
    number: digits only (none reads as 0, as the framework reads them, and leading zeros do not
    count) and at most the largest int. Anything else is part of the name. */
std::optional<juce::int64> copyNumberIn (const juce::String& digits)
{
    juce::int64 number = 0;

    for (auto c : digits)
    {
        if (c < '0' || c > '9')
            return std::nullopt;

        number = number * 10 + (c - '0');

        if (number > std::numeric_limits<int>::max())
            return std::nullopt;
    }

    return number;
}
} // namespace

PresetCopyNumbers::PresetCopyNumbers (juce::String fileExtension, int maxBytes)
    : extension (std::move (fileExtension)), maxNameBytes (maxBytes)
{
}

juce::File PresetCopyNumbers::findFreeFile (const juce::File& folder, const juce::String& takenName)
{
    auto prefix = takenName;
    juce::int64 number = 1;
    auto numbering = juce::CharacterFunctions::isDigit (takenName.getLastCharacter()) ? Numbering::afterUnderscore
                                                                                      : Numbering::appended;

    if (takenName.trim().endsWithChar (')'))
    {
        numbering = Numbering::inBrackets;
        const auto open = takenName.lastIndexOfChar ('(');
        const auto close = takenName.lastIndexOfChar (')');

        if (open > 0 && close > open)
        {
            if (const auto copyNumber = copyNumberIn (takenName.substring (open + 1, close)))
            {
                number = *copyNumber;
                prefix = takenName.substring (0, open);
            }
        }
    }

    auto& taken = familyNumbers[{ folder.getFullPathName(), prefix, numbering }];

    for (;;)
    {
        number = firstNotKnownTaken (taken, number + 1);
        const auto file = literalChild (folder, candidateName (prefix, numbering, number) + extension);

        // A symbolic link that points nowhere holds its name too.
        if (! holdsName (file))
            return file;

        taken[number] = number + 1;
    }
}

juce::int64 PresetCopyNumbers::firstNotKnownTaken (TakenNumbers& taken, juce::int64 number)
{
    auto free = number;

    for (auto found = taken.find (free); found != taken.end(); found = taken.find (free))
        free = found->second;

    // Point every number passed on the way straight at the answer, so later searches skip them.
    for (auto found = taken.find (number); found != taken.end() && found->second != free; found = taken.find (number))
    {
        number = found->second;
        found->second = free;
    }

    return free;
}

juce::String PresetCopyNumbers::candidateName (const juce::String& prefix, Numbering numbering, juce::int64 number) const
{
    auto suffix = juce::String (number);

    if (numbering == Numbering::inBrackets)
        suffix = "(" + suffix + ")";
    else if (numbering == Numbering::afterUnderscore)
        suffix = "_" + suffix;

    // A name as long as a file name may be gives up its last characters to the number.
    return fitUtf8Bytes (prefix, maxNameBytes - (int) suffix.getNumBytesAsUTF8()) + suffix;
}
