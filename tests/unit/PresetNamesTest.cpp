#include "PresetTestSupport.h"

#include <vector>

#include <sys/stat.h>

#include "presets/XmlReading.h"

// Awkward preset and pack names: every name the library accepts must come back from a scan
// as a preset that loads, and a taken name must get the next free copy number.

namespace
{
const juce::String euro = juce::String::fromUTF8 ("\xe2\x82\xac");      // three bytes in UTF-8
const juce::String emoji = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9"); // four bytes in UTF-8

/** Longest file name, in bytes, that Linux file systems hold. */
constexpr size_t maxFileNameBytes = 255;

/** Names that file systems, the framework's folder walk or the XML writer treat specially. */
juce::StringArray awkwardNames()
{
    return { "Plain",
             ".",
             "..",
             "...",
             ". . .",
             ".Hidden",
             "..Two",
             "Trailing.",
             "Trailing...",
             "Mid. .dle",
             " ? Spaced ? ",
             "?  ",
             "Line\nBreak",
             "Tab\tand\rReturn",
             juce::String ("ctl\x01\x1f\x7f") + "x",
             juce::String::charToString (0x2028) + "Separator" + juce::String::charToString (0x85),
             "~",
             "Pad (2147483647)",
             juce::String::repeatedString (euro, 100),
             juce::String::repeatedString (emoji, 70),
             juce::String::repeatedString ("x", 127) + euro + euro,
             juce::String::repeatedString (euro, 90) + ".take" };
}

juce::String escaped (const juce::String& text)
{
    juce::String shown;
    for (auto c : text)
        shown << (c < 0x20 || c == 0x7f ? "\\x" + juce::String::toHexString ((int) c).paddedLeft ('0', 2) : juce::String::charToString (c));
    return shown.quoted();
}

/** The preset file's name without its directory, in UTF-8 bytes. */
size_t fileNameBytes (const juce::File& file)
{
    return file.getFileName().getNumBytesAsUTF8();
}

/** A pack file with one preset element per name, each holding one parameter value. */
juce::String packOf (const juce::String& packName, const juce::StringArray& names)
{
    juce::XmlElement pack ("ORVANE42_PACK");
    pack.setAttribute ("name", packName);

    for (const auto& name : names)
    {
        auto* preset = pack.createNewChildElement ("ORVANE42_PRESET");
        preset->setAttribute ("name", name);
        auto* param = preset->createNewChildElement ("PARAMS")->createNewChildElement ("PARAM");
        param->setAttribute ("id", "D1_LEVEL");
        param->setAttribute ("value", 0.25);
    }

    return pack.toString();
}
} // namespace

using PresetNames = PresetFolderTest;

TEST_F (PresetNames, EverySavedNameIsListedAgainAndLoads)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    setPlainValue (processor, "D1_LEVEL", 0.25f);

    const auto save = [&] (const juce::String& name, const juce::String& pack) {
        const auto file = manager.savePreset (name, pack);
        const auto refused = PresetManager::cleansToNothing (name) || PresetManager::cleansToNothing (pack);
        EXPECT_EQ (file == juce::File(), refused) << escaped (pack) << " / " << escaped (name);
        EXPECT_LE (fileNameBytes (file), maxFileNameBytes) << escaped (name);
        EXPECT_LE (fileNameBytes (file.getParentDirectory()), maxFileNameBytes) << escaped (pack);
    };

    for (const auto& pack : awkwardNames())
        for (const auto* name : { "Plain", "...", "Line\nBreak" })
            save (name, pack);

    for (const auto& name : awkwardNames())
        save (name, "Keys");

    // Whatever was written, a fresh scan lists it, and it loads the sound that was saved.
    const auto written = filesBelow (presetFolder);
    processor.refreshUserPresets();
    ASSERT_EQ ((int) manager.presets.size(), written.size());

    setPlainValue (processor, "D1_LEVEL", 0.75f);
    for (int i = 0; i < (int) manager.presets.size(); ++i)
    {
        const auto& preset = manager.presets[(size_t) i];
        EXPECT_EQ (manager.presets[(size_t) i].file, PresetManager::getPresetFile (preset.pack == "My Presets" ? "" : preset.pack, preset.name))
            << "listed names lead back to their own file: " << escaped (preset.pack) << " / " << escaped (preset.name);
        ASSERT_TRUE (processor.loadUserPreset (i)) << preset.file.getFullPathName();
        EXPECT_EQ (plainValue (processor, "D1_LEVEL"), 0.25f);
        setPlainValue (processor, "D1_LEVEL", 0.75f);
    }
}

TEST_F (PresetNames, EveryImportedNameIsListedAndCounted)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;

    // Each name twice, so that every one also needs a copy number that fits. A pack file can
    // hold neither control characters (XML has no place for them) nor a name that cleans to
    // nothing (it is not imported).
    const auto awkwardButWritable = [] {
        juce::StringArray names;
        for (const auto& name : awkwardNames())
            if (! name.containsAnyOf ("\x01\x1f") && ! PresetManager::cleansToNothing (name))
                names.add (name);
        return names;
    }();

    juce::StringArray twice;
    for (const auto& name : awkwardButWritable)
        twice.add (name), twice.add (name);

    int expected = 0;
    for (const auto& pack : awkwardButWritable)
    {
        const auto source = writeFile (home.getChildFile ("in/p.o42pack"), packOf (pack, twice));
        const auto imported = manager.importFile (source);
        EXPECT_EQ (imported, twice.size()) << escaped (pack);
        expected += imported;
        ASSERT_EQ ((int) manager.presets.size(), expected) << "everything written is listed: " << escaped (pack);
    }

    EXPECT_EQ (filesBelow (presetFolder).size(), expected);
    for (int i = 0; i < (int) manager.presets.size(); ++i)
    {
        EXPECT_LE (fileNameBytes (manager.presets[(size_t) i].file), maxFileNameBytes);
        ASSERT_TRUE (processor.loadUserPreset (i)) << manager.presets[(size_t) i].file.getFullPathName();
        EXPECT_EQ (plainValue (processor, "D1_LEVEL"), 0.25f);
    }
}

TEST_F (PresetNames, PacksMadeOfDotsAreThePresetFolderItself)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;

    // The framework's folder walk skips every name made only of dots: a pack folder "..."
    // would hold presets that are never listed.
    for (const auto* pack : { "...", "....", " ... ", "?...?", ".?.?." })
        EXPECT_EQ (PresetManager::getPresetFile (pack, "Warm"), presetAt ("Warm.o42preset")) << pack;

    EXPECT_EQ (manager.savePreset ("Warm", "..."), presetAt ("Warm.o42preset"));
    EXPECT_EQ (manager.importFile (writeFile (home.getChildFile ("in/dots.o42pack"), packOf ("....", { "Cold" }))), 1);
    EXPECT_EQ (namesOf (manager), juce::StringArray ({ "My Presets/Cold", "My Presets/Warm" }));

    // Other names with dots at either end keep their folders, as they always did.
    EXPECT_EQ (PresetManager::getPresetFile (".secret", ".Pad."), presetAt (".secret/.Pad..o42preset"));
    EXPECT_EQ (PresetManager::getPresetFile ("Keys.", "..."), presetAt ("Keys./....o42preset"));
}

TEST_F (PresetNames, NamesAreCappedByTheirBytesAtACharacterBoundary)
{
    struct Case
    {
        juce::String name, expected;
    };
    const std::vector<Case> cases {
        // Names that fitted keep the file name they always had, up to 128 characters.
        { "Warm", "Warm" },
        { juce::String::repeatedString ("x", 300), juce::String::repeatedString ("x", 128) },
        { juce::String::repeatedString (euro, 60), juce::String::repeatedString (euro, 60) },
        { juce::String::repeatedString (euro, 77) + "a", juce::String::repeatedString (euro, 77) + "a" },
        // Longer ones are cut at a whole character, with room for the extension and for the
        // temporary file the document is first written to.
        { juce::String::repeatedString (euro, 100), juce::String::repeatedString (euro, 77) },
        { juce::String::repeatedString (emoji, 70), juce::String::repeatedString (emoji, 58) },
        { "ab" + juce::String::repeatedString (emoji, 70), "ab" + juce::String::repeatedString (emoji, 57) },
        // A cut that ends on a space loses it.
        { juce::String::repeatedString (euro, 77) + " " + euro, juce::String::repeatedString (euro, 77) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetManager::getPresetFile ("Keys", c.name).getFullPathName(),
                   presetAt ("Keys/" + c.expected + ".o42preset").getFullPathName())
            << c.name.length() << " characters";

    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    const auto long100 = juce::String::repeatedString (euro, 100);
    EXPECT_NE (manager.savePreset (long100, juce::String::repeatedString (emoji, 70)), juce::File());

    // Copies of the longest names give up their last characters to the number.
    const auto longest = juce::String::repeatedString (euro, 76) + "abcd";
    const auto source = writeFile (home.getChildFile ("in/long.o42pack"), packOf ("Long", { long100, long100, longest, longest, longest }));
    EXPECT_EQ (manager.importFile (source), 5);
    const auto base = juce::String::repeatedString (euro, 76);
    juce::StringArray expected { base + "abcd.o42preset", base + "abc2.o42preset", base + "abc3.o42preset",
                                 base + euro + ".o42preset", base + euro + "2.o42preset" };
    expected.sort (false);
    EXPECT_EQ (filesBelow (presetAt ("Long")).joinIntoString ("\n"), expected.joinIntoString ("\n"));
}

TEST_F (PresetNames, LineBreaksAndControlCharactersAreCleanedOut)
{
    struct Case
    {
        juce::String pack, name, expected;
    };
    const std::vector<Case> cases {
        { "Keys", "Line\nBreak", "Keys/LineBreak.o42preset" },
        { "Keys", "\r\n\tTabbed\t", "Keys/Tabbed.o42preset" },
        { "Ke\x01ys", juce::String ("a\x1f\x7f") + "b", "Keys/ab.o42preset" },
        { "Keys", juce::String::charToString (0x2028) + "Para" + juce::String::charToString (0x2029) + juce::String::charToString (0x9f),
          "Keys/Para.o42preset" },
        // Once the characters files cannot hold are gone, so is white space at either end.
        { "? Keys ?", " ? Warm ? ", "Keys/Warm.o42preset" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetManager::getPresetFile (c.pack, c.name).getFullPathName(), presetAt (c.expected).getFullPathName())
            << escaped (c.name);

    EXPECT_TRUE (PresetManager::cleansToNothing ("\n\x01\t"));
    EXPECT_FALSE (PresetManager::cleansToNothing ("\nA\t"));

    // The saved document stays readable: a control character has no place in XML.
    QuenlorAudioProcessor processor;
    ASSERT_TRUE (processor.saveUserPreset (juce::String ("Bell\x01") + "\nTone", "Ke\x02ys"));
    ASSERT_EQ (namesOf (processor.presetManager), juce::StringArray ({ "Keys/BellTone" }));
    ASSERT_TRUE (processor.loadUserPreset (0));
}

TEST_F (PresetNames, OnePackImportNumbersCopiesLikeOneImportAtATime)
{
    // Copies take the lowest free number from 2, whatever the import has written before and
    // whatever was there already: a pack gives the same files as its presets imported one by one.
    const juce::StringArray names { "Pad", "Pad", "Pad 1", "Pad (2)", "Pad", "Pad2", "Pad (2)", "Pad (3)", "Pad 1",
                                    "Pad", "pad", "Pad (x)", "Pad (x)", "Pad ()", "Pad ()", "(5)", "(5)", "Pad 1_2",
                                    "Pad", "Pad2", "Pad (2)" };
    const juce::StringArray alreadyThere { "Pad", "Pad3", "Pad5", "Pad (4)", "Pad 1_3", "Pad2_2" };

    const auto importInto = [&] (bool asOnePack) {
        presetFolder.deleteRecursively();
        for (const auto& name : alreadyThere)
            writeFile (presetAt ("Pads/" + name + ".o42preset"), "<ORVANE42_PRESET/>");

        QuenlorAudioProcessor processor;
        if (asOnePack)
            EXPECT_EQ (processor.presetManager.importFile (writeFile (home.getChildFile ("in/p.o42pack"), packOf ("Pads", names))),
                       names.size());
        else
            for (const auto& name : names)
                EXPECT_EQ (processor.presetManager.importFile (writeFile (home.getChildFile ("in/p.o42pack"), packOf ("Pads", { name }))), 1);

        return filesBelow (presetFolder);
    };

    const auto oneByOne = importInto (false);
    EXPECT_EQ (importInto (true), oneByOne);

    for (const auto* expected : { "Pad2_3", "Pad4", "Pad6", "Pad7", "Pad 1_2_2", "Pad (5)", "Pad (6)", "Pad (x)(2)", "Pad (1)" })
        EXPECT_TRUE (oneByOne.contains (juce::String ("Pads/") + expected + ".o42preset")) << expected;
    EXPECT_EQ (oneByOne.size(), alreadyThere.size() + names.size());
}

TEST_F (PresetNames, HalvesOfSurrogatePairsInFolderNamesNeverReachWhatIsWritten)
{
    // Folders named by other programs, or by a build that wrote UTF-16 pairs as two
    // characters, can hold halves of surrogate pairs encoded one by one. Nothing the plug-in
    // writes may hold them: no document, file name or state could be read back.
    struct Case
    {
        const char* folderBytes;
        juce::String pack;
    };
    const Case cases[] = {
        { "Sun\xed\xa0\xbdset", "Sunset" },                                                // a high half alone
        { "Sun\xed\xb8\x80set", "Sunset" },                                                // a low half alone
        { "Sun \xed\xa0\xbd\xed\xb8\x80", "Sun " + juce::String::charToString (0x1f600) }, // both, in order
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pack);
        home.getChildFile ("Documents").deleteRecursively();
        const auto folder = presetFolder.getFullPathName().toStdString() + "/" + c.folderBytes;
        ASSERT_TRUE (presetFolder.createDirectory());
        ASSERT_EQ (::mkdir (folder.c_str(), 0755), 0);
        const auto preset = presetText ("name=\"Old\" pack=\"Old\"", "<PARAM id=\"D1_LEVEL\" value=\"0.25\"/>");
        ASSERT_TRUE (juce::File (juce::CharPointer_UTF8 ((folder + "/Old.o42preset").c_str())).replaceWithText (preset));

        QuenlorAudioProcessor processor;
        auto& manager = processor.presetManager;
        ASSERT_EQ (namesOf (manager).joinIntoString (", "), c.pack + "/Old");
        ASSERT_TRUE (processor.loadUserPreset (0));

        // A state taken with the old folder's preset current restores its sound.
        juce::MemoryBlock oldState;
        processor.getStateInformation (oldState);

        // Saving into the listed pack writes whole characters into a folder of that name.
        setPlainValue (processor, "D1_LEVEL", 0.5f);
        ASSERT_TRUE (processor.saveUserPreset ("New", manager.presets[0].pack));
        const auto saved = presetAt (c.pack + "/New.o42preset");
        ASSERT_TRUE (saved.existsAsFile());
        EXPECT_EQ (attributeOf (saved, "pack"), c.pack);
        EXPECT_EQ (namesOf (manager).joinIntoString (", "), c.pack + "/New, " + c.pack + "/Old");

        // The pack exported with both presets reads back too.
        const auto packFile = home.getChildFile ("out.o42pack");
        ASSERT_TRUE (manager.exportPack (c.pack, packFile));
        const auto pack = parseXmlFile (packFile);
        ASSERT_NE (pack, nullptr);
        EXPECT_EQ (pack->getStringAttribute ("name"), c.pack);
        EXPECT_EQ (pack->getNumChildElements(), 2);

        juce::MemoryBlock newState;
        processor.getStateInformation (newState);

        QuenlorAudioProcessor restored;
        restored.setStateInformation (oldState.getData(), (int) oldState.getSize());
        EXPECT_EQ (plainValue (restored, "D1_LEVEL"), 0.25f);
        EXPECT_EQ (ProcessorProbe (restored).presetName(), "Old");

        restored.setStateInformation (newState.getData(), (int) newState.getSize());
        EXPECT_EQ (plainValue (restored, "D1_LEVEL"), 0.5f);
        EXPECT_EQ (restored.presetId.load(), processor.presetId.load());
        EXPECT_EQ (ProcessorProbe (restored).userFile().getFullPathName(), saved.getFullPathName());
        ASSERT_TRUE (restored.loadUserPreset (PresetId::userIndex (restored.presetId.load())));
        EXPECT_EQ (plainValue (restored, "D1_LEVEL"), 0.5f);
    }
}
