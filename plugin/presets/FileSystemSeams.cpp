/*
 * Binds the seams to the system's own calls, in one shared object built on first use.
 */
#include "FileSystemSeams.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace
{
int systemRenameWithoutReplacing (const char* from, const char* to)
{
#if JUCE_LINUX
    return ::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
    juce::ignoreUnused (from, to);
    // ENOSYS sends the file writer on to its hard link attempt.
    errno = ENOSYS;
    return -1;
#endif
}
} // namespace

FileSystemSeams& fileSystemSeams()
{
    static FileSystemSeams seams { {}, {}, systemRenameWithoutReplacing, ::link };
    return seams;
}
