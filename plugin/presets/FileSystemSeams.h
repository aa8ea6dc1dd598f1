#pragma once

#include <functional>

#include <juce_core/juce_core.h>

/** The moments of the preset library's file work where a test can step in: to play a second
    instance of the plug-in that shares the preset folder, or a file system that lacks a call.
    The plug-in itself never changes them. Change them only while no file work is under way. */
struct FileSystemSeams
{
    /** Called with a finished temporary file and its target, just before the one is renamed
        to the other. */
    std::function<void (const juce::File& temporary, const juce::File& target)> beforeRenaming;

    /** Called with a pack folder whose last preset a deletion has just moved to the trash,
        just before the folder is removed. */
    std::function<void (const juce::File& folder)> beforeRemovingEmptiedFolder;

    /** A rename that never replaces (renameat2 with RENAME_NOREPLACE where the system has it),
        and a hard link: each returns 0, or -1 with errno set, like the system call. */
    int (*renameWithoutReplacing) (const char* from, const char* to);
    int (*hardLink) (const char* from, const char* to);
};

/** The seams in force: the system's own calls and no hooks, unless a test has changed them. */
FileSystemSeams& fileSystemSeams();
