// Deleting a user preset moves it to the desktop's trash, created where it does not exist
// yet, with the information file the desktop needs to restore it. What cannot go there is
// kept, and the list and the result say what really happened.

#include <cstdlib>
#include <optional>
#include <string>

#include <sys/stat.h>

#include "PresetTestSupport.h"
#include "presets/Trash.h"

namespace
{
/** Sets an environment variable for one scope, and restores it afterwards. */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* nameToSet, const juce::String& value)
        : name (nameToSet)
    {
        if (const auto* old = std::getenv (name))
            previous = old;

        ::setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironmentVariable()
    {
        if (previous.has_value())
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

juce::String deletionDate (juce::Time t) { return t.formatted ("%Y-%m-%dT%H:%M:%S"); }

/** The file's status, not following a link; all zero when it cannot be read. */
struct stat statusOf (const juce::File& file)
{
    struct stat info = {};
    ::lstat (file.getFullPathName().toRawUTF8(), &info);
    return info;
}

int modeOf (const juce::File& file) { return (int) (statusOf (file).st_mode & 07777); }

class PresetTrash : public PresetFolderTest
{
protected:
    juce::File defaultTrash() const { return home.getChildFile (".local/share/Trash"); }

    /** Deletes the preset of that pack and name, and checks that the list then holds the
        others; returns what deletePreset returned. */
    bool deleteListed (PresetManager& manager, const juce::String& pack, const juce::String& name)
    {
        auto expected = namesOf (manager);
        const auto index = expected.indexOf (pack + "/" + name);
        EXPECT_GE (index, 0) << pack << "/" << name << " is not listed";
        const auto removed = manager.deletePreset (index);

        if (removed)
            expected.remove (index);

        EXPECT_EQ (namesOf (manager), expected) << "the list after deleting " << name;
        return removed;
    }

    /** Expects `name` in the trash's "files" with these bytes, and its information file
        recording the original path (percent-encoded) and a deletion time in [before, after]. */
    static void expectTrashed (const juce::File& trash, const juce::String& name, const juce::String& bytes,
                               const juce::String& encodedPath, juce::Time before, juce::Time after)
    {
        EXPECT_EQ (trash.getChildFile ("files").getChildFile (name).loadFileAsString(), bytes) << name;

        const auto text = trash.getChildFile ("info").getChildFile (name + ".trashinfo").loadFileAsString();
        EXPECT_TRUE (text.endsWithChar ('\n') && ! text.containsChar ('\r')) << text;

        juce::StringArray lines;
        lines.addLines (text.trimEnd());
        ASSERT_EQ (lines.size(), 3) << text;
        EXPECT_EQ (lines[0], "[Trash Info]");
        EXPECT_EQ (lines[1], "Path=" + encodedPath);

        const auto date = lines[2].fromFirstOccurrenceOf ("DeletionDate=", false, false);
        EXPECT_TRUE (lines[2].startsWith ("DeletionDate=")) << lines[2];
        EXPECT_TRUE (date >= deletionDate (before) && date <= deletionDate (after)) << date;
    }
};
} // namespace

TEST_F (PresetTrash, AMissingTrashIsCreatedAndEachPresetGetsItsInformationAndAFreeName)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    const auto trash = defaultTrash();
    ASSERT_FALSE (home.getChildFile (".local").exists());

    const auto name = juce::String::fromUTF8 ("Größe 50%");
    const auto first = manager.savePreset (name, "Keys & Co");
    const auto bytes = first.loadFileAsString();
    const auto stayBytes = manager.savePreset ("Stay", "Keys & Co").loadFileAsString();

    const auto before = juce::Time::getCurrentTime();
    EXPECT_TRUE (deleteListed (manager, "Keys & Co", name));
    const auto after = juce::Time::getCurrentTime();

    EXPECT_FALSE (first.exists());
    for (const auto& folder : { trash, trash.getChildFile ("files"), trash.getChildFile ("info") })
        EXPECT_EQ (modeOf (folder), 0700) << folder.getFullPathName();

    // The path as bytes of UTF-8, every reserved character escaped; the home folder's own
    // name holds none.
    const juce::String encodedPath = home.getFullPathName() + "/Documents/ORVANE%2042/Presets/Keys%20%26%20Co/Gr%C3%B6%C3%9Fe%2050%25.o42preset";
    expectTrashed (trash, name + ".o42preset", bytes, encodedPath, before, after);
    EXPECT_EQ (juce::URL::removeEscapeChars (encodedPath), first.getFullPathName());

    // The same name again gets the next free name, and so does a name that an item in the
    // trash holds without an information file.
    ASSERT_EQ (manager.savePreset (name, "Keys & Co"), first);
    writeFile (trash.getChildFile ("files/Stay.o42preset"), "left by another program");

    EXPECT_TRUE (deleteListed (manager, "Keys & Co", name));
    EXPECT_TRUE (deleteListed (manager, "Keys & Co", "Stay"));
    const auto end = juce::Time::getCurrentTime();

    expectTrashed (trash, name + " (2).o42preset", bytes, encodedPath, before, end);
    expectTrashed (trash, "Stay (2).o42preset", stayBytes, encodedPath.replace ("Gr%C3%B6%C3%9Fe%2050%25", "Stay"), before, end);
    EXPECT_EQ (trash.getChildFile ("files/Stay.o42preset").loadFileAsString(), "left by another program");
    EXPECT_FALSE (trash.getChildFile ("info/Stay.o42preset.trashinfo").exists());

    // The emptied pack folder is removed as before.
    EXPECT_FALSE (presetAt ("Keys & Co").exists());
    EXPECT_TRUE (manager.presets.empty());
}

TEST_F (PresetTrash, TheInformationFileRecordsTheDeletionTimeAsYearMonthDayAndTime)
{
    // Local times whose day and month differ, with fields of one digit and an afternoon hour.
    const struct
    {
        juce::Time deletionTime;
        const char* recorded;
    } cases[] = {
        { juce::Time (2027, 2, 4, 17, 6, 7, 0, true), "DeletionDate=2027-03-04T17:06:07" },
        { juce::Time (2026, 11, 25, 0, 0, 0, 0, true), "DeletionDate=2026-12-25T00:00:00" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.recorded);
        home.getChildFile (".local").deleteRecursively();
        const auto file = writeFile (presetAt ("Keys/Lead.o42preset"), "lead");

        ASSERT_TRUE (Trash::moveToTrash (file, c.deletionTime));

        juce::StringArray lines;
        lines.addLines (defaultTrash().getChildFile ("info/Lead.o42preset.trashinfo").loadFileAsString());
        EXPECT_EQ (lines[2], c.recorded);
    }
}

TEST_F (PresetTrash, TheTrashIsInTheDataHomeWhenThatIsAnAbsolutePath)
{
    const struct
    {
        juce::String dataHome, trash;
    } cases[] = {
        { home.getFullPathName() + "/data/new", home.getFullPathName() + "/data/new/Trash" },
        { "relative/data", defaultTrash().getFullPathName() },
        { "", defaultTrash().getFullPathName() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("XDG_DATA_HOME=" + c.dataHome);
        home.getChildFile ("data").deleteRecursively();
        home.getChildFile (".local").deleteRecursively();
        const ScopedEnvironmentVariable dataHome ("XDG_DATA_HOME", c.dataHome);

        QuenlorAudioProcessor processor;
        const auto file = processor.presetManager.savePreset ("Lead", "Keys");
        EXPECT_TRUE (deleteListed (processor.presetManager, "Keys", "Lead"));

        const juce::File trash (c.trash);
        EXPECT_TRUE (trash.getChildFile ("files/Lead.o42preset").existsAsFile());
        EXPECT_TRUE (trash.getChildFile ("info/Lead.o42preset.trashinfo").existsAsFile());
        EXPECT_EQ (modeOf (trash), 0700);
        EXPECT_FALSE (file.exists());
    }
}

TEST_F (PresetTrash, APresetThatCannotGoToTheTrashIsKeptListedAndCurrent)
{
    const auto trash = defaultTrash();
    const struct
    {
        const char* what;
        juce::File blocker; // a plain file where a folder has to be
        juce::String dataHome;
    } cases[] = {
        { "a file where the trash folder belongs", trash, "" },
        { "a file where its files folder belongs", trash.getChildFile ("files"), "" },
        { "a file where its info folder belongs", trash.getChildFile ("info"), "" },
        { "a data home below a file", home.getChildFile ("blocker"), home.getFullPathName() + "/blocker/data" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        home.getChildFile (".local").deleteRecursively();
        home.getChildFile ("blocker").deleteFile();
        home.getChildFile ("Documents").deleteRecursively();
        writeFile (c.blocker, "in the way");
        const ScopedEnvironmentVariable dataHome ("XDG_DATA_HOME", c.dataHome);

        QuenlorAudioProcessor processor;
        ASSERT_TRUE (processor.saveUserPreset ("Lead", "Keys"));
        const auto file = presetAt ("Keys/Lead.o42preset");
        const auto bytes = file.loadFileAsString();
        const auto id = processor.presetId.load();

        EXPECT_FALSE (processor.deleteUserPreset (0));
        EXPECT_EQ (file.loadFileAsString(), bytes);
        EXPECT_EQ (namesOf (processor.presetManager), juce::StringArray ("Keys/Lead"));
        EXPECT_EQ (processor.presetId.load(), id);

        // Nothing of the attempt is left in a trash that could be made in part.
        EXPECT_TRUE (filesBelow (trash.getChildFile ("info")).isEmpty());
        EXPECT_EQ (c.blocker.loadFileAsString(), "in the way");
    }
}

TEST_F (PresetTrash, APresetListedThroughALinkGoesToTheTrashAsTheLink)
{
    const auto outside = home.getChildFile ("outside");
    const struct
    {
        const char* what;
        bool targetExists;
    } cases[] = { { "a link that points nowhere", false }, { "a link to a file outside", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        home.getChildFile (".local").deleteRecursively();
        outside.deleteRecursively();
        const auto target = outside.getChildFile ("Far.o42preset");

        if (c.targetExists)
            writeFile (target, "far away");

        QuenlorAudioProcessor processor;
        auto& manager = processor.presetManager;
        manager.savePreset ("Stay", "Keys");
        const auto link = presetAt ("Keys/Ghost.o42preset");
        ASSERT_TRUE (juce::File::createSymbolicLink (link, target.getFullPathName(), false));
        manager.rescan();

        EXPECT_TRUE (deleteListed (manager, "Keys", "Ghost"));
        EXPECT_FALSE (link.isSymbolicLink());

        const auto trashed = defaultTrash().getChildFile ("files/Ghost.o42preset");
        EXPECT_TRUE (trashed.isSymbolicLink());
        EXPECT_EQ (trashed.getNativeLinkedTarget(), target.getFullPathName());
        EXPECT_TRUE (defaultTrash().getChildFile ("info/Ghost.o42preset.trashinfo").existsAsFile());
        EXPECT_EQ (target.loadFileAsString(), c.targetExists ? "far away" : "");
    }
}

TEST_F (PresetTrash, ALinkThatPointsNowhereStaysListedWhenItCannotGoToTheTrash)
{
    writeFile (defaultTrash(), "in the way");

    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    const auto link = presetAt ("Keys/Ghost.o42preset");
    ASSERT_TRUE (presetAt ("Keys").createDirectory());
    ASSERT_TRUE (juce::File::createSymbolicLink (link, home.getChildFile ("nowhere").getFullPathName(), false));
    manager.rescan();

    EXPECT_FALSE (deleteListed (manager, "Keys", "Ghost"));
    EXPECT_TRUE (link.isSymbolicLink());
}

TEST_F (PresetTrash, LongNamesAreShortenedInTheTrashAtACharacterBoundary)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    const auto euros = [] (int count) { return juce::String::repeatedString (juce::String::fromUTF8 ("€"), count); };

    // 81 three-byte characters and the extension make 253 bytes, close to the most a file
    // name holds; the information file's name, 10 bytes longer, would not fit. (Such a file
    // is written in place: a temporary file beside it would have too long a name.)
    ASSERT_TRUE (presetAt ("Keys").createDirectory());

    for (const auto* text : { "first", "second" })
    {
        const auto file = presetAt ("Keys/" + euros (81) + ".o42preset");
        ASSERT_TRUE (file.create() && file.appendText (text));
        manager.rescan();
        ASSERT_TRUE (deleteListed (manager, "Keys", euros (81)));
    }

    // Each name in the trash leaves room for ".trashinfo" within 255 bytes.
    const auto files = defaultTrash().getChildFile ("files");
    const auto info = defaultTrash().getChildFile ("info");
    const juce::String first = euros (78) + ".o42preset", second = euros (77) + " (2).o42preset";
    EXPECT_EQ (filesBelow (files).joinIntoString ("|"), second + "|" + first);
    EXPECT_EQ (filesBelow (info).joinIntoString ("|"), second + ".trashinfo|" + first + ".trashinfo");
    EXPECT_EQ (files.getChildFile (first).loadFileAsString(), "first");
    EXPECT_EQ (files.getChildFile (second).loadFileAsString(), "second");
}

TEST_F (PresetTrash, APresetOnAnotherFileSystemThanTheTrashIsCopiedThereAndRemoved)
{
    const juce::File shm ("/dev/shm");

    if (! shm.isDirectory() || statusOf (shm).st_dev == statusOf (home).st_dev)
        GTEST_SKIP() << "needs /dev/shm on another file system than the temporary home";

    const auto dataHome = shm.getChildFile (home.getFileName());
    const ScopedEnvironmentVariable variable ("XDG_DATA_HOME", dataHome.getFullPathName());
    const juce::ScopeGuard removeDataHome { [&] { dataHome.deleteRecursively(); } };

    QuenlorAudioProcessor processor;
    const auto file = processor.presetManager.savePreset ("Lead", "Keys");
    const auto bytes = file.loadFileAsString();
    EXPECT_TRUE (deleteListed (processor.presetManager, "Keys", "Lead"));

    EXPECT_FALSE (file.exists());
    EXPECT_EQ (dataHome.getChildFile ("Trash/files/Lead.o42preset").loadFileAsString(), bytes);
    EXPECT_TRUE (dataHome.getChildFile ("Trash/info/Lead.o42preset.trashinfo").existsAsFile());
}
