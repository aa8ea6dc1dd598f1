#include "PresetTestSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// The user preset library: scanning, file names, saving, deleting and applying presets.

using PresetLibrary = PresetFolderTest;

TEST_F (PresetLibrary, MissingFolderGivesAnEmptyListAndIsNotCreated)
{
    QuenlorAudioProcessor processor;
    EXPECT_TRUE (processor.presetManager.presets.empty());
    EXPECT_TRUE (processor.presetManager.getPackNames().isEmpty());
    EXPECT_FALSE (presetFolder.exists());
    EXPECT_FALSE (presetFolder.getParentDirectory().exists());
}

TEST_F (PresetLibrary, ScanListsPacksAtAnyDepthSortedIgnoringCase)
{
    for (const auto* path : { "A.o42preset", "My Presets/B.o42preset", "Strings/Soft/Velvet.o42preset",
                              "Strings/Wide.o42preset", "Brass/Horn.o42preset", "bass/Sub.o42preset",
                              "Pads/Pad 2.o42preset", "Pads/Pad 10.o42preset", "Pads/.Hidden.o42preset",
                              "Pads/Lead.take.o42preset", "Pads/Lead.O42PRESET", "Pads/notes.txt",
                              ".secret/Ghost.o42preset" })
        writeFile (presetAt (path), "not even xml");

    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;

    // Unreadable files are listed too. On Linux the extension match is case-sensitive.
    EXPECT_EQ (namesOf (manager), juce::StringArray ({ ".secret/Ghost", "bass/Sub", "Brass/Horn", "My Presets/A",
                                                       "My Presets/B", "Pads/.Hidden", "Pads/Lead.take",
                                                       "Pads/Pad 10", "Pads/Pad 2", "Soft/Velvet", "Strings/Wide" }));
    EXPECT_EQ (manager.presets[3].file, presetAt ("A.o42preset"));
    EXPECT_EQ (manager.getPackNames(), juce::StringArray ({ ".secret", "bass", "Brass", "My Presets", "Pads", "Soft", "Strings" }));
}

TEST_F (PresetLibrary, PresetFileNamesStayInsideThePresetFolder)
{
    struct Case
    {
        juce::String pack, name, expected;
    };
    const std::vector<Case> cases {
        { "Keys", "Soft/Warm?", "Keys/SoftWarm.o42preset" },
        { "  Keys ", "  Warm  ", "Keys/Warm.o42preset" },
        { "..", "Up", "Up.o42preset" },
        { ".", "Here", "Here.o42preset" },
        { "", "Root", "Root.o42preset" },
        { "?", "Root", "Root.o42preset" },
        { "Keys", "..", "Keys/...o42preset" },
        { "../..", "x", "x.o42preset" },
        { "/etc", "/etc/passwd", "etc/etcpasswd.o42preset" },
        { "~", "~", "~/~.o42preset" },
        { "~root", "x", "~root/x.o42preset" },
        { "a\\b", "c:d", "ab/cd.o42preset" },
        { "Keys", juce::String::repeatedString ("x", 10000), "Keys/" + juce::String::repeatedString ("x", 128) + ".o42preset" },
    };

    for (const auto& c : cases)
    {
        const auto file = PresetManager::getPresetFile (c.pack, c.name);
        // Compared as text: File::getChildFile would itself read "~" as a home folder.
        EXPECT_EQ (file.getFullPathName(), presetFolder.getFullPathName() + "/" + c.expected);
        EXPECT_TRUE (file.isAChildOf (presetFolder)) << file.getFullPathName();
    }
}

TEST_F (PresetLibrary, SavingWritesTheTrimmedNameIntoItsPack)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;

    EXPECT_EQ (manager.savePreset ("  ", "Keys"), juce::File());
    EXPECT_FALSE (presetFolder.exists());

    const auto warm = manager.savePreset (" Warm ", "");
    EXPECT_EQ (warm, presetAt ("My Presets/Warm.o42preset"));
    auto xml = juce::XmlDocument::parse (warm);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("name"), "Warm");
    EXPECT_EQ (xml->getStringAttribute ("pack"), "My Presets");

    const auto soft = manager.savePreset ("Soft/Warm?", "Keys");
    EXPECT_EQ (soft, presetAt ("Keys/SoftWarm.o42preset"));
    EXPECT_EQ (attributeOf (soft, "name"), "Soft/Warm?");

    EXPECT_EQ (manager.savePreset ("Flat", ".."), presetAt ("Flat.o42preset"));
    EXPECT_EQ (namesOf (manager), juce::StringArray ({ "Keys/SoftWarm", "My Presets/Flat", "My Presets/Warm" }));

    // Saving over a name replaces the file and keeps one entry.
    setPlainValue (processor, "D1_LEVEL", 0.25f);
    EXPECT_EQ (manager.savePreset ("Warm", "My Presets"), warm);
    EXPECT_EQ (manager.presets.size(), 3u);
    EXPECT_TRUE (warm.loadFileAsString().contains ("<PARAM id=\"D1_LEVEL\" value=\"0.25\"/>"));
}

TEST_F (PresetLibrary, DeletingRemovesAnEmptiedPackFolderButNeverThePresetFolder)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    manager.savePreset ("Rhodes", "Keys");
    manager.savePreset ("Loose", "..");
    writeFile (presetAt ("Strings/Soft/Velvet.o42preset"), "x");
    writeFile (presetAt ("Strings/Wide.o42preset"), "x");
    manager.rescan();
    ASSERT_EQ (namesOf (manager), juce::StringArray ({ "Keys/Rhodes", "My Presets/Loose", "Soft/Velvet", "Strings/Wide" }));

    // Out of range: nothing happens, not even a rescan.
    writeFile (presetAt ("Later.o42preset"), "x");
    EXPECT_FALSE (manager.deletePreset (-1));
    EXPECT_FALSE (manager.deletePreset ((int) manager.presets.size()));
    EXPECT_EQ (manager.presets.size(), 4u);

    EXPECT_TRUE (manager.deletePreset (0));
    EXPECT_FALSE (presetAt ("Keys").exists());

    EXPECT_TRUE (manager.deletePreset (2)); // Soft/Velvet: only the innermost folder goes
    EXPECT_FALSE (presetAt ("Strings/Soft").exists());
    EXPECT_TRUE (presetAt ("Strings/Wide.o42preset").existsAsFile());

    ASSERT_EQ (namesOf (manager), juce::StringArray ({ "My Presets/Later", "My Presets/Loose", "Strings/Wide" }));
    EXPECT_TRUE (manager.deletePreset (0));
    EXPECT_TRUE (manager.deletePreset (0));
    EXPECT_TRUE (presetFolder.isDirectory());
    EXPECT_EQ (namesOf (manager), juce::StringArray ({ "Strings/Wide" }));
}

TEST_F (PresetLibrary, APresetWrittenWhileItsPackIsEmptiedIsNeverDeletedWithTheFolder)
{
    // Another instance sharing the library writes a preset into a pack at the worst moment:
    // this one has just moved the pack's last preset to the trash and is about to remove the
    // emptied folder. Whatever the deletion found while it looked, the new preset stays.
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    const auto last = manager.savePreset ("Last", "Keys");
    const auto other = presetAt ("Keys/Other.o42preset");

    ScopedFileSystemSeams seams;
    int removals = 0;

    seams->beforeRemovingEmptiedFolder = [&] (const juce::File& folder) {
        ++removals;
        EXPECT_EQ (folder, presetAt ("Keys"));
        EXPECT_FALSE (last.exists());

        // Written only into the folder as it is, never into one made again.
        const auto descriptor = ::open (other.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE (descriptor, 0);
        EXPECT_EQ (::write (descriptor, "x", 1), 1);
        ::close (descriptor);
    };

    EXPECT_TRUE (manager.deletePreset (0));
    EXPECT_EQ (removals, 1);
    EXPECT_EQ (other.loadFileAsString(), "x");
    EXPECT_EQ (namesOf (manager), juce::StringArray ({ "Keys/Other" }));

    // With nothing written meanwhile, the emptied folder goes.
    seams->beforeRemovingEmptiedFolder = nullptr;
    EXPECT_TRUE (manager.deletePreset (0));
    EXPECT_FALSE (presetAt ("Keys").exists());
}

TEST_F (PresetLibrary, ApplyingSetsListedValuesSnappedAndEverythingElseToDefault)
{
    QuenlorAudioProcessor processor;
    processor.loadFactoryPreset (10);

    struct Case
    {
        juce::String params;
        juce::String id;
        float expected;
    };
    const std::vector<Case> cases {
        { "<PARAM id=\"D1_LEVEL\" value=\"0.5\"/>", "D1_LEVEL", 0.5f },
        { "<PARAM id=\"D1_LEVEL\" value=\"7\"/>", "D1_LEVEL", 1.0f },
        { "<PARAM id=\"D1_LEVEL\" value=\"-3\"/>", "D1_LEVEL", 0.0f },
        { "<PARAM id=\"D1_SRC\" value=\"2.6\"/>", "D1_SRC", 3.0f },
        { "<PARAM id=\"D1_ON\" value=\"0.4\"/>", "D1_ON", 0.0f },
        { "<PARAM id=\"BEND\" value=\"99\"/>", "BEND", 12.0f },
        { "<PARAM id=\"D1_LEVEL\" value=\"0.25\"/><PARAM id=\"D1_LEVEL\" value=\"0.75\"/>", "D1_LEVEL", 0.25f },
        { "<param id=\"D1_LEVEL\" value=\"0.25\"/>", "D1_LEVEL", 0.25f },
        { "<PARAM id=\"d1_level\" value=\"0.25\"/>", "D1_LEVEL", 0.8f },
        { "<PARAM id=\"D1_LEVEL\" value=\"abc\"/>", "D1_LEVEL", 0.0f },
        { "<PARAM id=\"D1_LEVEL\"/>", "D1_LEVEL", 0.0f },
        { "<PARAM id=\"D1_LEVEL\" value=\"nan\"/>", "D1_LEVEL", 0.0f },
        { "<PARAM id=\"CUT\" value=\"inf\"/>", "D1_CUT", 7000.0f },
        { "<PARAM id=\"D1_CUT\" value=\"1e999\"/>", "D1_CUT", 20000.0f },
    };

    for (const auto& c : cases)
    {
        processor.loadFactoryPreset (10);
        const auto params = juce::XmlDocument::parse ("<PARAMS>" + c.params + "</PARAMS>");
        ASSERT_NE (params, nullptr);
        processor.presetManager.applyPresetParameters (*params);

        EXPECT_FLOAT_EQ (plainValue (processor, c.id), c.expected) << c.params;

        // Everything else is at its default (Init sets D1_ON and D1_SRC like the defaults).
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            if (ranged->getParameterID() != c.id)
            {
                EXPECT_NEAR (ranged->getValue(), ranged->getDefaultValue(), 1.0e-6f)
                    << ranged->getParameterID() << " after " << c.params;
            }
        }
    }
}

TEST_F (PresetLibrary, NamesThatCleanToNothingSaveNothing)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;

    // Once made a legal file name these are empty, or only white space: the file would be
    // the hidden ".o42preset", shared by all of them and listed without a name.
    for (const auto* blank : { "???", "**", "::", " ? ? ", "/\\|", "\"<>\"" })
    {
        EXPECT_EQ (manager.savePreset (blank, "Keys"), juce::File()) << blank;
        EXPECT_EQ (manager.savePreset ("Warm", blank), juce::File()) << blank;
    }

    EXPECT_TRUE (filesBelow (presetFolder).isEmpty());
    EXPECT_TRUE (manager.presets.empty());

    // Something left after cleaning is enough.
    EXPECT_EQ (manager.savePreset ("?A?", "*K*"), presetAt ("K/A.o42preset"));
}

//==============================================================================
namespace
{
/** Runs `work` on a thread of its own and fails unless it returns within the time. A scan
    caught in a loop of links never returns and cannot be stopped: the test program then
    reports the failure and ends, rather than hanging or going on beside a thread that is
    still walking the disk. */
void expectToReturnWithin (int milliseconds, const char* what, const std::function<void()>& work)
{
    auto finished = std::make_shared<std::promise<void>>();
    auto result = finished->get_future();
    std::thread worker ([&work, finished] { work(); finished->set_value(); });

    if (result.wait_for (std::chrono::milliseconds (milliseconds)) == std::future_status::timeout)
    {
        ADD_FAILURE() << what << " did not return within " << milliseconds << " ms; stopping the test program";
        std::fflush (stdout);
        std::_Exit (1);
    }

    worker.join();
}
} // namespace

using PresetFolderLinks = PresetFolderTest;

TEST_F (PresetFolderLinks, ScanEndsAndListsEachFileOnce)
{
    const auto outside = home.getChildFile ("outside");

    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, juce::String>> links; // link below the preset folder, target
    };

    // Layouts that a walk following links would never finish come last, so that a fault
    // in the others is reported before the program has to stop.
    const std::vector<Case> cases {
        { "no link", {} },
        { "a link back to its own folder", { { "Self", "." } } },
        { "a link to a pack beside it", { { "Alias", "Keys" } } },
        { "a pack linked to a folder outside", { { "Linked", outside.getFullPathName() } } },
        { "a link to a file outside", { { "Keys/Far.o42preset", outside.getChildFile ("Far.o42preset").getFullPathName() } } },
        { "two links back to their own folder", { { "Self", "." }, { "Keys/Up", ".." } } },
        { "a link to the root folder", { { "Root", "/" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        home.getChildFile ("Documents").deleteRecursively();
        outside.deleteRecursively();
        writeFile (presetAt ("Top.o42preset"), "x");
        writeFile (presetAt ("Keys/Lead.o42preset"), "x");
        writeFile (outside.getChildFile ("Far.o42preset"), "x");

        juce::StringArray expected ({ "Keys/Lead", "My Presets/Top" });

        for (const auto& [path, target] : c.links)
        {
            ASSERT_TRUE (juce::File::createSymbolicLink (presetAt (path), target, false)) << path;

            // A link to a preset file is a preset file; links to folders are not followed.
            if (juce::String (path).endsWith (".o42preset"))
                expected.insert (0, "Keys/Far");
        }

        std::unique_ptr<QuenlorAudioProcessor> processor;
        expectToReturnWithin (10000, c.what, [&] { processor = std::make_unique<QuenlorAudioProcessor>(); });
        EXPECT_EQ (namesOf (processor->presetManager), expected) << namesOf (processor->presetManager).joinIntoString (", ");

        processor->presetManager.presets.clear();
        expectToReturnWithin (10000, c.what, [&] { processor->refreshUserPresets(); });
        EXPECT_EQ (namesOf (processor->presetManager), expected) << namesOf (processor->presetManager).joinIntoString (", ");
    }

    // Leave no link to "/" behind in the test's home folder.
    home.getChildFile ("Documents").deleteRecursively();
}

TEST_F (PresetFolderLinks, SavingAndImportingNeverWriteThroughALinkedPack)
{
    const auto outside = home.getChildFile ("outside");
    outside.deleteRecursively();
    ASSERT_TRUE (outside.createDirectory());
    ASSERT_TRUE (presetFolder.createDirectory());
    ASSERT_TRUE (juce::File::createSymbolicLink (presetAt ("Linked"), outside.getFullPathName(), false));

    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;

    EXPECT_EQ (manager.savePreset ("Lead", "Linked"), juce::File());
    EXPECT_FALSE (processor.saveUserPreset ("Lead", " Linked "));

    const auto single = writeFile (home.getChildFile ("in/one.o42preset"), presetText ("name=\"Lead\" pack=\"Linked\""));
    EXPECT_EQ (manager.importFile (single), 0);

    const auto pack = writeFile (home.getChildFile ("in/Linked.o42pack"),
                                 "<ORVANE42_PACK><ORVANE42_PRESET name=\"A\"/><ORVANE42_PRESET/></ORVANE42_PACK>");
    EXPECT_EQ (manager.importFile (pack), 0);

    EXPECT_TRUE (filesBelow (outside).isEmpty()) << filesBelow (outside).joinIntoString (", ");
    EXPECT_TRUE (manager.presets.empty());

    // Other packs are written as usual.
    EXPECT_EQ (manager.savePreset ("Lead", "Keys"), presetAt ("Keys/Lead.o42preset"));
}

TEST_F (PresetFolderLinks, DeletingNeverRemovesAFileOutsideThePresetFolder)
{
    const auto outside = home.getChildFile ("outside");
    outside.deleteRecursively();
    const auto mine = writeFile (outside.getChildFile ("Mine.o42preset"), "not a preset of the library");
    ASSERT_TRUE (presetFolder.createDirectory());
    ASSERT_TRUE (juce::File::createSymbolicLink (presetAt ("Linked"), outside.getFullPathName(), false));

    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    manager.savePreset ("Keep", "Keys");

    // The linked pack is not listed, so none of its files can be deleted through the list.
    EXPECT_EQ (namesOf (manager), juce::StringArray ("Keys/Keep")) << namesOf (manager).joinIntoString (", ");

    while (! manager.presets.empty() && manager.deletePreset (0))
    {}

    EXPECT_TRUE (manager.presets.empty());
    EXPECT_EQ (mine.loadFileAsString(), "not a preset of the library");

    // A pack folder that became a link since the scan: its listed preset is not deleted
    // through the link, and the link stays.
    ASSERT_NE (manager.savePreset ("Mine", "Keys"), juce::File());
    ASSERT_EQ (namesOf (manager), juce::StringArray ("Keys/Mine"));
    ASSERT_TRUE (presetAt ("Keys").deleteRecursively());
    ASSERT_TRUE (juce::File::createSymbolicLink (presetAt ("Keys"), outside.getFullPathName(), false));

    EXPECT_FALSE (manager.deletePreset (0));
    EXPECT_EQ (mine.loadFileAsString(), "not a preset of the library");
    EXPECT_TRUE (presetAt ("Keys").isSymbolicLink());
    EXPECT_TRUE (manager.presets.empty());
}

TEST_F (PresetFolderLinks, APresetFolderThatIsItselfALinkWorksAsUsual)
{
    // The documents folder, or the preset folder, often lives elsewhere behind a link.
    const auto elsewhere = home.getChildFile ("elsewhere/Presets");
    elsewhere.getParentDirectory().deleteRecursively();
    ASSERT_TRUE (elsewhere.createDirectory());
    ASSERT_TRUE (presetFolder.getParentDirectory().createDirectory());
    ASSERT_TRUE (juce::File::createSymbolicLink (presetFolder, elsewhere.getFullPathName(), false));

    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    EXPECT_EQ (manager.savePreset ("Warm", "Keys"), presetAt ("Keys/Warm.o42preset"));
    EXPECT_EQ (manager.savePreset ("Flat", ""), presetAt ("My Presets/Flat.o42preset"));
    EXPECT_EQ (manager.importFile (writeFile (home.getChildFile ("in/a.o42preset"), presetText ("name=\"Cold\" pack=\"Keys\""))), 1);
    EXPECT_EQ (filesBelow (elsewhere), juce::StringArray ({ "Keys/Cold.o42preset", "Keys/Warm.o42preset", "My Presets/Flat.o42preset" }));

    ASSERT_EQ (namesOf (manager), juce::StringArray ({ "Keys/Cold", "Keys/Warm", "My Presets/Flat" }));
    EXPECT_TRUE (manager.deletePreset (2));
    EXPECT_TRUE (manager.deletePreset (0));
    EXPECT_EQ (filesBelow (elsewhere), juce::StringArray ({ "Keys/Warm.o42preset" }));
}
