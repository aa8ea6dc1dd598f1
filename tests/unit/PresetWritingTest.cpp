#include "PresetTestSupport.h"

#include <cerrno>
#include <functional>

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

// A file system that refuses renames without replacing and hard links, with these errors.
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

TEST_F (PresetWriting, AWriteWhoseTemporaryFileIsGoneReportsFailureAndLeavesWhatWasThere)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    setPlainValue (processor, "D1_LEVEL", 0.5f);
    ASSERT_TRUE (processor.saveUserPreset ("Warm", "Keys"));
    const auto warm = presetAt ("Keys/Warm.o42preset");
    const auto exported = writeFile (out.getChildFile ("Keys.o42pack"), "an earlier export");
    const auto onePreset = writeFile (in.getChildFile ("one.o42preset"), presetText ("name=\"Cold\" pack=\"Keys\""));
    const auto onePack = writeFile (in.getChildFile ("many.o42pack"), packText ("name=\"Keys\"", { "name=\"Cool\"" }));

    const auto warmBytes = warm.loadFileAsString();
    const auto filesBefore = filesBelow (home).joinIntoString (", ");
    ASSERT_GT (warmBytes.length(), 4000);

    // Another instance's deletion, say, takes the temporary file away just before its rename.
    ScopedFileSystemSeams seams;
    seams->beforeRenaming = [] (const juce::File& temporary, const juce::File&) { EXPECT_TRUE (temporary.deleteFile()); };
    setPlainValue (processor, "D1_LEVEL", 0.25f);

    EXPECT_FALSE (processor.saveUserPreset ("Warm", "Keys")); // confirmed in the editor
    EXPECT_FALSE (processor.saveUserPreset ("New", "Keys"));
    EXPECT_EQ (processor.importPresets (onePreset), 0);
    EXPECT_EQ (processor.importPresets (onePack), 0);
    EXPECT_FALSE (manager.exportPack ("Keys", exported));

    EXPECT_EQ (warm.loadFileAsString(), warmBytes);
    EXPECT_EQ (exported.loadFileAsString(), "an earlier export");
    EXPECT_EQ (filesBelow (home).joinIntoString (", "), filesBefore);
    EXPECT_EQ (namesOf (manager).joinIntoString (", "), "Keys/Warm");
}

TEST_F (PresetWriting, ImportsWorkWhereTheFileSystemHasNeitherNoReplaceRenamesNorHardLinks)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    const auto preset = writeFile (in.getChildFile ("one.o42preset"), presetText ("name=\"Warm\" pack=\"Keys\""));
    const auto pack = writeFile (in.getChildFile ("many.o42pack"), packText ("name=\"Keys\"", { "name=\"Warm\"", "name=\"Cold\"" }));
    const auto warm = presetAt ("Keys/Warm.o42preset");

    ScopedFileSystemSeams seams;
    seams->renameWithoutReplacing = refuseRename;
    seams->hardLink = refuseLink;

    // Another instance writes "Warm" after this one found the name free, as it renames.
    seams->beforeRenaming = [&] (const juce::File&, const juce::File& target) {
        if (target == warm && ! warm.exists())
            writeFile (warm, "written by another instance");
    };

    const struct
    {
        const char* fileSystem;
        int renameError, linkError;
        bool imports;
    } cases[] = {
        { "the flag refused, links refused", EINVAL, EPERM, true },
        { "the flag refused, links not supported", EINVAL, EOPNOTSUPP, true },
        { "neither call there", ENOSYS, ENOSYS, true },
        // A link that fails for any other reason is a failed write, not a missing feature.
        { "the flag refused, a link failing", EINVAL, EIO, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileSystem);
        presetFolder.deleteRecursively();
        renameError = c.renameError;
        linkError = c.linkError;

        // The name is still checked just before the rename, so every import is a copy.
        EXPECT_EQ (manager.importFile (preset), c.imports ? 1 : 0);
        EXPECT_EQ (manager.importFile (preset), c.imports ? 1 : 0);
        EXPECT_EQ (manager.importFile (pack), c.imports ? 2 : 0);

        EXPECT_EQ (warm.loadFileAsString(), "written by another instance");
        EXPECT_EQ (filesBelow (presetFolder).joinIntoString (", "),
                   c.imports ? "Keys/Cold.o42preset, Keys/Warm.o42preset, Keys/Warm2.o42preset, Keys/Warm3.o42preset, Keys/Warm4.o42preset"
                             : "Keys/Warm.o42preset");

        if (c.imports)
        {
            EXPECT_EQ (attributeOf (presetAt ("Keys/Warm4.o42preset"), "name"), "Warm4");
        }

        // Saving replaces, and needs neither call.
        EXPECT_TRUE (processor.saveUserPreset ("Warm", "Keys"));
        EXPECT_TRUE (warm.loadFileAsString().contains ("ORVANE42_PRESET"));
    }
}
