/*
 * Pins the exact text that saved presets and exported packs have on disk, including line ends,
 * indentation, number text, escaping and attribute wrapping. Most tests go through a processor's
 * preset manager into the fixture's preset folder, then read the bytes back and compare them with
 * literal lines. Two feed a bare XmlElement instead, to cover far more numbers and characters than
 * one saved preset holds. The golden tables drive both directions: values are set from the first,
 * the saved lines are compared with the second, and loading the file must restore the first.
 */
#include "PresetTestSupport.h"

// The text of preset and pack files: others read and write these files, so the bytes matter.

namespace
{
// Values in the order in which their lines stand in the saved file, so entry i here belongs to
// entry i of goldenParamLines, and a change to one table needs the same change in the other.
// Between them they take the number writer through whole numbers, negatives, fractions that binary
// floats hold exactly (0.125), fractions that they don't (0.8) and magnitudes small enough for
// exponent text (1e-06).
const std::vector<std::pair<const char*, float>> goldenValues {
    { "D1_ON", 1.0f },
    { "D1_SRC", 3.0f },
    { "D1_SEMI", 7.0f },
    { "D1_FINE", 50.0f },
    { "D1_LEVEL", 0.8f },
    { "D1_PAN", -0.25f },
    { "D1_PW", 0.05f },
    { "D1_FORM", -6.0f },
    { "D1_FTYPE", 2.0f },
    { "D1_CUT", 20.0f },
    { "D1_RES", 0.15f },
    { "D1_FENV", 0.5f },
    { "D1_FKEY", 1e-06f },
    { "D1_VEL", 0.5f },
    { "D1_FA", 0.001f },
    { "D1_FD", 0.001f },
    { "D1_FS", 0.0f },
    { "D1_FR", 0.001f },
    { "D1_AA", 0.001f },
    { "D1_AD", 0.001f },
    { "D1_AS", 0.85f },
    { "D1_AR", 0.001f },
    { "D2_ON", 1.0f },
    { "D2_SRC", 3.0f },
    { "D2_SEMI", 7.0f },
    { "D2_FINE", 50.0f },
    { "D2_LEVEL", 0.6f },
    { "D2_PAN", -0.25f },
    { "D2_PW", 0.05f },
    { "D2_FORM", -6.0f },
    { "D2_FTYPE", 2.0f },
    { "D2_CUT", 20.0f },
    { "D2_RES", 0.15f },
    { "D2_FENV", 0.5f },
    { "D2_FKEY", 1e-06f },
    { "D2_VEL", 0.5f },
    { "D2_FA", 0.001f },
    { "D2_FD", 0.001f },
    { "D2_FS", 0.0f },
    { "D2_FR", 0.001f },
    { "D2_AA", 0.001f },
    { "D2_AD", 0.001f },
    { "D2_AS", 0.85f },
    { "D2_AR", 0.001f },
    { "D3_ON", 1.0f },
    { "D3_SRC", 3.0f },
    { "D3_SEMI", 7.0f },
    { "D3_FINE", 50.0f },
    { "D3_LEVEL", 1.0f },
    { "D3_PAN", -0.25f },
    { "D3_PW", 0.05f },
    { "D3_FORM", -6.0f },
    { "D3_FTYPE", 2.0f },
    { "D3_CUT", 20.0f },
    { "D3_RES", 0.15f },
    { "D3_FENV", 0.5f },
    { "D3_FKEY", 1e-06f },
    { "D3_VEL", 0.5f },
    { "D3_FA", 0.001f },
    { "D3_FD", 0.001f },
    { "D3_FS", 0.0f },
    { "D3_FR", 0.001f },
    { "D3_AA", 0.001f },
    { "D3_AD", 0.001f },
    { "D3_AS", 0.85f },
    { "D3_AR", 0.001f },
    { "LFO_SHAPE", 4.0f },
    { "LFO_RATE", 0.05f },
    { "LFO_PITCH", 0.5f },
    { "LFO_FILT", 1.5f },
    { "LFO_AMP", 0.3f },
    { "LFO_MW", 1.0f },
    { "GLIDE", 0.0f },
    { "BEND", 5.0f },
    { "T_WOW", 0.3f },
    { "T_FLUT", 0.125f },
    { "T_HISS", 0.2f },
    { "T_AGE", 0.25f },
    { "T_START", 0.001f },
    { "T_LEN", 5.0f },
    { "T_SPEED", -100.0f },
    { "CH_MODE", 3.0f },
    { "DLY_MIX", 0.35f },
    { "DLY_SYNC", 1.0f },
    { "DLY_DIV", 7.0f },
    { "DLY_MS", 20.0f },
    { "DLY_FB", 0.0f },
    { "DLY_TONE", 0.45f },
    { "DLY_WOB", 1e-05f },
    { "DLY_PING", 1.0f },
    { "REV_MIX", 0.2f },
    { "REV_SIZE", 0.6f },
    { "REV_DAMP", 0.5f },
    { "REV_PRE", 75.0f },
    { "REV_TONE", 0.6f },
    { "REV_WIDTH", 1.0f },
    { "VOLUME", -9.0f },
};

// The digits are those of the 32-bit value widened to double, not of the decimal typed in
// goldenValues: 0.8f becomes 0.800000011920929, and 1e-06f becomes 9.999999974752427e-7. Whole
// numbers keep a ".0", and 0.001f is still written without an exponent. The four leading spaces
// are part of the expected text, as PARAM sits two levels below the root.
const juce::StringArray goldenParamLines {
    "    <PARAM id=\"D1_ON\" value=\"1.0\"/>",
    "    <PARAM id=\"D1_SRC\" value=\"3.0\"/>",
    "    <PARAM id=\"D1_SEMI\" value=\"7.0\"/>",
    "    <PARAM id=\"D1_FINE\" value=\"50.0\"/>",
    "    <PARAM id=\"D1_LEVEL\" value=\"0.800000011920929\"/>",
    "    <PARAM id=\"D1_PAN\" value=\"-0.25\"/>",
    "    <PARAM id=\"D1_PW\" value=\"0.05000000074505806\"/>",
    "    <PARAM id=\"D1_FORM\" value=\"-6.0\"/>",
    "    <PARAM id=\"D1_FTYPE\" value=\"2.0\"/>",
    "    <PARAM id=\"D1_CUT\" value=\"20.0\"/>",
    "    <PARAM id=\"D1_RES\" value=\"0.1500000059604645\"/>",
    "    <PARAM id=\"D1_FENV\" value=\"0.5\"/>",
    "    <PARAM id=\"D1_FKEY\" value=\"9.999999974752427e-7\"/>",
    "    <PARAM id=\"D1_VEL\" value=\"0.5\"/>",
    "    <PARAM id=\"D1_FA\" value=\"0.001000000047497451\"/>",
    "    <PARAM id=\"D1_FD\" value=\"0.001000000047497451\"/>",
    "    <PARAM id=\"D1_FS\" value=\"0.0\"/>",
    "    <PARAM id=\"D1_FR\" value=\"0.001000000047497451\"/>",
    "    <PARAM id=\"D1_AA\" value=\"0.001000000047497451\"/>",
    "    <PARAM id=\"D1_AD\" value=\"0.001000000047497451\"/>",
    "    <PARAM id=\"D1_AS\" value=\"0.8500000238418579\"/>",
    "    <PARAM id=\"D1_AR\" value=\"0.001000000047497451\"/>",
    "    <PARAM id=\"D2_ON\" value=\"1.0\"/>",
    "    <PARAM id=\"D2_SRC\" value=\"3.0\"/>",
    "    <PARAM id=\"D2_SEMI\" value=\"7.0\"/>",
    "    <PARAM id=\"D2_FINE\" value=\"50.0\"/>",
    "    <PARAM id=\"D2_LEVEL\" value=\"0.6000000238418579\"/>",
    "    <PARAM id=\"D2_PAN\" value=\"-0.25\"/>",
    "    <PARAM id=\"D2_PW\" value=\"0.05000000074505806\"/>",
    "    <PARAM id=\"D2_FORM\" value=\"-6.0\"/>",
    "    <PARAM id=\"D2_FTYPE\" value=\"2.0\"/>",
    "    <PARAM id=\"D2_CUT\" value=\"20.0\"/>",
    "    <PARAM id=\"D2_RES\" value=\"0.1500000059604645\"/>",
    "    <PARAM id=\"D2_FENV\" value=\"0.5\"/>",
    "    <PARAM id=\"D2_FKEY\" value=\"9.999999974752427e-7\"/>",
    "    <PARAM id=\"D2_VEL\" value=\"0.5\"/>",
    "    <PARAM id=\"D2_FA\" value=\"0.001000000047497451\"/>",
    "    <PARAM id=\"D2_FD\" value=\"0.001000000047497451\"/>",
    "    <PARAM id=\"D2_FS\" value=\"0.0\"/>",
    "    <PARAM id=\"D2_FR\" value=\"0.001000000047497451\"/>",
    "    <PARAM id=\"D2_AA\" value=\"0.001000000047497451\"/>",
    "    <PARAM id=\"D2_AD\" value=\"0.001000000047497451\"/>",
    "    <PARAM id=\"D2_AS\" value=\"0.8500000238418579\"/>",
    "    <PARAM id=\"D2_AR\" value=\"0.001000000047497451\"/>",
    "    <PARAM id=\"D3_ON\" value=\"1.0\"/>",
    "    <PARAM id=\"D3_SRC\" value=\"3.0\"/>",
    "    <PARAM id=\"D3_SEMI\" value=\"7.0\"/>",
    "    <PARAM id=\"D3_FINE\" value=\"50.0\"/>",
    "    <PARAM id=\"D3_LEVEL\" value=\"1.0\"/>",
    "    <PARAM id=\"D3_PAN\" value=\"-0.25\"/>",
    "    <PARAM id=\"D3_PW\" value=\"0.05000000074505806\"/>",
    "    <PARAM id=\"D3_FORM\" value=\"-6.0\"/>",
    "    <PARAM id=\"D3_FTYPE\" value=\"2.0\"/>",
    "    <PARAM id=\"D3_CUT\" value=\"20.0\"/>",
    "    <PARAM id=\"D3_RES\" value=\"0.1500000059604645\"/>",
    "    <PARAM id=\"D3_FENV\" value=\"0.5\"/>",
    "    <PARAM id=\"D3_FKEY\" value=\"9.999999974752427e-7\"/>",
    "    <PARAM id=\"D3_VEL\" value=\"0.5\"/>",
    "    <PARAM id=\"D3_FA\" value=\"0.001000000047497451\"/>",
    "    <PARAM id=\"D3_FD\" value=\"0.001000000047497451\"/>",
    "    <PARAM id=\"D3_FS\" value=\"0.0\"/>",
    "    <PARAM id=\"D3_FR\" value=\"0.001000000047497451\"/>",
    "    <PARAM id=\"D3_AA\" value=\"0.001000000047497451\"/>",
    "    <PARAM id=\"D3_AD\" value=\"0.001000000047497451\"/>",
    "    <PARAM id=\"D3_AS\" value=\"0.8500000238418579\"/>",
    "    <PARAM id=\"D3_AR\" value=\"0.001000000047497451\"/>",
    "    <PARAM id=\"LFO_SHAPE\" value=\"4.0\"/>",
    "    <PARAM id=\"LFO_RATE\" value=\"0.05000000074505806\"/>",
    "    <PARAM id=\"LFO_PITCH\" value=\"0.5\"/>",
    "    <PARAM id=\"LFO_FILT\" value=\"1.5\"/>",
    "    <PARAM id=\"LFO_AMP\" value=\"0.300000011920929\"/>",
    "    <PARAM id=\"LFO_MW\" value=\"1.0\"/>",
    "    <PARAM id=\"GLIDE\" value=\"0.0\"/>",
    "    <PARAM id=\"BEND\" value=\"5.0\"/>",
    "    <PARAM id=\"T_WOW\" value=\"0.300000011920929\"/>",
    "    <PARAM id=\"T_FLUT\" value=\"0.125\"/>",
    "    <PARAM id=\"T_HISS\" value=\"0.2000000029802322\"/>",
    "    <PARAM id=\"T_AGE\" value=\"0.25\"/>",
    "    <PARAM id=\"T_START\" value=\"0.001000000047497451\"/>",
    "    <PARAM id=\"T_LEN\" value=\"5.0\"/>",
    "    <PARAM id=\"T_SPEED\" value=\"-100.0\"/>",
    "    <PARAM id=\"CH_MODE\" value=\"3.0\"/>",
    "    <PARAM id=\"DLY_MIX\" value=\"0.3499999940395355\"/>",
    "    <PARAM id=\"DLY_SYNC\" value=\"1.0\"/>",
    "    <PARAM id=\"DLY_DIV\" value=\"7.0\"/>",
    "    <PARAM id=\"DLY_MS\" value=\"20.0\"/>",
    "    <PARAM id=\"DLY_FB\" value=\"0.0\"/>",
    "    <PARAM id=\"DLY_TONE\" value=\"0.449999988079071\"/>",
    "    <PARAM id=\"DLY_WOB\" value=\"9.999999747378752e-6\"/>",
    "    <PARAM id=\"DLY_PING\" value=\"1.0\"/>",
    "    <PARAM id=\"REV_MIX\" value=\"0.2000000029802322\"/>",
    "    <PARAM id=\"REV_SIZE\" value=\"0.6000000238418579\"/>",
    "    <PARAM id=\"REV_DAMP\" value=\"0.5\"/>",
    "    <PARAM id=\"REV_PRE\" value=\"75.0\"/>",
    "    <PARAM id=\"REV_TONE\" value=\"0.6000000238418579\"/>",
    "    <PARAM id=\"REV_WIDTH\" value=\"1.0\"/>",
    "    <PARAM id=\"VOLUME\" value=\"-9.0\"/>",
};

// Ends the last line too, so n lines give n CR LF pairs and a file that lacks its final line end
// fails the comparison.
juce::String crlf (const juce::StringArray& lines)
{
    return lines.joinIntoString ("\r\n") + "\r\n";
}

// Takes the raw bytes, so the line ends reach the comparison as they are on disk. A failed load is
// recorded with EXPECT because the ASSERT macros can't be used in a function that returns a value;
// the caller then goes on with empty text.
juce::String readText (const juce::File& file)
{
    juce::MemoryBlock data;
    EXPECT_TRUE (file.loadFileAsData (data)) << file.getFullPathName();
    return data.toString();
}

/** The pieces between CR LF pairs, including the (empty) rest after the last one. */
juce::StringArray splitAtCrLf (const juce::String& text)
{
    juce::StringArray pieces;
    int start = 0;
    // Steps past both characters of each pair, so "a\r\nb\r\n" gives "a", "b" and "". A lone CR or
    // LF doesn't split: it stays inside its piece and makes the comparison of that line fail. Text
    // without a pair, even empty text, gives one piece, which is why callers count one more than
    // the number of lines.
    for (int end; (end = text.indexOf (start, "\r\n")) >= 0; start = end + 2)
        pieces.add (text.substring (start, end));
    pieces.add (text.substring (start));
    return pieces;
}

// The cast matters where char is signed: a byte such as 0xc3 would be negative there and never
// exceed 127. A file that yields no bytes counts as plain, so callers read the file or check that
// it exists as well.
bool isPlainAscii (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    for (size_t i = 0; i < data.getSize(); ++i)
        if ((unsigned char) data[i] > 127)
            return false;
    return true;
}
} // namespace

using PresetFiles = PresetFolderTest;

TEST_F (PresetFiles, SavedPresetIsByteForByteTheGoldenText)
{
    QuenlorAudioProcessor processor;
    // Three groups of 22 values and 31 more. The count catches an entry lost from the table, which
    // the loops below would pass over without a word.
    ASSERT_EQ ((int) goldenValues.size(), 97);
    for (const auto& [id, value] : goldenValues)
        setPlainValue (processor, id, value);

    const auto file = processor.presetManager.savePreset ("Golden", "Keys");
    // The pack name becomes the folder and the preset name the file name.
    ASSERT_EQ (file, presetAt ("Keys/Golden.o42preset"));

    juce::StringArray expected { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "",
                                 "<ORVANE42_PRESET name=\"Golden\" pack=\"Keys\" version=\"2\">",
                                 "  <PARAMS>" };
    expected.addArray (goldenParamLines);
    expected.addArray ({ "  </PARAMS>", "</ORVANE42_PRESET>" });
    // Four opening lines, 97 parameters and two closing tags.
    ASSERT_EQ (expected.size(), 103);

    const auto text = readText (file);
    EXPECT_EQ (text, crlf (expected));
    EXPECT_TRUE (isPlainAscii (file));

    // Reading the file back gives the same 32-bit values, whatever was loaded before.
    processor.loadFactoryPreset (7);
    // Index 0 is the preset just saved, as the folder holds no other. The factory preset loaded
    // before it moves the processor off the golden state, so the values compared next have to come
    // from the file. Exact equality is right here: the written digits are enough to give back each
    // float bit for bit.
    ASSERT_TRUE (processor.loadUserPreset (0));
    for (const auto& [id, value] : goldenValues)
        EXPECT_EQ (plainValue (processor, id), value) << id;
}

TEST_F (PresetFiles, NumberTextReadsBackIntoTheSame32BitValue)
{
    // Across every magnitude the writer distinguishes, including the exponent forms.
    juce::Random random (42);
    for (int i = 0; i < 20000; ++i)
    {
        // The exponent runs from -9 up to just below 7: a random 0 gives 1e-9, 0.5 gives 0.1, and
        // values close to 1 approach 1e7. The further random factor in the next line spreads the
        // mantissa and pulls some values lower still, down to zero.
        const auto magnitude = std::pow (10.0f, random.nextFloat() * 16.0f - 9.0f);
        const auto value = (random.nextBool() ? -1.0f : 1.0f) * magnitude * random.nextFloat();
        juce::XmlElement element ("PARAM");
        element.setAttribute ("value", (double) value);
        // Goes through real XML text and the parser instead of taking the attribute straight from
        // the element, so writing, escaping and parsing all take part. The text is then read as a
        // double and narrowed, which must land on the very float it started from.
        const auto text = juce::XmlDocument::parse (element.toString())->getStringAttribute ("value");
        juce::XmlElement reread ("PARAM");
        reread.setAttribute ("value", text);
        ASSERT_EQ ((float) reread.getDoubleAttribute ("value"), value) << text;
    }
}

TEST_F (PresetFiles, AttributesPastSixtyCharactersWrapUnderTheTag)
{
    QuenlorAudioProcessor processor;
    // Fifty characters are chosen to put the break at a known place. The name attribute with its
    // leading space takes 58 characters, still within sixty; pack adds 12 and makes 70, so the
    // next attribute, version, moves to a new line. With a short name, as in the golden text, all
    // three fit on one line.
    const auto name = juce::String::repeatedString ("n", 50);
    const auto file = processor.presetManager.savePreset (name, "Keys");
    ASSERT_TRUE (file.existsAsFile());

    const auto lines = splitAtCrLf (readText (file));
    ASSERT_EQ (lines.size(), 105); // 104 lines and the empty rest after the last line end
    EXPECT_EQ (lines[2], "<ORVANE42_PRESET name=\"" + name + "\" pack=\"Keys\"");
    // Seventeen spaces are the "<", the fifteen characters of the tag and the space after it, so
    // version stands right under name. The wrapped line adds nothing to the indentation of the
    // children, as the next check shows.
    EXPECT_EQ (lines[3], juce::String::repeatedString (" ", 17) + "version=\"2\">");
    EXPECT_EQ (lines[4], "  <PARAMS>");
}

TEST_F (PresetFiles, EscapingKeepsFilesPlainAsciiAndReadsBackUnchanged)
{
    QuenlorAudioProcessor processor;
    const auto name = juce::String::fromUTF8 ("Rock & Roll \xc3\xa9t\xc3\xa9");
    const auto file = processor.presetManager.savePreset (name, "Keys");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (isPlainAscii (file));
    EXPECT_TRUE (readText (file).contains ("name=\"Rock &amp; Roll &#233;t&#233;\""));
    // Reading back must undo the references: &#233; is U+00E9 again, and the name equals the one
    // given to savePreset.
    EXPECT_EQ (attributeOf (file, "name"), name);

    // Every character of an attribute value: letters, digits, the space and most punctuation
    // stay as they are; quotes, ampersands and angle brackets become named entities; control
    // characters, ^, ` and everything beyond plain ASCII become numeric references.
    const juce::String kept ("abcxyzABCXYZ0189 @\\!#$%'()*+,-./:;=?[]_{|}~");
    // Tabs and line ends need references because XML parsers turn raw ones inside an attribute
    // value into spaces, and the name would come back changed. The apostrophe can stay in the kept
    // set since values are written between double quotes.
    const juce::String referenced ("\t\n\r^`\x7f");
    juce::XmlElement element ("X");
    element.setAttribute ("a", kept + "\"&<>" + referenced + juce::String::fromUTF8 ("\xc3\xa9\xe2\x82\xac"));
    // One line without a header leaves just the element to compare. The references are decimal
    // code points, in input order: ^ is 94, the euro sign U+20AC is 8364.
    EXPECT_EQ (element.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()),
               "<X a=\"" + kept + "&quot;&amp;&lt;&gt;&#9;&#10;&#13;&#94;&#96;&#127;&#233;&#8364;\"/>");
}

TEST_F (PresetFiles, PackFileIndentsPresetsParamsAndParamsByTwo)
{
    QuenlorAudioProcessor processor;
    ASSERT_TRUE (processor.presetManager.savePreset ("A", "Keys").existsAsFile());
    ASSERT_TRUE (processor.presetManager.savePreset ("B", "Keys").existsAsFile());

    const auto target = home.getChildFile ("Keys.o42pack");
    ASSERT_TRUE (processor.presetManager.exportPack ("Keys", target));

    const auto lines = splitAtCrLf (readText (target));
    // The header and the blank line, the opening pack tag, 101 lines for each of two presets (two
    // opening tags, 97 parameters, two closing tags), the closing pack tag and the empty rest: 207
    // pieces.
    ASSERT_EQ (lines.size(), 2 + 1 + 2 * 101 + 1 + 1);
    EXPECT_EQ (lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ (lines[1], "");
    EXPECT_EQ (lines[2], "<ORVANE42_PACK name=\"Keys\" version=\"1\">");
    EXPECT_EQ (lines[3], "  <ORVANE42_PRESET name=\"A\" pack=\"Keys\" version=\"2\">");
    EXPECT_EQ (lines[4], "    <PARAMS>");
    EXPECT_TRUE (lines[5].startsWith ("      <PARAM id=\"D1_ON\" value=\"")) << lines[5];
    EXPECT_EQ (lines[102], "    </PARAMS>");
    EXPECT_EQ (lines[103], "  </ORVANE42_PRESET>");
    EXPECT_EQ (lines[104], "  <ORVANE42_PRESET name=\"B\" pack=\"Keys\" version=\"2\">");
    EXPECT_EQ (lines[205], "</ORVANE42_PACK>");
    EXPECT_EQ (lines[206], "");
    EXPECT_TRUE (isPlainAscii (target));
}
