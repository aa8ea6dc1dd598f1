#include "PresetTestSupport.h"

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
    struct Case { juce::String pack, name, expected; };
    const std::vector<Case> cases {
        { "Keys", "Soft/Warm?", "Keys/SoftWarm.o42preset" },
        { "  Keys ", "  Warm  ", "Keys/Warm.o42preset" },
        { "..", "Up", "Up.o42preset" },
        { ".", "Here", "Here.o42preset" },
        { "", "Root", "Root.o42preset" },
        { "?", "Root", "Root.o42preset" },
        { "Keys", "..", "Keys/...o42preset" },
        { "../..", "x", "..../x.o42preset" },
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
    EXPECT_EQ (juce::XmlDocument::parse (soft)->getStringAttribute ("name"), "Soft/Warm?");

    EXPECT_EQ (manager.savePreset ("Flat", ".."), presetAt ("Flat.o42preset"));
    EXPECT_EQ (namesOf (manager), juce::StringArray ({ "Keys/SoftWarm", "My Presets/Flat", "My Presets/Warm" }));

    // Saving over a name replaces the file and keeps one entry.
    setPlainValue (processor, "D1_LEVEL", 0.25f);
    EXPECT_EQ (manager.savePreset ("Warm", "My Presets"), warm);
    EXPECT_EQ (manager.presets.size(), 3u);
    EXPECT_TRUE (juce::XmlDocument::parse (warm)->toString().contains ("id=\"D1_LEVEL\" value=\"0.25\""));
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

    EXPECT_TRUE (manager.deletePreset (2));  // Soft/Velvet: only the innermost folder goes
    EXPECT_FALSE (presetAt ("Strings/Soft").exists());
    EXPECT_TRUE (presetAt ("Strings/Wide.o42preset").existsAsFile());

    ASSERT_EQ (namesOf (manager), juce::StringArray ({ "My Presets/Later", "My Presets/Loose", "Strings/Wide" }));
    EXPECT_TRUE (manager.deletePreset (0));
    EXPECT_TRUE (manager.deletePreset (0));
    EXPECT_TRUE (presetFolder.isDirectory());
    EXPECT_EQ (namesOf (manager), juce::StringArray ({ "Strings/Wide" }));
}

TEST_F (PresetLibrary, DeletingMovesToTheTrashWhenThereIsOneElseDeletes)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    const auto trash = home.getChildFile (".local/share/Trash/files");

    // No trash folder: the framework refuses, so the file is deleted outright.
    const auto first = manager.savePreset ("Gone", "Keys");
    manager.savePreset ("Stay", "Keys");
    ASSERT_TRUE (manager.deletePreset (0));
    EXPECT_FALSE (first.exists());
    EXPECT_FALSE (trash.exists());

    ASSERT_TRUE (trash.createDirectory());
    const auto second = manager.presets[0].file;
    const auto bytes = second.loadFileAsString();
    ASSERT_TRUE (manager.deletePreset (0));
    EXPECT_FALSE (second.exists());
    EXPECT_EQ (trash.getChildFile ("Stay.o42preset").loadFileAsString(), bytes);
    EXPECT_FALSE (presetAt ("Keys").exists());
    EXPECT_TRUE (manager.presets.empty());
}

TEST_F (PresetLibrary, ApplyingSetsListedValuesSnappedAndEverythingElseToDefault)
{
    QuenlorAudioProcessor processor;
    processor.loadFactoryPreset (10);

    struct Case { juce::String params; juce::String id; float expected; };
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
