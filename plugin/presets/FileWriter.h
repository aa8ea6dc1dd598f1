#pragma once

#include <juce_core/juce_core.h>

/** The one way the plug-in writes a file: every preset it saves or imports and every pack it
    exports.

    The content goes to a temporary file in the target's own folder, named "." + the target's
    file name + ".tmp" + eight hex digits: hidden, and without an extension that a scan of the
    library lists, so no instance ever takes it for a preset. Its name is put together
    literally, so a target whose name starts with "~" keeps its temporary file beside it.
    Once the content is written whole, the temporary file is renamed into place in one step:
    a reader sees the old file or the new one, never half of one. A failure at any step
    removes the temporary file and reports it, and whatever holds the target's name stays as
    it was: nothing is ever copied in place of a rename that failed. It works through the
    POSIX file calls. */
namespace FileWriter
{
/** Whether the new file may take the place of a file that holds its name. */
enum class Placement
{
    replacing,       // a save (under a new name, or over a preset once the user confirmed), an export
    withoutReplacing // an import: a name taken by a file, a folder or a link stays taken
};

/** When the content reaches the disk. */
enum class Flush
{
    beforeNaming, // before the rename, so that the name never stands for a file half on disk
    byCaller      // later, once for many files (flushFileSystem)
};

enum class Result
{
    written,
    nameTaken, // only without replacing: the target's name was held, and nothing was written
    failed
};

/** Writes an XML document as the whole content of `target`, in the framework's default text
    format (XmlElement::writeTo). */
Result writeXml (const juce::XmlElement& document, const juce::File& target, Placement placement, Flush flush);

/** Flushes to the disk everything written to the file system that holds the folder. */
void flushFileSystem (const juce::File& folder);
} // namespace FileWriter
