#include "PresetTestSupport.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>

#include "presets/XmlReading.h"

// Every file the library writes (a save, a confirmed replace, a preset or pack import, a pack
// export) lands whole and where it belongs: its temporary file lies beside it, is never listed,
// and never takes the place of what was there when the write cannot complete.

namespace
{
/** Makes the process work in a folder that nothing can be created in, not even by root: the
    folder is removed once the process is in it, as a host's working folder may be anything.
    The old working folder comes back at the end of the scope. */
class ScopedUnwritableWorkingFolder
{
public:
    explicit ScopedUnwritableWorkingFolder (const juce::File& folder)
    {
        EXPECT_TRUE (folder.createDirectory());
        EXPECT_TRUE (folder.setAsCurrentWorkingDirectory());
        EXPECT_TRUE (folder.deleteFile());
    }

    ~ScopedUnwritableWorkingFolder() { previous.setAsCurrentWorkingDirectory(); }

private:
    const juce::File previous = juce::File::getCurrentWorkingDirectory();
};

/** Lets no file of this process grow beyond `maxBytes`, as a full disk does: a write that
    would pass the limit writes what fits, and the next one fails (EFBIG). The signal that
    would otherwise end the process is ignored meanwhile. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t maxBytes)
    {
        EXPECT_EQ (::getrlimit (RLIMIT_FSIZE, &previous), 0);
        auto limited = previous;
        limited.rlim_cur = maxBytes;
        EXPECT_EQ (::setrlimit (RLIMIT_FSIZE, &limited), 0) << std::strerror (errno);
    }

    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    const decltype (SIG_DFL) previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit previous {};
};

// The errors with which the file system refuses renames without replacing and hard links.
int renameError = 0, linkError = 0;

int refuseRename (const char*, const char*)
{
    errno = renameError;
    return -1;
}

int refuseLink (const char*, const char*)
{
    errno = linkError;
    return -1;
}

/** A file system as the writer meets it when it places a new file without replacing one:
    each of the two calls it tries works (0) or fails with the error given. */
struct FileSystem
{
    const char* name;
    int renameError, linkError;
};

/** The three ways in which an import can place its file. */
const FileSystem everyFileSystem[] = {
    { "renames without replacing", 0, 0 },
    { "the flag refused, hard links working", EINVAL, 0 },
    { "neither call there", ENOSYS, ENOSYS },
};

void useFileSystem (ScopedFileSystemSeams& seams, const FileSystem& fileSystem)
{
    renameError = fileSystem.renameError;
    linkError = fileSystem.linkError;
    seams->renameWithoutReplacing = renameError == 0 ? seams.original().renameWithoutReplacing : refuseRename;
    seams->hardLink = linkError == 0 ? seams.original().hardLink : refuseLink;
}
} // namespace

class PresetWriting : public PresetFolderTest
{
protected:
    /** Files come from "in" and packs are exported to "out", both empty at the start. */
    void SetUp() override
    {
        PresetFolderTest::SetUp();
        in = home.getChildFile ("in");
        out = home.getChildFile ("out");
        in.deleteRecursively();
        out.deleteRecursively();
        ASSERT_TRUE (out.createDirectory());
    }

    juce::File in, out;
};

TEST_F (PresetWriting, NamesStartingWithATildeAreWrittenBesideTheirTargetsFromAnyWorkingFolder)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    ScopedUnwritableWorkingFolder workingFolder (home.getChildFile ("host's working folder"));

    ScopedFileSystemSeams seams;
    int renames = 0;
    seams->beforeRenaming = [&] (const juce::File& temporary, const juce::File& target) {
        ++renames;
        EXPECT_EQ (temporary.getParentDirectory().getFullPathName(), target.getParentDirectory().getFullPathName());
    };

    for (const juce::String name : { "~Pad", "~" })
    {
        SCOPED_TRACE (name);
        renames = 0;
        presetFolder.deleteRecursively();
        out.deleteRecursively();
        ASSERT_TRUE (out.createDirectory());

        // A save, then a confirmed replace of it with another sound.
        setPlainValue (processor, "D1_LEVEL", 0.5f);
        const auto saved = manager.savePreset (name, "~Keys");
        EXPECT_EQ (saved.getFullPathName(), presetFolder.getFullPathName() + "/~Keys/" + name + ".o42preset");
        setPlainValue (processor, "D1_LEVEL", 0.25f);
        EXPECT_EQ (manager.savePreset (name, "~Keys"), saved);
        EXPECT_TRUE (saved.loadFileAsString().contains ("id=\"D1_LEVEL\" value=\"0.25\""));

        // A preset file and a pack file imported.
        EXPECT_EQ (manager.importFile (writeFile (in.getChildFile ("one.o42preset"), presetText ("name=\"" + name + "\" pack=\"~Imported\""))), 1);
        EXPECT_EQ (manager.importFile (writeFile (in.getChildFile ("many.o42pack"), packText ("name=\"~Pack\"", { "name=\"" + name + "\"" }))), 1);

        // A pack exported to a file whose name starts with "~" (its path put together literally:
        // File::getChildFile would read "~" as a home folder).
        const juce::File exported (out.getFullPathName() + "/~exported.o42pack");
        EXPECT_TRUE (manager.exportPack ("~Keys", exported));
        const auto pack = parseXmlFile (exported);
        ASSERT_NE (pack, nullptr);
        EXPECT_EQ (pack->getNumChildElements(), 1);

        // Each file where it belongs, and no temporary file left anywhere.
        EXPECT_EQ (filesBelow (presetFolder).joinIntoString (", "),
                   "~Imported/" + name + ".o42preset, ~Keys/" + name + ".o42preset, ~Pack/" + name + ".o42preset");
        EXPECT_EQ (filesBelow (out).joinIntoString (", "), "~exported.o42pack");
        EXPECT_EQ (renames, 5);
    }
}

TEST_F (PresetWriting, ASecondInstanceRescanningAsAFileIsRenamedIntoPlaceNeverListsItsTemporaryFile)
{
    QuenlorAudioProcessor processor, secondInstance;
    auto& manager = processor.presetManager;

    ScopedFileSystemSeams seams;
    juce::String listedBefore;
    int renames = 0;

    seams->beforeRenaming = [&] (const juce::File& temporary, const juce::File& target) {
        ++renames;
        EXPECT_TRUE (temporary.existsAsFile());
        EXPECT_EQ (temporary.getParentDirectory(), target.getParentDirectory());

        secondInstance.presetManager.rescan();
        EXPECT_EQ (namesOf (secondInstance.presetManager).joinIntoString (", "), listedBefore) << temporary.getFileName();
    };

    const struct
    {
        const char* write;
        std::function<bool()> run;
    } writes[] = {
        { "a save", [&] { return manager.savePreset ("Warm", "Keys").existsAsFile(); } },
        { "a confirmed replace", [&] { return manager.savePreset ("Warm", "Keys").existsAsFile(); } },
        { "a preset import", [&] { return manager.importFile (writeFile (in.getChildFile ("one.o42preset"), presetText ("name=\"Cold\" pack=\"Keys\""))) == 1; } },
        { "a pack import", [&] { return manager.importFile (writeFile (in.getChildFile ("many.o42pack"), packText ("name=\"Pads\"", { "name=\"Wide\"" }))) == 1; } },
        { "an export", [&] { return manager.exportPack ("Keys", out.getChildFile ("Keys.o42pack")); } },
    };

    for (const auto& write : writes)
    {
        SCOPED_TRACE (write.write);
        listedBefore = namesOf (manager).joinIntoString (", ");
        renames = 0;
        EXPECT_TRUE (write.run());
        EXPECT_EQ (renames, 1);
    }

    EXPECT_EQ (filesBelow (presetFolder).joinIntoString (", "), "Keys/Cold.o42preset, Keys/Warm.o42preset, Pads/Wide.o42preset");
    EXPECT_EQ (filesBelow (out).joinIntoString (", "), "Keys.o42pack");
}

TEST_F (PresetWriting, AWriteThatCannotFinishReportsFailureAndLeavesWhatWasThere)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    setPlainValue (processor, "D1_LEVEL", 0.5f);
    ASSERT_TRUE (processor.saveUserPreset ("Warm", "Keys"));
    const auto warm = presetAt ("Keys/Warm.o42preset");
    const auto exported = out.getChildFile ("Keys.o42pack");
    ASSERT_TRUE (manager.exportPack ("Keys", exported));

    // The preset and the pack brought in again: each would become "Warm2".
    const auto onePreset = in.getChildFile ("one.o42preset");
    const auto onePack = in.getChildFile ("many.o42pack");
    ASSERT_TRUE (in.createDirectory());
    ASSERT_TRUE (warm.copyFileTo (onePreset));
    ASSERT_TRUE (exported.copyFileTo (onePack));

    // A full disk leaves room for a fraction of any file written here.
    constexpr rlim_t diskSpace = 1000;
    juce::MemoryBlock warmBytes, exportedBytes;
    ASSERT_TRUE (warm.loadFileAsData (warmBytes));
    ASSERT_TRUE (exported.loadFileAsData (exportedBytes));
    ASSERT_GT (warmBytes.getSize(), 4 * diskSpace);
    ASSERT_GT (exportedBytes.getSize(), 4 * diskSpace);

    const auto filesBefore = filesBelow (home).joinIntoString (", ");
    setPlainValue (processor, "D1_LEVEL", 0.25f);

    const struct
    {
        const char* write;
        std::function<bool()> succeeds;
    } writes[] = {
        { "a save under a new name", [&] { return processor.saveUserPreset ("New", "Keys"); } },
        { "a confirmed replace", [&] { return processor.saveUserPreset ("Warm", "Keys"); } },
        { "a preset import", [&] { return processor.importPresets (onePreset) != 0; } },
        { "a pack import", [&] { return processor.importPresets (onePack) != 0; } },
        { "an export over an earlier export", [&] { return manager.exportPack ("Keys", exported); } },
    };

    // Another instance's deletion, say, takes the temporary file away just before its rename;
    // or the disk fills up while the file is written.
    ScopedFileSystemSeams seams;
    const decltype (seams->beforeRenaming) takeTemporaryFileAway = [] (const juce::File& temporary, const juce::File&) {
        EXPECT_TRUE (temporary.deleteFile());
    };

    for (const auto& fileSystem : everyFileSystem)
    {
        for (const auto temporaryFileGone : { true, false })
        {
            for (const auto& write : writes)
            {
                SCOPED_TRACE (juce::String (write.write) + (temporaryFileGone ? ", its temporary file gone" : ", the disk full")
                              + ", " + fileSystem.name);

                // Each write meets the same library, whatever the one before it left.
                presetFolder.deleteRecursively();
                ASSERT_TRUE (warm.getParentDirectory().createDirectory());
                ASSERT_TRUE (warm.replaceWithData (warmBytes.getData(), warmBytes.getSize()));
                ASSERT_TRUE (exported.replaceWithData (exportedBytes.getData(), exportedBytes.getSize()));
                manager.rescan();

                useFileSystem (seams, fileSystem);
                seams->beforeRenaming = temporaryFileGone ? takeTemporaryFileAway : nullptr;

                bool succeeded = true;
                {
                    std::optional<ScopedFileSizeLimit> fullDisk;

                    if (! temporaryFileGone)
                        fullDisk.emplace (diskSpace);

                    succeeded = write.succeeds();
                }

                EXPECT_FALSE (succeeded);
                juce::MemoryBlock warmNow, exportedNow;
                EXPECT_TRUE (warm.loadFileAsData (warmNow) && warmNow == warmBytes);
                EXPECT_TRUE (exported.loadFileAsData (exportedNow) && exportedNow == exportedBytes);
                EXPECT_EQ (filesBelow (home).joinIntoString (", "), filesBefore);
                EXPECT_EQ (namesOf (manager).joinIntoString (", "), "Keys/Warm");
            }
        }
    }
}

TEST_F (PresetWriting, ImportsNeverReplaceWhereTheFileSystemCannotRenameWithoutReplacing)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    const auto preset = writeFile (in.getChildFile ("one.o42preset"), presetText ("name=\"Warm\" pack=\"Keys\""));
    const auto pack = writeFile (in.getChildFile ("many.o42pack"), packText ("name=\"Keys\"", { "name=\"Warm\"", "name=\"Cold\"" }));
    const auto warm = presetAt ("Keys/Warm.o42preset");

    ScopedFileSystemSeams seams;

    // Another instance writes "Warm" after this one found the name free, as it renames.
    seams->beforeRenaming = [&] (const juce::File&, const juce::File& target) {
        if (target == warm && ! warm.exists())
            writeFile (warm, "written by another instance");
    };

    const struct
    {
        FileSystem fileSystem;
        bool imports;
    } cases[] = {
        // A hard link is made only under a free name, and the temporary name then goes.
        { { "the flag refused, hard links working", EINVAL, 0 }, true },
        // Where links are missing too, the name is checked just before the rename.
        { { "the flag refused, links refused", EINVAL, EPERM }, true },
        { { "the flag refused, links not supported", EINVAL, EOPNOTSUPP }, true },
        { { "neither call there", ENOSYS, ENOSYS }, true },
        // A link that fails for any other reason is a failed write, not a missing feature.
        { { "the flag refused, a link failing", EINVAL, EIO }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileSystem.name);
        presetFolder.deleteRecursively();
        useFileSystem (seams, c.fileSystem);

        // Every import is a copy: the other instance's "Warm" is there first.
        EXPECT_EQ (manager.importFile (preset), c.imports ? 1 : 0);
        EXPECT_EQ (manager.importFile (preset), c.imports ? 1 : 0);
        EXPECT_EQ (manager.importFile (pack), c.imports ? 2 : 0);

        // Nothing else is left in the folder: no temporary file, no second name of a preset.
        EXPECT_EQ (warm.loadFileAsString(), "written by another instance");
        EXPECT_EQ (filesBelow (presetFolder).joinIntoString (", "),
                   c.imports ? "Keys/Cold.o42preset, Keys/Warm.o42preset, Keys/Warm2.o42preset, Keys/Warm3.o42preset, Keys/Warm4.o42preset"
                             : "Keys/Warm.o42preset");

        if (c.imports)
        {
            EXPECT_EQ (attributeOf (presetAt ("Keys/Warm2.o42preset"), "name"), "Warm2");
            EXPECT_EQ (attributeOf (presetAt ("Keys/Warm4.o42preset"), "name"), "Warm4");
        }

        // Saving replaces, and needs neither call.
        EXPECT_TRUE (processor.saveUserPreset ("Warm", "Keys"));
        EXPECT_TRUE (warm.loadFileAsString().contains ("ORVANE42_PRESET"));
    }
}

TEST_F (PresetWriting, AFolderOrALinkHoldingACopysNameIsPassedOver)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    const auto warm = presetAt ("Keys/Warm.o42preset");
    const auto warm2 = presetAt ("Keys/Warm2.o42preset");

    const struct
    {
        const char* what;
        std::function<bool()> make;
    } takenNames[] = {
        { "a folder", [&] { return warm2.createDirectory().wasOk(); } },
        { "a link that points nowhere", [&] { return juce::File::createSymbolicLink (warm2, home.getChildFile ("nowhere").getFullPathName(), false); } },
    };

    const struct
    {
        const char* door;
        juce::File file;
    } doors[] = {
        { "a preset file", writeFile (in.getChildFile ("one.o42preset"), presetText ("name=\"Warm\" pack=\"Keys\"")) },
        { "a pack file", writeFile (in.getChildFile ("many.o42pack"), packText ("name=\"Keys\"", { "name=\"Warm\"" })) },
    };

    // A copy can never be moved to a taken name: an import that took "Warm2" for free would
    // try it for ever. After a few tries the name is freed here, so that the test ends.
    ScopedFileSystemSeams seams;
    int renames = 0;
    seams->beforeRenaming = [&] (const juce::File&, const juce::File& target) {
        if (++renames == 4)
        {
            ADD_FAILURE() << "the import keeps trying " << target.getFileName();
            EXPECT_TRUE (warm2.isSymbolicLink() ? warm2.deleteFile() : warm2.deleteRecursively());
        }
    };

    for (const auto& taken : takenNames)
    {
        for (const auto& door : doors)
        {
            SCOPED_TRACE (juce::String (taken.what) + " through " + door.door);
            presetFolder.deleteRecursively();
            writeFile (warm, "the first Warm");
            ASSERT_TRUE (taken.make());
            renames = 0;

            EXPECT_EQ (manager.importFile (door.file), 1);
            EXPECT_EQ (renames, 1);
            EXPECT_EQ (attributeOf (presetAt ("Keys/Warm3.o42preset"), "name"), "Warm3");
            EXPECT_TRUE (warm2.isDirectory() || warm2.isSymbolicLink());
            EXPECT_EQ (warm.loadFileAsString(), "the first Warm");
        }
    }
}

TEST_F (PresetWriting, AnExportToAFileNameAsLongAsTheyMayBeLandsWithItsTemporaryFileBesideIt)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    ASSERT_TRUE (processor.saveUserPreset ("Warm", "Keys"));

    ScopedFileSystemSeams seams;
    juce::File temporaryFile;
    seams->beforeRenaming = [&] (const juce::File& temporary, const juce::File&) { temporaryFile = temporary; };

    // Names that end in characters of one to four bytes in UTF-8, of 250 to 255 bytes in all.
    for (const auto* utf8 : { "a", "\xc3\xa9", "\xe9\x8d\xb5", "\xf0\x9f\x8e\xb9" })
    {
        const auto character = juce::String::fromUTF8 (utf8);
        const auto width = (int) character.getNumBytesAsUTF8();

        for (int nameBytes = 250; nameBytes <= 255; ++nameBytes)
        {
            const auto stemBytes = nameBytes - (int) std::strlen (PresetManager::packExtension);
            const auto fileName = juce::String::repeatedString ("x", stemBytes - 20 * width)
                                + juce::String::repeatedString (character, 20) + PresetManager::packExtension;
            ASSERT_EQ ((int) fileName.getNumBytesAsUTF8(), nameBytes);
            SCOPED_TRACE (juce::String (nameBytes) + " bytes, ending in " + juce::String (width) + "-byte characters");

            const auto target = out.getChildFile (fileName);
            temporaryFile = juce::File();
            EXPECT_TRUE (manager.exportPack ("Keys", target));
            EXPECT_EQ (filesBelow (out).joinIntoString (", "), fileName);
            EXPECT_EQ (attributeOf (target, "name"), "Keys");

            // The temporary file lay beside it: "." + as much of its name as fits + ".tmp" and
            // eight hex digits, 13 bytes in all around the name, within a file name's 255 bytes.
            EXPECT_EQ (temporaryFile.getParentDirectory(), out);
            const auto temporaryName = temporaryFile.getFileName();
            const auto namedAfter = temporaryName.substring (1).upToLastOccurrenceOf (".tmp", false, false);
            EXPECT_LE (temporaryName.getNumBytesAsUTF8(), 255u) << temporaryName;
            EXPECT_TRUE (temporaryName.startsWithChar ('.') && fileName.startsWith (namedAfter)) << temporaryName;
            EXPECT_GT ((int) namedAfter.getNumBytesAsUTF8(), 255 - 13 - width) << temporaryName;

            target.deleteFile();
        }
    }
}
