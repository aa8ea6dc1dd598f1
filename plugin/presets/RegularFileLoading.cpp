/*
 * Reads a regular file into memory under a size cap, checking the size before reading and again
 * once bytes have arrived. Outside Windows, one open descriptor serves both the checks and the
 * reads, so the file checked is the file read.
 */
#include "RegularFileLoading.h"

#if ! JUCE_WINDOWS
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

bool loadRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
{
#if JUCE_WINDOWS
    if (! file.existsAsFile() || file.getSize() > maxBytes)
        return false;

    return file.loadFileAsData (data) && (juce::int64) data.getSize() <= maxBytes;
#else
    // Opening without blocking: a FIFO would otherwise wait for a writer for ever.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return false;

    bool ok = false;
    struct stat info
    {};

    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= maxBytes)
    {
        // Read at most one byte more than the cap, so a file that grows meanwhile is refused.
        data.setSize ((size_t) info.st_size + 1);
        size_t total = 0;

        for (;;)
        {
            if (total == data.getSize())
            {
                if ((juce::int64) total > maxBytes)
                    break;

                // With a cap of 100 and a reported size of 10, the buffer grows 11, 23, 47, 95,
                // 101; filling the last one proves the file too large.
                data.setSize (juce::jmin ((size_t) maxBytes + 1, total * 2 + 1));
            }

            const auto got = ::read (fd, static_cast<char*> (data.getData()) + total, data.getSize() - total);

            if (got < 0)
            {
                if (errno == EINTR)
                    continue;

                break;
            }

            if (got == 0)
            {
                // Only reaching the end of the file counts as success; the unused tail is cut off.
                data.setSize (total);
                ok = true;
                break;
            }

            total += (size_t) got;
        }
    }

    ::close (fd);
    return ok;
#endif
}
