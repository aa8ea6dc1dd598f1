#pragma once

#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "FileWriter.h"
#include "UserPreset.h"

class PresetCopyNumbers;

/** The user preset library: the preset files below the user preset folder, listed by pack,
    and the operations that save, delete, apply, import and export them.

    The preset folder is "ORVANE 42/Presets" in the user's documents folder. A preset's pack
    is the folder that directly holds its file; files lying directly in the preset folder
    belong to "My Presets", as do those of its sub-folder of that name. */
class PresetManager
{
public:
    /** Binds to the processor's parameter tree and scans the preset folder. */
    explicit PresetManager (juce::AudioProcessorValueTreeState& parameterTree);
    ~PresetManager();

    /** The file extensions of a preset file and of a pack file. */
    static constexpr const char* presetExtension = ".o42preset";
    static constexpr const char* packExtension = ".o42pack";

    /** "ORVANE 42/Presets" in the user's documents folder; not created here. */
    static juce::File getUserPresetFolder();

    /** Rebuilds `presets` from the folder tree, sorted by pack, then by name, ignoring case.
        Symbolic links to folders are not followed, so the walk always ends and lists each
        file once; a link to a preset file is listed like the file. */
    void rescan();

    /** Where a preset of this pack and name lives, whether it exists or not. Both are cleaned
        into file names (cleanFileName; a name keeps room for the extension); a pack that ends
        up empty or made only of dots, which the folder walk would skip, is the preset folder. */
    static juce::File getPresetFile (const juce::String& pack, const juce::String& name);

    /** True when nothing is left of a preset or pack name once it is cleaned into a file name,
        as with a blank name, "???" or a line break. Such a name cannot be saved or imported:
        its file would be the hidden ".o42preset", shared by all of them. */
    static bool cleansToNothing (const juce::String& name);

    /** Writes the current parameter values as a preset (an empty pack means "My Presets"),
        replacing a file of the same name, and rescans. Returns the file, or the empty file
        when the name or the pack cleans to nothing, when the pack folder is reached through
        a symbolic link, or when nothing could be written. */
    juce::File savePreset (const juce::String& name, const juce::String& pack);

    /** Moves the preset's file to the user's trash (see Trash.h), removes its pack folder
        when it is left empty, and rescans. A preset listed through a symbolic link, even one
        that points nowhere, goes to the trash as that link. False for a bad index, for a file
        whose folder is now reached through a symbolic link, and when the file could not be
        moved to the trash: such a file is never deleted outright, it stays and stays listed. */
    bool deletePreset (int index);

    /** Sets every parameter from a preset's "PARAMS" element: the first "PARAM" child with the
        parameter's id gives its plain value, snapped to the range; unlisted ones get their
        defaults. The host is notified of every change. */
    void applyPresetParameters (const juce::XmlElement& params);

    /** A parameter's plain value read from outside text (a preset file or a host's state),
        within the parameter's range: a number beyond an end gives that end, and text that
        reads as NaN counts as 0 (then brought into the range). Never NaN or infinite. */
    static float plainValueFromText (const juce::RangedAudioParameter& parameter, const juce::String& text);

    /** The distinct pack names, in list order. */
    juce::StringArray getPackNames() const;

    /** A preset document ("ORVANE42_PRESET" with "name", "pack" and "version" 2) holding the
        current plain value of every parameter. */
    std::unique_ptr<juce::XmlElement> createPresetXml (const juce::String& name, const juce::String& pack) const;

    /** Files a copy of a preset document into the library under this pack and name, never
        overwriting: a taken name gets the lowest free number from 2. The copy's "pack" and
        "name" attributes are set to the pack and the final name. True when written; a name
        that cleans to nothing, or a pack folder reached through a symbolic link, writes
        nothing. */
    static bool writePresetToLibrary (const juce::XmlElement& preset, const juce::String& pack, const juce::String& name);

    /** Imports a preset file or a pack file and rescans; returns the number of presets written.
        A file that is missing or not XML returns 0 without a rescan. */
    int importFile (const juce::File& file);

    /** Writes every readable preset of the pack, in list order, as one pack file (the target
        gets the extension ".o42pack"). False when no preset could be read or the target could
        not be written; then nothing is written. */
    bool exportPack (const juce::String& packName, const juce::File& target) const;

private:
    /** Writes a copy of a preset document as a new file of this pack and name: its own, or when
        that is taken the next free copy. A file is never replaced, not even one that another
        instance sharing the folder writes after its name was chosen: the copy takes the next
        number then (on a file system without no-replace renames and hard links, only outside
        the instant between the last check of the name and the rename). Creates the pack
        folder. False when the name cleans to nothing, the pack folder is reached through a
        symbolic link, or nothing could be written. `flush` says when the file reaches the disk
        (see FileWriter). */
    static bool fileNewPreset (const juce::XmlElement& preset, const juce::String& pack, const juce::String& name,
                               PresetCopyNumbers& copyNumbers, FileWriter::Flush flush);

    /** A copy of a preset document whose "pack" is the pack, without the characters a document
        cannot hold, and whose "name" is the file's. */
    static std::unique_ptr<juce::XmlElement> copyForLibrary (const juce::XmlElement& preset, const juce::String& pack,
                                                             const juce::File& file);

    juce::AudioProcessorValueTreeState* apvts;

public:
    /** The user presets, sorted. Index n is the preset id 10000 + n until the next rescan. */
    std::vector<UserPreset> presets;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
