#include "FileWriter.h"

#include <cerrno>
#include <cstdio>
#include <random>

#include <fcntl.h>
#include <unistd.h>

#include "FileSystemSeams.h"
#include "PresetFileNames.h"

namespace
{
using FileWriter::Flush;
using FileWriter::Placement;
using FileWriter::Result;

/** The temporary file for a target, told apart from others by `tag`: "." + the target's file
    name + ".tmp" + the tag as eight hex digits, in the target's folder. The target's name is
    cut at a whole character when the whole would be too long for a file name. */
juce::File temporaryFileFor (const juce::File& target, juce::uint32 tag)
{
    const auto suffix = ".tmp" + juce::String::toHexString ((juce::int64) tag).paddedLeft ('0', 8);
    const auto name = fitUtf8Bytes (target.getFileName(), maxFileNameBytes - temporaryNameExtraBytes);
    return literalChild (target.getParentDirectory(), "." + name + suffix);
}

const char* pathOf (const juce::File& file) { return file.getFullPathName().toRawUTF8(); }

/** Creates a temporary file for the target that no other writer has: an open descriptor, or
    -1 when none could be created. */
int createTemporaryFile (const juce::File& target, juce::File& temporary)
{
    std::random_device random;

    for (int attempt = 0; attempt < 16; ++attempt)
    {
        temporary = temporaryFileFor (target, random());
        const auto descriptor = ::open (pathOf (temporary), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }

    return -1;
}

bool writeAll (int descriptor, const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write (descriptor, data, numBytes);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        data += written;
        numBytes -= (size_t) written;
    }

    return true;
}

/** errno of a rename without replacing that the file system or the system does not offer. */
bool cannotRenameWithoutReplacing (int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

/** errno of a hard link that the file system does not offer (FAT, many network and FUSE file
    systems). */
bool cannotLink (int error)
{
    return error == EPERM || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

/** Gives the temporary file the target's name only while nothing holds that name: another
    instance of the plug-in sharing the preset folder may have written a file under it since
    this one chose it, and a plain rename would replace that file. */
Result renameWithoutReplacing (const juce::File& temporary, const juce::File& target)
{
    const auto& seams = fileSystemSeams();

    if (seams.renameWithoutReplacing (pathOf (temporary), pathOf (target)) == 0)
        return Result::written;

    if (errno == EEXIST)
        return Result::nameTaken;

    if (! cannotRenameWithoutReplacing (errno))
        return Result::failed;

    // A hard link too is only made under a free name; the temporary name is then let go.
    if (seams.hardLink (pathOf (temporary), pathOf (target)) == 0)
    {
        ::unlink (pathOf (temporary));
        return Result::written;
    }

    if (errno == EEXIST)
        return Result::nameTaken;

    if (! cannotLink (errno))
        return Result::failed;

    // A file system with neither: the name is checked, then taken. Only there can a file that
    // another instance writes between the two be replaced.
    if (holdsName (target))
        return Result::nameTaken;

    return ::rename (pathOf (temporary), pathOf (target)) == 0 ? Result::written : Result::failed;
}

/** Writes the bytes as the whole content of `target`, as FileWriter.h says. */
Result writeBytes (const juce::File& target, const void* data, size_t numBytes, Placement placement, Flush flush)
{
    juce::File temporary;
    const auto descriptor = createTemporaryFile (target, temporary);

    if (descriptor < 0)
        return Result::failed;

    auto complete = writeAll (descriptor, static_cast<const char*> (data), numBytes)
                 && (flush != Flush::beforeNaming || ::fsync (descriptor) == 0);

    // A write error can show only when the file is closed.
    complete = ::close (descriptor) == 0 && complete;
    auto result = Result::failed;

    if (complete)
    {
        if (const auto& beforeRenaming = fileSystemSeams().beforeRenaming)
            beforeRenaming (temporary, target);

        if (placement == Placement::replacing)
            result = ::rename (pathOf (temporary), pathOf (target)) == 0 ? Result::written : Result::failed;
        else
            result = renameWithoutReplacing (temporary, target);
    }

    if (result != Result::written)
        ::unlink (pathOf (temporary));

    return result;
}
} // namespace

FileWriter::Result FileWriter::writeXml (const juce::XmlElement& document, const juce::File& target, Placement placement, Flush flush)
{
    juce::MemoryOutputStream text;
    document.writeTo (text);
    return writeBytes (target, text.getData(), text.getDataSize(), placement, flush);
}

void FileWriter::flushFileSystem (const juce::File& folder)
{
#if JUCE_LINUX
    const auto descriptor = ::open (pathOf (folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (descriptor >= 0)
    {
        ::syncfs (descriptor);
        ::close (descriptor);
    }
#else
    juce::ignoreUnused (folder);
    ::sync();
#endif
}
