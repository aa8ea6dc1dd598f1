#pragma once

#include <juce_core/juce_core.h>

/** Loads the bytes of a regular file of at most `maxBytes` bytes into `data`. False, without
    blocking or reading, for a file that is missing or unreadable, for a FIFO, a device, a
    folder or a link to one of them (the framework's File::loadFileAsData waits for ever on a
    FIFO and never ends on /dev/zero), and for a file larger than `maxBytes`, also one that
    grows past it while it is read. */
bool loadRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data);
