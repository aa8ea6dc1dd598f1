#include "Trash.h"

#include "PresetFileNames.h"

#if JUCE_LINUX || JUCE_BSD
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
#if JUCE_LINUX || JUCE_BSD
const juce::String infoExtension (".trashinfo");

juce::File getHomeTrashFolder()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto base = dataHome.startsWithChar ('/')
                        ? juce::File (dataHome)
                        : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");

    return base.getChildFile ("Trash");
}

/** Creates the folder and its missing parents with mode 0700, as the desktop does for the
    folders of its data; true when it is a folder afterwards. */
bool createPrivateFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;

    const auto parent = folder.getParentDirectory();

    if (parent != folder && ! createPrivateFolder (parent))
        return false;

    // Another program may have created it meanwhile.
    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || folder.isDirectory();
}

juce::String createTrashInfo (const juce::File& original, juce::Time deletionTime)
{
    // Only unreserved characters stay as they are. "/" is written as "%2F" and turned back,
    // while a "%" of the path itself has become "%25", so no other "%2F" can appear.
    const auto path = juce::URL::addEscapeChars (original.getFullPathName(), true, false).replace ("%2F", "/");

    return "[Trash Info]\nPath=" + path + "\nDeletionDate=" + deletionTime.formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
}

/** The name that try `number` gives the file in the trash: its own name, then "Name (2).ext"
    and so on. The name is shortened at a character boundary where its information file's
    name would be too long for the file system. */
juce::String nameInTrash (const juce::File& file, int number)
{
    const auto suffix = (number > 1 ? " (" + juce::String (number) + ")" : juce::String()) + file.getFileExtension();
    const auto room = maxFileNameBytes - (int) (infoExtension.getNumBytesAsUTF8() + suffix.getNumBytesAsUTF8());
    return fitUtf8Bytes (file.getFileNameWithoutExtension(), room) + suffix;
}

enum class Claim
{
    made,
    taken,
    failed
};

/** Writes the information file only when no file of that name exists yet. That reserves the
    name in the trash, also against another program trashing at the same moment. */
Claim claimInfoFile (const juce::File& infoFile, const juce::String& text)
{
    const auto descriptor = ::open (infoFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

    if (descriptor < 0)
        return errno == EEXIST ? Claim::taken : Claim::failed;

    const auto size = text.getNumBytesAsUTF8();
    const auto written = ::write (descriptor, text.toRawUTF8(), size) == (ssize_t) size;

    if (::close (descriptor) == 0 && written)
        return Claim::made;

    infoFile.deleteFile();
    return Claim::failed;
}

/** A symbolic link is renamed, so that the link itself moves and what it points to stays. A
    file is renamed too, or, on another file system than the trash, copied and then removed. */
bool moveItem (const juce::File& item, const juce::File& target)
{
    if (item.isSymbolicLink())
        return ::rename (item.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;

    return item.moveFileTo (target);
}

bool moveToHomeTrash (const juce::File& file, juce::Time deletionTime)
{
    const auto trash = getHomeTrashFolder();
    const auto filesFolder = trash.getChildFile ("files");
    const auto infoFolder = trash.getChildFile ("info");

    if (! (createPrivateFolder (trash) && createPrivateFolder (filesFolder) && createPrivateFolder (infoFolder)))
        return false;

    const auto info = createTrashInfo (file, deletionTime);

    // Each try either meets a name that an item already in the trash holds, and there are
    // only so many of those, or ends the loop.
    for (int number = 1;; ++number)
    {
        const auto name = nameInTrash (file, number);
        const auto target = literalChild (filesFolder, name);

        // An item without an information file still holds its name.
        if (holdsName (target))
            continue;

        const auto infoFile = literalChild (infoFolder, name + infoExtension);
        const auto claim = claimInfoFile (infoFile, info);

        if (claim == Claim::taken)
            continue;

        if (claim == Claim::failed)
            return false;

        if (moveItem (file, target))
            return true;

        infoFile.deleteFile();
        return false;
    }
}
#endif
} // namespace

bool Trash::moveToTrash (const juce::File& file, juce::Time deletionTime)
{
    if (! holdsName (file))
        return true;

#if JUCE_LINUX || JUCE_BSD
    return moveToHomeTrash (file, deletionTime) && ! holdsName (file);
#else
    juce::ignoreUnused (deletionTime);
    return file.moveToTrash() && ! holdsName (file);
#endif
}
