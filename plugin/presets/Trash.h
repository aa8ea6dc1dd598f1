#pragma once

#include <juce_core/juce_core.h>

/** The user's trash, where a deleted preset goes so that it can be restored.

    On Linux the plug-in keeps a freedesktop.org trash itself and never calls the framework's
    File::moveToTrash. That call gives up when the trash folder does not exist yet (a fresh
    account, many containers), writes no information file, so the desktop can neither show
    where a file came from nor restore it, and says it succeeded for a symbolic link that
    points nowhere while leaving the link in place. Trashing one way every time also gives
    every trashed preset its information file and a name of its own.

    The home trash is "Trash" in $XDG_DATA_HOME, or in ~/.local/share when that variable is
    unset, empty or not an absolute path. It is created when missing, with mode 0700 and its
    folders "files" and "info". A trashed item keeps its name in "files" ("Name (2).ext" and
    so on when that is taken, shortened where the file system needs it), and
    "info/<its name>.trashinfo" records the original path, percent-encoded, and the local
    time of the deletion. A file on another file system than the trash is copied there and
    then removed; a symbolic link is only ever renamed.

    Elsewhere the framework's own trash is used, and what is left on disk is checked. */
namespace Trash
{
/** Moves the file, or a symbolic link itself (never what it points to), into the user's
    trash. True when nothing is left at the file's path afterwards: it now lies in the trash,
    or there was nothing there. False when it could not be moved; then it stays where it was,
    and no information file is left for it in the trash. The information file records
    `deletionTime` as the time of the deletion. */
bool moveToTrash (const juce::File& file, juce::Time deletionTime = juce::Time::getCurrentTime());
} // namespace Trash
