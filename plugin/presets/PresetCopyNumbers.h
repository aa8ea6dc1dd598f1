#pragma once

#include <map>
#include <tuple>
#include <unordered_map>

#include <juce_core/juce_core.h>

/** Finds the file for a copy of a preset whose name is taken, numbered like the framework's
    File::getNonexistentSibling without brackets: the lowest free number from 2 ("Pad2",
    "Pad3"); after a name that ends in a digit with "_" ("Pad 1_2"); and in place of a number
    in brackets at the end ("Pad (2)" gives "Pad (3)"). A number in brackets that does not fit
    an int is part of the name ("Pad (4294967295)(2)").

    One object serves one import and remembers which numbers it found taken, so each number is
    looked up on the disk at most twice however many copies share a name: an import stays
    linear in its presets. Files removed by others during the import leave their numbers unused. */
class PresetCopyNumbers
{
public:
    /** `extension` is the preset file extension, with its dot; `maxNameBytes` the longest name
        a file may have without it. A name that leaves no room for its number is shortened. */
    PresetCopyNumbers (juce::String extension, int maxNameBytes);

    /** The first free file in `folder` for a copy of `takenName`. */
    juce::File findFreeFile (const juce::File& folder, const juce::String& takenName);

private:
    /** Where a copy's number goes after the name's unchanging start. */
    enum class Numbering
    {
        appended,        // "Pad2"
        afterUnderscore, // "Pad 1_2"
        inBrackets       // "Pad (2)"
    };

    /** The copies of one name in one folder: the folder, the name's unchanging start, and how
        the number follows it. */
    using Family = std::tuple<juce::String, juce::String, Numbering>;

    /** For each number found taken, a number at or below the next one that may be free. */
    using TakenNumbers = std::unordered_map<juce::int64, juce::int64>;

    static juce::int64 firstNotKnownTaken (TakenNumbers& taken, juce::int64 number);
    juce::String candidateName (const juce::String& prefix, Numbering numbering, juce::int64 number) const;

    juce::String extension;
    int maxNameBytes;
    std::map<Family, TakenNumbers> familyNumbers;
};
