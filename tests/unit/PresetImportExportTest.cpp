/*
 * Drives the preset manager from outside with files written to a scratch folder, and judges it by
 * the count it returns, by its list and by what lies on disk. Sources are mostly built under "in"
 * and then imported; a few tests put files straight into the library, which the manager sees only
 * after a rescan. Presets are loaded and deleted by their index in that list, so the expected
 * order of names matters as much as the names. Some tests continue through the processor, to show
 * that a preset accepted by the manager also loads, and that a rejected one leaves the sound
 * untouched.
 */
#include "PresetTestSupport.h"

#include <cstring>
#include <string>

#include "presets/XmlReading.h"

// Importing preset and pack files into the library, exporting packs, and files that are
// broken or hostile.

using PresetImport = PresetFolderTest;

TEST_F (PresetImport, PackFilesNameTheirPackAndNumberUnnamedPresetsByWrittenCount)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;

    // Three presets without attributes are numbered from 1 in the order in which they stand in the
    // pack.
    const auto named = writeFile (home.getChildFile ("in/Named.o42pack"), packText ("name=\"Pads\"", { "", "", "" }));
    EXPECT_EQ (manager.importFile (named), 3);
    // With no name on the pack, the file name without its extension takes its place:
    // "Strings.o42pack" fills the pack "Strings".
    const auto unnamed = writeFile (home.getChildFile ("in/Strings.o42pack"), packText ("version=\"1\"", { "name=\"Warm\"" }));
    EXPECT_EQ (manager.importFile (unnamed), 1);

    EXPECT_EQ (namesOf (manager), juce::StringArray ({ "Pads/Preset 1", "Pads/Preset 2", "Pads/Preset 3", "Strings/Warm" }));
    auto xml = juce::XmlDocument::parse (presetAt ("Pads/Preset 2.o42preset"));
    ASSERT_NE (xml, nullptr);
    // The number given on import is written into the preset as well as used for the file name,
    // along with the pack it was filed in. Its parameters come through unchanged.
    EXPECT_EQ (xml->getStringAttribute ("name"), "Preset 2");
    EXPECT_EQ (xml->getStringAttribute ("pack"), "Pads");
    EXPECT_TRUE (xml->toString().contains ("<PARAM id=\"D1_LEVEL\" value=\"0.5\"/>"));

    // A folder holding a preset's name takes it as a file would: the preset becomes a copy,
    // and the next unnamed one counts it.
    writeFile (presetAt ("Leads/Blocked.o42preset/inside"), "x");
    // The foreign OTHER element is passed over and not counted. Blocked2 is the first preset
    // written, so the unnamed one after it is "Preset 2", although no "Preset 1" exists in this
    // pack.
    const auto blocked = writeFile (home.getChildFile ("in/Leads.o42pack"),
                                    packText ("name=\"Leads\"", { "name=\"Blocked\"", "" }).replace ("</ORVANE42_PACK>", "<OTHER/></ORVANE42_PACK>"));
    EXPECT_EQ (manager.importFile (blocked), 2);
    EXPECT_TRUE (presetAt ("Leads/Blocked2.o42preset").existsAsFile());
    EXPECT_TRUE (presetAt ("Leads/Preset 2.o42preset").existsAsFile());
}

TEST_F (PresetImport, PackPresetsAreWrittenLikeSinglePresets)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    setPlainValue (processor, "D1_LEVEL", 0.8f);
    const auto saved = manager.savePreset ("Warm", "Keys");

    // The same preset filed from a pack and from its own file: the files differ in the name only.
    juce::XmlElement pack ("ORVANE42_PACK");
    pack.setAttribute ("name", "Keys");
    // addChildElement takes ownership of the element, hence the release.
    pack.addChildElement (parseXmlFile (saved).release());
    // "Warm" is taken by the saved preset itself, so the copy from the pack becomes Warm2, and the
    // import of the single file after it becomes Warm3. The order of the two imports decides which
    // file has which name below.
    ASSERT_EQ (manager.importFile (writeFile (home.getChildFile ("in/Keys.o42pack"), pack.toString())), 1);
    ASSERT_EQ (manager.importFile (saved), 1);

    const auto fromPack = presetAt ("Keys/Warm2.o42preset").loadFileAsString();
    // With the name evened out, the whole text must match, so both ways of importing have to share
    // the header, line ends, indentation and number text. The pack source was formatted by a plain
    // toString, which must not show in the result.
    EXPECT_EQ (fromPack.replace ("Warm2", "Warm3"), presetAt ("Keys/Warm3.o42preset").loadFileAsString());
    EXPECT_TRUE (fromPack.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<ORVANE42_PRESET name=\"Warm2\" pack=\"Keys\""));
    EXPECT_TRUE (fromPack.contains ("<PARAM id=\"D1_LEVEL\" value=\"0.800000011920929\"/>\r\n"));
    // Just Warm, Warm2 and Warm3: neither import leaves a working file behind.
    EXPECT_EQ (filesBelow (presetAt ("Keys")).size(), 3);
}

TEST_F (PresetImport, ImportingNeverOverwrites)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;

    // The names expected from importing one and the same source several times, in order; the first
    // import finds the name free and keeps it.
    struct Case
    {
        juce::String name;
        juce::StringArray files;
    };
    // The form of the suffix depends on how the name ends. A letter takes the number directly
    // (Warm2), a digit needs a separator so that "Pad 1" doesn't turn into "Pad 12", and a number
    // in brackets is counted up. Whether a bracketed number counts is decided by the source name:
    // 2147483647 still does and goes on to 2147483648, while a source that starts at 2147483648
    // gets a new "(2)" behind it. Leading zeros don't make a number too large, but are lost in the
    // copies: 000000000000007 is followed by 8.
    const std::vector<Case> cases {
        { "Warm", { "Warm", "Warm2", "Warm3" } },
        { "Pad 1", { "Pad 1", "Pad 1_2", "Pad 1_3" } },
        { "Pad (2)", { "Pad (2)", "Pad (3)", "Pad (4)" } },
        // Counting goes on past the largest int; a number beyond it is part of the name.
        { "A (2147483646)", { "A (2147483646)", "A (2147483647)", "A (2147483648)" } },
        { "B (2147483647)", { "B (2147483647)", "B (2147483648)", "B (2147483649)" } },
        { "C (2147483648)", { "C (2147483648)", "C (2147483648)(2)", "C (2147483648)(3)" } },
        { "D (4294967295)", { "D (4294967295)", "D (4294967295)(2)", "D (4294967295)(3)" } },
        { "E (99999999999999999999)", { "E (99999999999999999999)", "E (99999999999999999999)(2)", "E (99999999999999999999)(3)" } },
        { "F (000000000000007)", { "F (000000000000007)", "F (8)", "F (9)" } },
    };

    for (const auto& c : cases)
    {
        const auto source = writeFile (home.getChildFile ("in/x.o42preset"), presetText ("name=\"" + c.name + "\" pack=\"Keys\""));
        for (const auto& expected : c.files)
        {
            ASSERT_EQ (manager.importFile (source), 1);
            const auto file = presetAt ("Keys/" + expected + ".o42preset");
            ASSERT_TRUE (file.existsAsFile()) << expected;
            // The name inside the file has to follow the suffix, or the copy would carry the name
            // of the original.
            EXPECT_EQ (attributeOf (file, "name"), expected);
        }
    }
    // Three files for each of nine cases makes 27, so no import replaced an earlier file or
    // dropped one from the list.
    EXPECT_EQ (manager.presets.size(), 3 * cases.size());
}

TEST_F (PresetImport, ANameTakenAfterItWasChosenIsNeverReplaced)
{
    // Another instance sharing the preset folder can write a file under the name that an
    // import has just found free. A link that points nowhere stands for it here: the free-name
    // check cannot see it, while it holds its name when the new file is moved into place.
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    ASSERT_TRUE (presetAt ("Keys").createDirectory());

    // Both kinds of source are tried, as a single preset and a preset inside a pack must each keep
    // to the rule.
    struct Case
    {
        const char* door;
        juce::String fileName, text;
    };
    const Case cases[] = {
        { "a preset file", "one.o42preset", presetText ("name=\"Warm\" pack=\"Keys\"") },
        { "a pack file", "many.o42pack", packText ("name=\"Keys\"", { "name=\"Warm\"" }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.door);
        // Each case needs a fresh folder. The Warm2 left by the first one would otherwise push the
        // second one's copy to Warm3.
        presetAt ("Keys").deleteRecursively();
        ASSERT_TRUE (presetAt ("Keys").createDirectory());
        const auto other = presetAt ("Keys/Warm.o42preset");
        ASSERT_TRUE (juce::File::createSymbolicLink (other, home.getChildFile ("elsewhere").getFullPathName(), false));

        EXPECT_EQ (manager.importFile (writeFile (home.getChildFile ("in").getChildFile (c.fileName), c.text)), 1);

        // The link must still be there with its old target: moving the new file over it would have
        // turned it into an ordinary file. The import still counts as 1, since it goes on to the
        // next free name.
        EXPECT_TRUE (other.isSymbolicLink());
        EXPECT_EQ (other.getLinkedTarget().getFullPathName(), home.getChildFile ("elsewhere").getFullPathName());
        const auto copy = presetAt ("Keys/Warm2.o42preset");
        ASSERT_TRUE (copy.existsAsFile());
        EXPECT_EQ (attributeOf (copy, "name"), "Warm2");
    }
}

TEST_F (PresetImport, TextInEveryEncodingImportsUnderItsOwnNameOrNotAtAll)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;

    // "Sun" and a character beyond U+FFFF, which UTF-16 writes as a surrogate pair.
    const auto name = "Sun " + juce::String::charToString (0x1f600);
    const auto text = presetText ("name=\"" + name + "\" pack=\"Sky\"", "<PARAM id=\"D1_LEVEL\" value=\"0.25\"/>");
    const std::string utf8 = text.toStdString();
    const std::string bom8 = "\xef\xbb\xbf";

    // The text as UTF-16 units, with the pair replaced where a case asks for it.
    const auto units = [&] (std::u16string pairReplacement) {
        std::u16string result (reinterpret_cast<const char16_t*> (text.toUTF16().getAddress()));
        return result.replace (result.find (u'\xd83d'), 2, pairReplacement);
    };
    // Writes the byte order mark first and in the same byte order as the text, so that the reader
    // can tell the two apart: fe ff for big-endian, ff fe for little-endian. The letter S (0x0053)
    // becomes 00 53 or 53 00.
    const auto utf16 = [] (const std::u16string& unitsToWrite, bool bigEndian) {
        std::string bytes;
        for (const auto unit : u"\xfeff" + unitsToWrite)
        {
            const char high = (char) (unit >> 8), low = (char) (unit & 0xff);
            bytes += bigEndian ? std::string { high, low } : std::string { low, high };
        }
        return bytes;
    };
    const std::u16string pair = u"\xd83d\xde00";

    struct Case
    {
        const char* encoding;
        std::string bytes;
        bool valid;
    };
    // The rejected cases are texts that no correct encoder produces. UTF-8 doesn't allow surrogate
    // halves to be encoded separately, UTF-16 needs a high half directly followed by a low one,
    // and the extra byte in the odd-length case leaves half a unit at the end.
    const Case cases[] = {
        { "UTF-8", utf8, true },
        { "UTF-8 after a byte order mark", bom8 + utf8, true },
        { "UTF-16, little-endian", utf16 (units (pair), false), true },
        { "UTF-16, big-endian", utf16 (units (pair), true), true },
        { "UTF-8 with the pair's halves encoded one by one",
          juce::String (utf8).replace (juce::String::charToString (0x1f600), "\xed\xa0\xbd\xed\xb8\x80").toStdString(), false },
        { "UTF-16 with a lone high half", utf16 (units (u"\xd83d"), false), false },
        { "UTF-16 with a lone low half", utf16 (units (u"\xde00"), true), false },
        { "UTF-16 with the halves reversed", utf16 (units (u"\xde00\xd83d"), false), false },
        { "UTF-16 of an odd length", utf16 (units (pair), false) + "\n", false },
        { "a byte order mark alone", utf16 ({}, false), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.encoding);
        presetFolder.deleteRecursively();
        // Gives each case the same starting point: factory index 0 is reported as preset id 1,
        // which the rejected cases check again after the failed load.
        processor.loadFactoryPreset (0);

        const auto source = home.getChildFile ("in/sun.o42preset");
        ASSERT_TRUE (source.getParentDirectory().createDirectory());
        ASSERT_TRUE (source.replaceWithData (c.bytes.data(), c.bytes.size()));

        // The import door.
        EXPECT_EQ (processor.importPresets (source), c.valid ? 1 : 0);

        // The load door: the same file lying in the library.
        const auto listed = presetAt ("Listed/sun.o42preset");
        ASSERT_TRUE (listed.getParentDirectory().createDirectory());
        ASSERT_TRUE (source.copyFileTo (listed));
        processor.refreshUserPresets();

        if (! c.valid)
        {
            // Listing goes by folder and file name, so a file with unreadable text still appears
            // as "Listed/sun". Only loading it fails, and the factory preset stays selected.
            EXPECT_EQ (namesOf (manager).joinIntoString (", "), "Listed/sun");
            EXPECT_FALSE (processor.loadUserPreset (0));
            EXPECT_EQ (processor.presetId.load(), 1);
            continue;
        }

        // Listed, filed and written under its own name, and read back by the plug-in itself.
        ASSERT_EQ (namesOf (manager).joinIntoString (", "), "Listed/sun, Sky/" + name);
        // "Listed" sorts before "Sky", so the imported preset is the second entry and the copied
        // file the first.
        const auto imported = manager.presets[1].file;
        EXPECT_EQ (imported, presetAt ("Sky/" + name + ".o42preset"));
        // Compares the bytes of the file name: U+1F600 has to be four bytes of UTF-8 there, not
        // two encoded halves.
        EXPECT_EQ (imported.getFileName().toStdString(), "Sun \xf0\x9f\x98\x80.o42preset");
        const auto written = parseXmlFile (imported);
        ASSERT_NE (written, nullptr);
        EXPECT_EQ (written->getStringAttribute ("name"), name);

        for (int index : { 0, 1 })
        {
            // Returning to the factory preset before each load keeps the second load from passing
            // on values left by the first.
            processor.loadFactoryPreset (0);
            ASSERT_TRUE (processor.loadUserPreset (index)) << index;
            EXPECT_EQ (plainValue (processor, "D1_LEVEL"), 0.25f) << index;
        }
        EXPECT_EQ (ProcessorProbe (processor).presetName(), name);
    }
}

TEST_F (PresetImport, SinglePresetFilesTagsAndDefaults)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;

    // Without a name the file name is used, and without a pack the preset goes to "Imported". A
    // pack that is present but empty means something else: the preset folder itself, listed as "My
    // Presets".
    EXPECT_EQ (manager.importFile (writeFile (home.getChildFile ("in/Bright Pad.o42preset"), presetText ("version=\"2\""))), 1);
    EXPECT_EQ (manager.importFile (writeFile (home.getChildFile ("in/a.o42preset"), presetText ("name=\"Flat\" pack=\"\""))), 1);
    // The root tag decides whether a file is a preset or a pack, in any mix of upper and lower
    // case, and an .xml extension is accepted too.
    EXPECT_EQ (manager.importFile (writeFile (home.getChildFile ("in/b.xml"),
                                              packText ("name=\"lower\"", { "name=\"Low\"" }, "orvane42_pack", "Orvane42_Preset"))),
               1);
    EXPECT_EQ (manager.importFile (writeFile (home.getChildFile ("in/c.xml"), "<orvane42_preset name=\"Small\"/>")), 1);

    // The order ignores case: "lower" stands between "Imported" and "My Presets", where a plain
    // comparison of character codes would put it last.
    EXPECT_EQ (namesOf (manager), juce::StringArray ({ "Imported/Bright Pad", "Imported/Small", "lower/Low", "My Presets/Flat" }));
    EXPECT_TRUE (presetAt ("Flat.o42preset").existsAsFile());

    // Imported presets keep what they carry, with "pack" and then "name" added where missing.
    EXPECT_EQ (presetAt ("Imported/Bright Pad.o42preset").loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
               "<ORVANE42_PRESET version=\"2\" pack=\"Imported\" name=\"Bright Pad\">\r\n"
               "  <PARAMS/>\r\n"
               "</ORVANE42_PRESET>\r\n");
}

TEST_F (PresetImport, FilesWithoutPresetsImportNothing)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    // Written behind the manager's back, so it serves as a marker: it shows up in the list only
    // once something has rescanned the folder.
    writeFile (presetAt ("Keys/Existing.o42preset"), presetText ("name=\"Existing\""));

    // Not XML, or missing: 0, and the list is not even rescanned.
    EXPECT_EQ (manager.importFile (writeFile (home.getChildFile ("in/junk.o42pack"), "this is < not xml")), 0);
    EXPECT_EQ (manager.importFile (home.getChildFile ("in/missing.o42pack")), 0);
    EXPECT_TRUE (manager.presets.empty());

    // A foreign root: 0, after a rescan.
    EXPECT_EQ (manager.importFile (writeFile (home.getChildFile ("in/other.xml"), "<SOMETHING name=\"x\"><ORVANE42_PRESET/></SOMETHING>")), 0);
    EXPECT_EQ (namesOf (manager), juce::StringArray ({ "Keys/Existing" }));

    // A pack without presets.
    EXPECT_EQ (manager.importFile (writeFile (home.getChildFile ("in/empty.o42pack"), packText ("name=\"Empty\"", {}))), 0);
    // The folder of a pack isn't made until there is a preset to put in it.
    EXPECT_FALSE (presetAt ("Empty").exists());
}

TEST_F (PresetImport, NamesThatCleanToNothingAreNotWritten)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;

    // Each would be the hidden file ".o42preset", overwriting or numbering the others.
    for (const auto* blank : { "???", "**", "::", "", " ? " })
    {
        const auto file = writeFile (home.getChildFile ("in/one.o42preset"),
                                     presetText ("name=\"" + juce::String (blank) + "\" pack=\"Keys\""));
        EXPECT_EQ (manager.importFile (file), 0) << blank;
    }

    // In a pack they are skipped, and an unnamed preset after them is still "Preset 1". A
    // pack name that cleans to nothing is the preset folder itself, as an empty one is.
    const auto pack = writeFile (home.getChildFile ("in/many.o42pack"),
                                 packText ("name=\"???\"", { "name=\"**\"", "name=\"::\"", "", "name=\"Fine\"" }));
    EXPECT_EQ (manager.importFile (pack), 2);

    // With the pack name cleaned away, both presets lie directly in the preset folder. The two
    // skipped ones left neither a file nor a gap in the numbering.
    EXPECT_EQ (filesBelow (presetFolder), juce::StringArray ({ "Fine.o42preset", "Preset 1.o42preset" }));
    EXPECT_EQ (namesOf (manager), juce::StringArray ({ "My Presets/Fine", "My Presets/Preset 1" }));
}

//==============================================================================
using PresetExport = PresetFolderTest;

TEST_F (PresetExport, TargetsGetThePackExtension)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    manager.savePreset ("Rhodes", "Keys");
    // A second pack that differs from the first in case only, to show that an export takes just
    // the one asked for.
    manager.savePreset ("Other", "keys");

    struct Case
    {
        juce::String target, written;
    };
    // A different extension is replaced, a missing one is added, and the right one in capitals is
    // kept as it is. The tilde case matters because JUCE on Unix-like systems takes a path that
    // starts with "~" as absolute: working out the new name through a child or sibling path of
    // "~tilde.o42pack" would leave the "out" folder.
    const std::vector<Case> cases {
        { "out/Keys.xml", "out/Keys.o42pack" },
        { "out/Plain", "out/Plain.o42pack" },
        { "out/Upper.O42PACK", "out/Upper.O42PACK" },
        { "out/~tilde", "out/~tilde.o42pack" },
    };

    ASSERT_TRUE (home.getChildFile ("out").createDirectory());
    for (const auto& c : cases)
    {
        ASSERT_TRUE (manager.exportPack ("Keys", home.getChildFile (c.target))) << c.target;
        // Built from the full path as a string, so that the expected place doesn't depend on how
        // JUCE resolves relative names.
        const auto written = juce::File (home.getFullPathName() + "/" + c.written);
        auto xml = juce::XmlDocument::parse (written);
        ASSERT_NE (xml, nullptr) << c.written;
        ASSERT_EQ (xml->getNumChildElements(), 1); // pack names compare exactly
        EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("name"), "Rhodes");
    }
    // One file for each case, so no export also wrote to the target under its unchanged name.
    EXPECT_EQ (filesBelow (home.getChildFile ("out")).size(), 4);

    // Exported packs import again.
    ASSERT_EQ (manager.presets[1].file, presetAt ("Keys/Rhodes.o42preset"));
    manager.deletePreset (1);
    EXPECT_EQ (manager.importFile (home.getChildFile ("out/Plain.o42pack")), 1);
    EXPECT_EQ (namesOf (manager), juce::StringArray ({ "keys/Other", "Keys/Rhodes" }));
}

TEST_F (PresetExport, PacksWithoutReadablePresetsWriteNothing)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    const auto gone = manager.savePreset ("Gone", "Keys");
    writeFile (presetAt ("Keys/Broken.o42preset"), "not xml at all");
    writeFile (presetAt ("Keys/Fine.o42preset"), "<Whatever name=\"Old\" pack=\"Old\"/>");
    manager.rescan();
    // Deleted after the rescan, so the list still holds a preset whose file is gone. The export
    // has to leave it out in the same way as the broken one.
    ASSERT_TRUE (gone.deleteFile());

    // The unreadable one is left out; a readable one is exported whatever its tag.
    const auto target = home.getChildFile ("Keys.o42pack");
    ASSERT_TRUE (manager.exportPack ("Keys", target));
    auto xml = juce::XmlDocument::parse (target);
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 1);
    // Both "Old" attributes are replaced: the exported name and pack come from the file name and
    // the folder, not from what the file says about itself.
    EXPECT_EQ (xml->getChildElement (0)->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()),
               "<Whatever name=\"Fine\" pack=\"Keys\"/>");

    // Stands for an earlier export. When no preset can be read, the export must fail before it
    // touches the target, so the old content has to survive.
    ASSERT_TRUE (target.replaceWithText ("previous"));
    ASSERT_TRUE (presetAt ("Keys/Fine.o42preset").deleteFile());
    EXPECT_FALSE (manager.exportPack ("Keys", target));
    EXPECT_EQ (target.loadFileAsString(), "previous");
    EXPECT_FALSE (manager.exportPack ("Nothing", home.getChildFile ("Nothing.o42pack")));
    EXPECT_FALSE (home.getChildFile ("Nothing.o42pack").exists());
}

//==============================================================================
using HostilePresetFiles = PresetFolderTest;

TEST_F (HostilePresetFiles, NamesNeverWriteOutsideThePresetFolder)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;
    // Taken before the first import, so that files which the fixture already has outside the
    // library aren't mistaken for escaped ones.
    const auto outside = filesBelow (home);

    // Mixes relative and absolute paths, home folder forms, backslashes, control characters and an
    // empty name. Two entries test length: one has 10000 characters, the other only 200, but these
    // take three bytes each in UTF-8, 600 in all, more than the 255 bytes that common file systems
    // allow for a name.
    const juce::StringArray hostile { "../../../escaped", "/tmp/escaped", "..", ".", "~", "~/escaped", "~root",
                                      "a/../../b", "\\..\\..\\x", juce::String ("ctl\x01\x1f\x7f") + "\n\tname",
                                      juce::String::repeatedString ("long", 2500),
                                      juce::String::repeatedString (juce::String::fromUTF8 ("\xe2\x82\xac"), 200), "" };
    juce::StringArray attributes;
    // Pairs each string with each other one, as pack and as name, because the two together make up
    // the path: 13 times 13 gives 169 attribute texts.
    for (const auto& pack : hostile)
        for (const auto& name : hostile)
        {
            juce::XmlElement e ("X");
            e.setAttribute ("name", name);
            e.setAttribute ("pack", pack);
            // XmlElement does the escaping, then the surrounding tag is cut off: <X name=".."
            // pack="."/> leaves name=".." pack="." for presetText and packText to insert.
            attributes.add (e.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()).fromFirstOccurrenceOf ("<X ", false, false).dropLastCharacters (2));
        }

    for (const auto& a : attributes)
        manager.importFile (writeFile (home.getChildFile ("in/one.o42preset"), presetText (a)));
    manager.importFile (writeFile (home.getChildFile ("in/many.o42pack"), packText ("name=\"../../x\"", attributes)));
    manager.importFile (writeFile (home.getChildFile ("in/tilde.o42pack"), packText ("name=\"~\"", attributes)));
    // The sources lie under home but outside the library, so they have to go before the check that
    // follows.
    home.getChildFile ("in").deleteRecursively();

    // Without this, the loops would also pass if nothing at all had been imported.
    EXPECT_FALSE (manager.presets.empty());
    for (const auto& path : filesBelow (home))
        EXPECT_TRUE (outside.contains (path) || home.getChildFile (path).isAChildOf (presetFolder)) << path;
    for (const auto& preset : manager.presets)
        EXPECT_TRUE (preset.file.isAChildOf (presetFolder));
}

TEST_F (HostilePresetFiles, BrokenDocumentsReportNothingAndNeverCrash)
{
    QuenlorAudioProcessor processor;
    auto& manager = processor.presetManager;

    // None of these 200000 elements is closed. A parser that calls itself for each level would run
    // out of stack here, so the nesting has to be rejected without following it down.
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<ORVANE42_PRESET>";

    // Quoted "/>" and ">" must not hide the nesting.
    std::string quotedDeep ("<ORVANE42_PACK name=\"Deep\">");
    for (int i = 0; i < 200000; ++i)
        quotedDeep += "<a b=\"/>\" c='>'>";

    const auto blockOf = [] (const char* text) { return juce::MemoryBlock (text, std::strlen (text)); };

    juce::MemoryBlock notUtf8;
    const char bytes[] = "<ORVANE42_PRESET name=\"\xff\xfe\xc0\x80\xe9\" pack=\"Bad\"><PARAMS/></ORVANE42_PRESET>";
    // One less than the array size leaves out the terminating zero, which would otherwise become
    // part of the document.
    notUtf8.append (bytes, sizeof (bytes) - 1);

    // Apart from the two deep ones, these are documents that end too early or break a rule of XML:
    // bytes that aren't UTF-8, a value cut off inside a three-byte character, a byte order mark
    // with nothing behind it, no bytes at all, an attribute given twice, and two attributes
    // without white space between them. Each must be refused as a whole, even where the rest of it
    // would make a usable preset.
    const std::vector<juce::MemoryBlock> documents {
        juce::MemoryBlock (deep.data(), deep.size()),
        juce::MemoryBlock (quotedDeep.data(), quotedDeep.size()),
        notUtf8,
        juce::MemoryBlock ("<ORVANE42_PRESET name=\"\xe2\x82", 24),
        juce::MemoryBlock ("\xef\xbb\xbf", 3),
        juce::MemoryBlock(),
        blockOf ("<ORVANE42_PRESET name=\"Twice\" pack=\"Bad\"><PARAMS><PARAM id=\"D1_CUT\" value=\"7000.0\" value=\"-5\"/></PARAMS></ORVANE42_PRESET>"),
        blockOf ("<ORVANE42_PACK name=\"Bad\"><ORVANE42_PRESET name=\"Run\"pack=\"Bad\"><PARAMS/></ORVANE42_PRESET></ORVANE42_PACK>"),
        blockOf ("<ORVANE42_PRESET name=\"End\" pack=\"Bad\"><PARAMS><PARAM id=\"D1_CUT\" value=\"7000.0\" value=\"-5\"></PARAM></PARAMS></ORVANE42_PRESET>"),
        blockOf ("<ORVANE42_PRESET name=\"One\" pack=\"Bad\" name=\"Two\"><PARAMS/></ORVANE42_PRESET>"),
    };

    const auto writeBytes = [] (const juce::File& file, const juce::MemoryBlock& data) {
        file.getParentDirectory().createDirectory();
        // A JUCE FileOutputStream adds to the end of an existing file, so the old one has to go
        // first. For an empty block, opening the stream already makes the zero-length file, and
        // nothing is written.
        file.deleteFile();
        juce::FileOutputStream out (file);
        return out.openedOk() && (data.isEmpty() || out.write (data.getData(), data.getSize()));
    };

    for (size_t i = 0; i < documents.size(); ++i)
    {
        const auto name = "bad" + juce::String ((int) i);
        const auto file = home.getChildFile ("in/" + name + ".o42pack");
        ASSERT_TRUE (writeBytes (file, documents[i]));
        EXPECT_EQ (manager.importFile (file), 0) << i;

        // Listed in the library, such a file stays listed and loads nothing.
        ASSERT_TRUE (writeBytes (presetAt ("Broken/" + name + ".o42preset"), documents[i]));
    }

    processor.refreshUserPresets();
    processor.loadFactoryPreset (3);
    // The snapshot is taken after the factory preset is loaded. The failed loads below must leave
    // both this state and the preset id as they were; factory index 3 is id 4.
    const auto before = processor.apvts.copyState().toXmlString();
    // All ten broken files are listed, and nothing else is, so the imports above really added
    // nothing to the library.
    ASSERT_EQ (manager.presets.size(), documents.size());
    for (int i = 0; i < (int) documents.size(); ++i)
        EXPECT_FALSE (processor.loadUserPreset (i)) << i;
    EXPECT_EQ (processor.presetId.load(), 4);
    EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);
    // With no readable preset in the pack, the export reports failure.
    EXPECT_FALSE (manager.exportPack ("Broken", home.getChildFile ("Broken.o42pack")));
}

TEST_F (HostilePresetFiles, HugeDocumentsImport)
{
    QuenlorAudioProcessor processor;
    juce::MemoryOutputStream params;
    // Large in width, not in depth: 100000 sibling elements of 35 characters, about 3.5 million in
    // all, which must not be refused like the deep nesting above. They all name the same
    // parameter, and only the first says 0.25, so the final check also shows that the first of
    // several entries counts.
    for (int i = 0; i < 100000; ++i)
        params << "<PARAM id=\"D1_LEVEL\" value=\"" << (i == 0 ? "0.25" : "0.75") << "\"/>";

    const auto file = writeFile (home.getChildFile ("in/huge.o42preset"), presetText ("name=\"Huge\" pack=\"Big\"", params.toString()));
    EXPECT_EQ (processor.importPresets (file), 1);
    ASSERT_EQ (namesOf (processor.presetManager), juce::StringArray ({ "Big/Huge" }));
    ASSERT_TRUE (processor.loadUserPreset (0));
    EXPECT_EQ (plainValue (processor, "D1_LEVEL"), 0.25f);
}
