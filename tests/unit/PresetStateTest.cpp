/*
 * Checks that a state blob brings back the same sound and the same current preset in another
 * processor, and that loading, saving, deleting and refreshing user presets keep the current id in
 * step with the list. One helper takes real blobs from a processor; two others build the text and
 * its framing by hand, so a test can alter one detail at a time. An id of 0 means no current
 * preset, a factory id is the program index plus one, and a user id is 10000 plus the position in
 * the sorted list. Positions shift as files come and go, so the stored file path decides which
 * user preset a state means. Processors within a test share the fixture's preset folder, which is
 * how one finds what another has saved.
 */
#include "PresetTestSupport.h"

// The plug-in state blob, the current preset id, and the processor's user preset operations.

namespace
{
juce::MemoryBlock stateOf (QuenlorAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Frames text as a state blob: four magic bytes, a little-endian 32-bit length, the UTF-8 text and
// a closing zero byte, so n bytes of text give n + 9 in all. The length counts the text alone. Any
// negative lengthField means "use the real length", while 0 is written as given.
juce::MemoryBlock blobOf (const juce::String& xml, int lengthField = -1, const char* magic = "VC2!")
{
    juce::MemoryOutputStream out;
    out.write (magic, 4);
    out.writeInt (lengthField >= 0 ? lengthField : (int) xml.getNumBytesAsUTF8());
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** The blob text of a state whose parameters are those of a processor, with the given
    current-preset attributes. */
juce::String stateText (QuenlorAudioProcessor& source, const juce::String& presetAttributes, const juce::String& tag = "PARAMS")
{
    auto xml = source.apvts.copyState().createXml();
    xml->setTagName (tag);
    // The XML header is left out so that the root is the first tag in the text; the replacement
    // then puts the attributes on the root and nowhere else.
    return xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
        .replaceFirstOccurrenceOf ("<" + tag, "<" + tag + " " + presetAttributes);
}
} // namespace

using PluginState = PresetFolderTest;

TEST_F (PluginState, BlobLayoutAndRestoreIntoAFreshInstance)
{
    QuenlorAudioProcessor original;
    original.loadFactoryPreset (4);
    setPlainValue (original, "D2_CUT", 1234.5f);
    setPlainValue (original, "REV_MIX", 0.8f);

    const auto block = stateOf (original);
    const auto* bytes = static_cast<const char*> (block.getData());
    // The later reads subtract the 8 header bytes and the closing zero from an unsigned size, so a
    // shorter block has to stop the test here.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (bytes + 8, (int) block.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), original.getProgramName (4));
    EXPECT_EQ (xml->getStringAttribute ("presetId"), "5");
    // A missing attribute also reads as an empty string, so its presence is checked apart from its
    // value.
    EXPECT_TRUE (xml->hasAttribute ("userFile"));
    EXPECT_EQ (xml->getStringAttribute ("userFile"), "");
    EXPECT_EQ (xml->getNumChildElements(), 97);

    QuenlorAudioProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    for (auto* parameter : original.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        EXPECT_EQ (plainValue (restored, ranged->getParameterID()), plainValue (original, ranged->getParameterID()))
            << ranged->getParameterID();
    }
    // Factory ids count from 1 and programs from 0: program 4 was loaded, so the id is 5.
    EXPECT_EQ (restored.presetId.load(), 5);
    EXPECT_EQ (restored.getCurrentProgram(), 4);
    EXPECT_EQ (ProcessorProbe (restored).presetName(), original.getProgramName (4));

    // Saved again, the restored state keeps its attributes in place with new values.
    restored.loadFactoryPreset (2);
    // Loading program 2 must turn the stored id from 5 into 3. The attribute at position 0 is
    // still presetName, which shows that the values were replaced where they stood.
    const auto again = stateOf (restored);
    auto xmlAgain = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (again.getData()) + 8, (int) again.getSize() - 9));
    ASSERT_NE (xmlAgain, nullptr);
    EXPECT_EQ (xmlAgain->getStringAttribute ("presetId"), "3");
    EXPECT_EQ (xmlAgain->getAttributeName (0), "presetName");
}

// Each blob here must be refused as a whole. The processor starts on factory program 3, while the
// blobs carry a D1_LEVEL of 0.125 and mostly a preset id of 7, so a blob applied even in part
// would show up in the comparison.
TEST_F (PluginState, RejectedBlobsLeaveThePluginAsItWas)
{
    QuenlorAudioProcessor source;
    setPlainValue (source, "D1_LEVEL", 0.125f);
    const auto good = stateText (source, "presetName=\"X\" presetId=\"7\" userFile=\"\"");

    juce::MemoryBlock negativeLength = blobOf (good);
    // Byte 7 is the highest byte of the little-endian length, so 0x80 sets its sign bit. It is
    // patched in afterwards because blobOf takes a negative argument as a request for the real
    // length.
    negativeLength[7] = (char) 0x80;

    // Opens 300000 elements and closes none. A parser that calls itself once per level could run
    // out of stack on this, so the refusal has to come before such a descent.
    std::string deep;
    for (int i = 0; i < 300000; ++i)
        deep += "<PARAMS>";

    // Text a value tree would keep, while the parameter plays something else.
    const juce::String level ("id=\"D1_LEVEL\" value=\"0.125\"");
    // The cases below are made by replacing this exact text. If the writer changed its attribute
    // order or number format, the replacements would do nothing and those blobs would be valid, so
    // the test stops here instead.
    ASSERT_TRUE (good.contains ("<PARAM " + level + "/>"));

    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "8 bytes", juce::MemoryBlock (blobOf (good).getData(), 8) },
        { "other magic", blobOf (good, -1, "VC1!") },
        { "length 0", blobOf (good, 0) },
        { "negative length", negativeLength },
        { "root STATE", blobOf (stateText (source, "presetId=\"7\"", "STATE")) },
        { "not XML", blobOf ("PARAMS presetId=7") },
        { "too deep", blobOf (juce::String (deep)) },
        { "not UTF-8", blobOf (juce::String::fromUTF8 ("<PARAMS presetName=\"") + "\xff\xfe\"/>") },
        { "a repeated attribute", blobOf (good.replace (level, level + " value=\"-5\"")) },
        { "attributes run together", blobOf (good.replace (level, "id=\"D1_LEVEL\"value=\"0.125\"")) },
        { "a repeated id", blobOf (good.replace (level, "id=\"D1_LEVEL\" id=\"D1_CUT\" value=\"0.125\"")) },
        { "a repeated value in a tag with an end tag", blobOf (good.replace ("<PARAM " + level + "/>", "<PARAM " + level + " value=\"-5\"></PARAM>")) },
        { "a repeated preset id on the root", blobOf (good.replace ("presetId=\"7\"", "presetId=\"7\" presetId=\"9\"")) },
    };

    for (const auto& [label, blob] : cases)
    {
        QuenlorAudioProcessor processor;
        processor.loadFactoryPreset (3);
        const auto before = stateOf (processor);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        // Comparing whole blobs covers the parameters and the stored name, id and file at once.
        // The live id and program are then checked on their own: program 3 has id 4.
        EXPECT_EQ (stateOf (processor), before) << label;
        EXPECT_EQ (processor.presetId.load(), 4) << label;
        EXPECT_EQ (processor.getCurrentProgram(), 3) << label;
    }
}

TEST_F (PluginState, AcceptedBlobsAndFactoryIds)
{
    QuenlorAudioProcessor source;
    setPlainValue (source, "D1_LEVEL", 0.125f);

    // Root tag in any case; the program follows the id without loading the preset.
    {
        QuenlorAudioProcessor processor;
        // Id 2 belongs to program 1, yet the name stays "Mine" and D1_LEVEL stays 0.125: both come
        // from the state, not from the factory preset.
        const auto blob = blobOf (stateText (source, "presetName=\"Mine\" presetId=\"2\" userFile=\"\"", "params"));
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (processor.presetId.load(), 2);
        EXPECT_EQ (processor.getCurrentProgram(), 1);
        EXPECT_EQ (ProcessorProbe (processor).presetName(), "Mine");
        EXPECT_EQ (plainValue (processor, "D1_LEVEL"), 0.125f);
    }

    // A length larger than the data: what is there is parsed.
    {
        QuenlorAudioProcessor processor;
        // The header claims 1073741824 bytes, far more than the block holds, so reading must be
        // limited by the size passed to setStateInformation.
        const auto blob = blobOf (stateText (source, "presetId=\"0\""), 1 << 30);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (processor.presetId.load(), 0);
        EXPECT_EQ (plainValue (processor, "D1_LEVEL"), 0.125f);
    }

    // Missing or non-numeric ids and relative paths leave no current preset.
    for (const auto* attributes : { "presetName=\"N\"", "presetId=\"abc\" userFile=\"\"",
                                    "presetId=\"10000\" userFile=\"relative/Warm.o42preset\"" })
    {
        // A state without a usable preset is still accepted; only the link to a preset is dropped.
        // The third case has an id in the user range, but its path is not absolute and so names no
        // file.
        QuenlorAudioProcessor processor;
        const auto blob = blobOf (stateText (source, attributes));
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (processor.presetId.load(), 0) << attributes;
        EXPECT_EQ (processor.getCurrentProgram(), 0) << attributes;
        EXPECT_EQ (ProcessorProbe (processor).userFile(), juce::File()) << attributes;
    }
}

// A state may hold a factory id that has no entry in this table. The parameters must still be
// restored, but the id becomes 0 and the program keeps its earlier value, so the host is never
// given a program index out of range.
TEST_F (PluginState, FactoryIdsBeyondTheTableNameNoPreset)
{
    QuenlorAudioProcessor source;
    setPlainValue (source, "D1_LEVEL", 0.125f);
    setPlainValue (source, "REV_MIX", 0.75f);

    struct Case
    {
        int storedId;
        int presetId;
        int currentProgram; // the processor had program 3 before the restore
    };

    // The table ends at id 61, which is program 60. Id 62 is the first one past it and 9999 the
    // last one below the user range; both give id 0 and leave program 3 in place.
    for (const auto [storedId, expectedId, expectedProgram] : { Case { 1, 1, 0 }, Case { 61, 61, 60 }, Case { 62, 0, 3 },
                                                                Case { 100, 0, 3 }, Case { 5000, 0, 3 }, Case { 9999, 0, 3 } })
    {
        QuenlorAudioProcessor processor;
        processor.loadFactoryPreset (3);
        const auto blob = blobOf (stateText (source, "presetName=\"Later\" presetId=\"" + juce::String (storedId) + "\" userFile=\"\""));
        processor.setStateInformation (blob.getData(), (int) blob.getSize());

        EXPECT_EQ (processor.presetId.load(), expectedId) << storedId;
        EXPECT_EQ (processor.getCurrentProgram(), expectedProgram) << storedId;
        EXPECT_LT (processor.getCurrentProgram(), processor.getNumPrograms()) << storedId;
        EXPECT_EQ (plainValue (processor, "D1_LEVEL"), 0.125f) << storedId;
        EXPECT_EQ (plainValue (processor, "REV_MIX"), 0.75f) << storedId;
    }
}

TEST_F (PluginState, UserIdsAreResolvedAgainByFile)
{
    QuenlorAudioProcessor source;
    for (const auto* name : { "A", "B", "C", "D", "E", "F" })
        source.presetManager.savePreset (name, "Keys");
    const auto fileE = presetAt ("Keys/E.o42preset");

    QuenlorAudioProcessor processor;
    // The stored id is deliberately one too low: 10003 is the position of D, while the path names
    // E at index 4. Only a lookup by path gives 10004.
    auto blob = blobOf (stateText (source, "presetName=\"Evening\" presetId=\"10003\" userFile=\"" + fileE.getFullPathName() + "\""));
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (processor.presetId.load(), 10004);
    EXPECT_EQ (ProcessorProbe (processor).userFile(), fileE);

    // Two more presets sort before it.
    source.presetManager.savePreset ("0", "Keys");
    source.presetManager.savePreset ("1", "Keys");
    // The same blob is restored again. With "0" and "1" now ahead of A, E has moved from index 4
    // to index 6, hence 10006.
    QuenlorAudioProcessor later;
    later.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (later.presetId.load(), 10006);

    // Its file is gone: no current preset, the name stays.
    ASSERT_TRUE (fileE.deleteFile());
    QuenlorAudioProcessor gone;
    gone.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (gone.presetId.load(), 0);
    EXPECT_EQ (ProcessorProbe (gone).userFile(), juce::File());
    EXPECT_EQ (ProcessorProbe (gone).presetName(), "Evening");
    EXPECT_EQ (gone.getCurrentProgram(), 0);
}

// A host saves a project while a user preset is current and opens it in a new instance:
// the same preset is current again, by its id, its name and its file, with its sound.
TEST_F (PluginState, AUserPresetStaysCurrentThroughTheHostsStateIntoAFreshInstance)
{
    QuenlorAudioProcessor original;
    for (const auto* name : { "Air", "Bells" })
        original.presetManager.savePreset (name, "Keys");
    setPlainValue (original, "D2_CUT", 1234.5f);
    // The first letter takes two bytes in UTF-8, so the name has to survive the file name, the
    // stored path and the XML attribute alike.
    const auto name = juce::String::fromUTF8 ("\xc3\x89vening Pad");
    ASSERT_TRUE (original.saveUserPreset (name, "My Keys"));

    const auto file = presetAt ("My Keys/" + name + ".o42preset");
    ASSERT_TRUE (file.existsAsFile());
    ASSERT_EQ (ProcessorProbe (original).userFile(), file);
    // The expected id is read from the original rather than written out, since it depends on where
    // the new preset sorts among the others. The folder does not change before the second instance
    // is made, so the position must match.
    const int id = original.presetId.load();
    ASSERT_TRUE (PresetId::isUser (id));

    QuenlorAudioProcessor restored;
    const auto block = stateOf (original);
    restored.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (restored.presetId.load(), id);
    EXPECT_EQ (ProcessorProbe (restored).presetName(), name);
    EXPECT_EQ (ProcessorProbe (restored).userFile().getFullPathName(), file.getFullPathName());
    EXPECT_EQ (plainValue (restored, "D2_CUT"), plainValue (original, "D2_CUT"));
}

TEST_F (PluginState, ResolvingAfter10003MovesTo10005)
{
    // The contents are not presets at all: listing a file and finding it again by path must not
    // depend on reading it. A to E take indices 0 to 4, so an id trusted as stored would pick D.
    for (const auto* name : { "A", "B", "C", "D", "E" })
        writeFile (presetAt ("Keys/" + juce::String (name) + ".o42preset"), "x");
    writeFile (presetAt ("Keys/Target.o42preset"), "x"); // index 5

    QuenlorAudioProcessor source;
    QuenlorAudioProcessor processor;
    const auto blob = blobOf (stateText (source, "presetId=\"10003\" userFile=\"" + presetAt ("Keys/Target.o42preset").getFullPathName() + "\""));
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (processor.presetId.load(), 10005);
}

//==============================================================================
using UserPresetOperations = PresetFolderTest;

TEST_F (UserPresetOperations, LoadingAUserPreset)
{
    QuenlorAudioProcessor processor;
    writeFile (presetAt ("Keys/Bare.o42preset"), "<ORVANE42_PRESET/>");
    // The name inside the document differs from the file name on purpose; the list and the current
    // preset name must both show "Level".
    writeFile (presetAt ("Keys/Level.o42preset"), presetText ("name=\"Other\"", "<PARAM id=\"D1_LEVEL\" value=\"0.375\"/>"));
    // The parameters sit below an unrelated root and in a lower-case tag, and must still be found.
    writeFile (presetAt ("Keys/Lower.o42preset"), "<x><params><PARAM id=\"D1_LEVEL\" value=\"0.625\"/></params></x>");
    processor.refreshUserPresets();
    ASSERT_EQ (namesOf (processor.presetManager), juce::StringArray ({ "Keys/Bare", "Keys/Level", "Keys/Lower" }));

    processor.loadFactoryPreset (6);
    setPlainValue (processor, "D1_LEVEL", 0.1f);
    // With three presets listed, -1 and 3 lie just outside the valid indices 0 to 2. A refused
    // load leaves factory id 7 current.
    EXPECT_FALSE (processor.loadUserPreset (-1));
    EXPECT_FALSE (processor.loadUserPreset (3));
    EXPECT_EQ (processor.presetId.load(), 7);

    // Only a root element: current, nothing changed.
    ASSERT_TRUE (processor.loadUserPreset (0));
    EXPECT_EQ (processor.presetId.load(), 10000);
    EXPECT_EQ (ProcessorProbe (processor).presetName(), "Bare");
    EXPECT_EQ (ProcessorProbe (processor).userFile(), presetAt ("Keys/Bare.o42preset"));
    // Loading a user preset changes the id but not the program, which stays on the last factory
    // preset.
    EXPECT_EQ (ProcessorProbe (processor).currentProgram(), 6);
    // 0.1 has no exact binary form, so this check allows for rounding; 0.375 and 0.625 are exact
    // and are compared exactly.
    EXPECT_FLOAT_EQ (plainValue (processor, "D1_LEVEL"), 0.1f);

    ASSERT_TRUE (processor.loadUserPreset (1));
    EXPECT_EQ (plainValue (processor, "D1_LEVEL"), 0.375f);
    EXPECT_EQ (ProcessorProbe (processor).presetName(), "Level");

    ASSERT_TRUE (processor.loadUserPreset (2));
    EXPECT_EQ (plainValue (processor, "D1_LEVEL"), 0.625f);

    // A factory preset afterwards forgets the file.
    processor.loadFactoryPreset (1);
    EXPECT_EQ (ProcessorProbe (processor).userFile(), juce::File());
    EXPECT_EQ (processor.presetId.load(), 2);
}

// User ids are list positions and must follow every change to the list. A factory id is not one,
// so refreshing, importing and deleting must all leave 6 alone.
TEST_F (UserPresetOperations, FactoryPresetStaysCurrentThroughListChanges)
{
    QuenlorAudioProcessor processor;
    processor.presetManager.savePreset ("A", "Keys");
    processor.loadFactoryPreset (5);

    processor.refreshUserPresets();
    EXPECT_EQ (processor.presetId.load(), 6);
    EXPECT_EQ (processor.importPresets (writeFile (home.getChildFile ("in/x.o42preset"), presetText ("name=\"X\""))), 1);
    EXPECT_EQ (processor.presetId.load(), 6);
    EXPECT_TRUE (processor.deleteUserPreset (0));
    EXPECT_EQ (processor.presetId.load(), 6);
}

TEST_F (UserPresetOperations, DeletingSavingAndRefreshingKeepTheIdRight)
{
    QuenlorAudioProcessor processor;
    for (const auto* name : { "B", "C", "D" })
        processor.presetManager.savePreset (name, "Keys");

    // D is at index 2, so its id is 10002. Deleting B at index 0 moves D to index 1, and the id
    // must become 10001 while the file stays the same.
    ASSERT_TRUE (processor.loadUserPreset (2)); // D
    EXPECT_TRUE (processor.deleteUserPreset (0));
    EXPECT_EQ (processor.presetId.load(), 10001);
    EXPECT_EQ (ProcessorProbe (processor).userFile(), presetAt ("Keys/D.o42preset"));

    // Saving a preset that sorts first makes it current at 10000.
    ASSERT_TRUE (processor.saveUserPreset ("A", "Keys"));
    EXPECT_EQ (processor.presetId.load(), 10000);
    EXPECT_EQ (ProcessorProbe (processor).presetName(), "A");
    EXPECT_EQ (namesOf (processor.presetManager), juce::StringArray ({ "Keys/A", "Keys/C", "Keys/D" }));
    // A name of spaces only cleans to nothing, so nothing is saved and A stays current.
    EXPECT_FALSE (processor.saveUserPreset ("  ", "Keys"));
    EXPECT_EQ (processor.presetId.load(), 10000);

    // The file vanishes outside the plug-in: a refresh leaves no current preset.
    ASSERT_TRUE (presetAt ("Keys/A.o42preset").deleteFile());
    processor.refreshUserPresets();
    EXPECT_EQ (processor.presetId.load(), 0);
    // Only the link to the file is lost; the name remains, as the sound that was loaded under it
    // does not change.
    EXPECT_EQ (ProcessorProbe (processor).presetName(), "A");

    // Deleting the current preset clears it.
    ASSERT_TRUE (processor.loadUserPreset (1));
    EXPECT_TRUE (processor.deleteUserPreset (1));
    EXPECT_EQ (processor.presetId.load(), 0);
    EXPECT_EQ (ProcessorProbe (processor).userFile(), juce::File());
}
