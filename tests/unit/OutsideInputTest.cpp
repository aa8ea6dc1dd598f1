#include "PresetTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <limits>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "OutsideInputReplay.h"
#include "ProcessorRig.h"
#include "presets/SafeXmlScan.h"
#include "presets/XmlNumbers.h"
#include "presets/XmlReading.h"

// Hostile input from outside: state blobs, preset files and pack files that made the
// framework's XML parser loop, read out of bounds or grow without end; numbers that are not
// numbers; files that are not files. Every input that a fuzzing run ever found failing lies
// in fuzz/regressions and is replayed here through every door.

namespace
{
/** Runs `work` and fails the test when it takes longer than `seconds`. A hang cannot be
    stopped from inside the process, so the test program ends at once with a failure rather
    than blocking the suite. */
template <typename Work>
void finishesWithin (double seconds, const juce::String& label, Work&& work)
{
    std::packaged_task<void()> task (std::forward<Work> (work));
    auto done = task.get_future();
    std::thread worker (std::move (task));

    if (done.wait_for (std::chrono::duration<double> (seconds)) != std::future_status::ready)
    {
        std::fprintf (stderr, "FAILED: \"%s\" did not finish within %.0f s\n", label.toRawUTF8(), seconds);
        std::fflush (stderr);
        std::_Exit (1);
    }

    worker.join();
}

std::vector<const juce::AudioParameterFloat*> floatParameters (QuenlorAudioProcessor& processor)
{
    std::vector<const juce::AudioParameterFloat*> result;
    for (auto* parameter : processor.getParameters())
        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (parameter))
            result.push_back (f);
    return result;
}

/** The state text of a fresh processor with one parameter's value text replaced. */
juce::String stateWithValue (const juce::String& id, const juce::String& valueText)
{
    QuenlorAudioProcessor source;
    auto xml = source.apvts.copyState().createXml();

    for (auto* child : xml->getChildIterator())
        if (child->getStringAttribute ("id") == id)
            child->setAttribute ("value", valueText);

    return xml->toString (juce::XmlElement::TextFormat().singleLine());
}

void restoreText (QuenlorAudioProcessor& processor, const juce::String& text)
{
    const auto blob = outside::stateBlob (text.toRawUTF8(), text.getNumBytesAsUTF8());
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

bool allFinite (const std::vector<float>& samples)
{
    return std::all_of (samples.begin(), samples.end(), [] (float x) { return std::isfinite (x); });
}

/** Plays a chord for `seconds` and returns whether the whole output was finite. */
bool playsFinite (ProcessorRig& rig, double seconds)
{
    rig.clearRecording();
    rig.run (rig.seconds (seconds), 512, { ProcessorRig::noteOn (0, 48), ProcessorRig::noteOn (0, 60), ProcessorRig::noteOn (5, 67) });
    return allFinite (rig.left) && allFinite (rig.right);
}

juce::File regressionFolder()
{
    return juce::File (ORVANE_FUZZ_REGRESSIONS_DIR);
}
} // namespace

using OutsideInput = PresetFolderTest;

//==============================================================================
TEST (SafeXmlScan, AcceptsWhatThePlugInWritesAndPlainXml)
{
    QuenlorAudioProcessor processor;
    auto preset = processor.presetManager.createPresetXml (juce::String::fromUTF8 ("Name & \"quotes\" <\xc3\xa9>"), "Pack 'x'");
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    juce::XmlElement pack ("ORVANE42_PACK");
    pack.setAttribute ("name", "Keys");
    pack.addChildElement (new juce::XmlElement (*preset));

    const juce::StringArray accepted {
        preset->toString(),
        pack.toString(),
        juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8, (int) state.getSize() - 9),
        "<A/>",
        "  <?xml version='1.0'?>\r\n<!-- a comment -->\n<?app data?>\n<A b='1' c = \"2\" ><B/>text &amp;&LT;&#65;&#x1F600;</A>",
        "<A><![CDATA[ <?p?> &#x <!DOCTYPE ]]></A>",
        "<A> <!-- <?p?> --> x </A>",
        "<A/><?after the root?> anything &#x",
        "<A b=\"&#10;&#x10FFFF;\">t</A >",
        "<A b='1'/>",
        // Names that differ in case are two attributes.
        "<A b='1' B='2'/>",
    };

    for (const auto& text : accepted)
    {
        EXPECT_TRUE (isXmlSafeToParse (text)) << text;
        EXPECT_NE (parseXmlText (text), nullptr) << text;
    }
}

TEST (SafeXmlScan, RefusesWhatTheFrameworkMisreads)
{
    const juce::StringArray refused {
        // Processing instructions inside the root: the parser loops when text follows one.
        "<PARAMS> <?p?>x</PARAMS>",
        "<A><?p?>x</A>",
        "<A><B/><?p?></A>",
        // DTDs and other declarations.
        "<!DOCTYPE A [<!ENTITY e \"<x><?p?>y</x>\">]><A>&e;</A>",
        "<!DOCTYPE A><A/>",
        "<A><!ELEMENT x></A>",
        // Character references the parser reads past or into a character that is none.
        "<V>&#x",
        "<V>&#x;</V>",
        "<V>&#xg;</V>",
        "<V>&#",
        "<V>&#1",
        "<V a=\"&#x",
        "<V>&#0;</V>",
        "<V>&#xD800;</V>",
        "<V>&#x110000;</V>",
        "<V>&#x000000041;</V>",
        "<V>&#0000000000065;</V>",
        "<V>&#12a;</V>",
        // Entities that are not predefined, or not ended.
        "<V>&e;</V>",
        "<V>&amp</V>",
        "<V a='&'/>",
        // Tags the parser gives up on half way, then goes on reading as content.
        "<R><A \"> <?p?>x</A \"></R></R>",
        "<R><A b=x> <?p?>x</A></R>",
        "<R><A b> </A></R>",
        "<R><A <!-- c --> b='1'/></R>",
        "<R>< A/></R>",
        "<R><A b='1'c/></R>",
        // Attributes run together, and a name given twice: the parser reads the first value,
        // while a value tree made of it keeps the last.
        "<PARAM id=\"D1_LEVEL\"id=\"D1_CUT\" value=\"0.2\"/>",
        "<R><A b='1'c='2'></A></R>",
        "<PARAM id=\"D1_CUT\" value=\"7000.0\" value=\"-5\"/>",
        "<R><A b='1' c='2' b='1'/></R>",
        // The same in tags that are closed by an end tag.
        "<PARAMS><PARAM id=\"D1_CUT\" value=\"7000.0\" value=\"-5\"></PARAM></PARAMS>",
        "<ORVANE42_PRESET name=\"One\" pack=\"Keys\" name=\"Two\"><PARAMS/></ORVANE42_PRESET>",
        "<PARAMS presetName=\"Init\" presetId=\"1\" presetId=\"7\" userFile=\"\"></PARAMS>",
        juce::String::fromUTF8 ("<R><\xc3\xa9/></R>"),
        // Anything but white space, comments and processing instructions before the root.
        "x<A/>",
        "</A>",
        "<![CDATA[x]]><A/>",
        // Unfinished documents.
        "",
        "   ",
        "<!-- x",
        "<?xml",
        "<A>",
        "<A b='1'",
        "<A><!-- </A>",
        "<A><![CDATA[</A>",
        "<A></A",
        "<A><B></A>",
    };

    for (const auto& text : refused)
        EXPECT_FALSE (isXmlSafeToParse (text)) << text;

    // Nesting is counted as before.
    juce::String deep;
    for (int i = 0; i < 300; ++i)
        deep << "<A>";
    for (int i = 0; i < 300; ++i)
        deep << "</A>";
    EXPECT_FALSE (isXmlSafeToParse (deep));
    EXPECT_TRUE (isXmlSafeToParse (deep, 300));

    // So are attributes: a value tree takes them in a time that grows with their square.
    juce::String manyAttributes ("<A");
    for (int i = 0; i < maxXmlAttributes; ++i)
        manyAttributes << " a" << i << "=''";
    EXPECT_TRUE (isXmlSafeToParse (manyAttributes + "/>"));
    EXPECT_FALSE (isXmlSafeToParse (manyAttributes + " b=''/>"));
}

TEST (StrictUtf8, EachLeadBytesShortestFormsAreReadAndNothingBeyondThem)
{
    const struct
    {
        const char* bytes;
        bool wellFormed;
    } cases[] = {
        { "\xc2\x80", true },          // U+0080, the first character of two bytes
        { "\xdf\xbf", true },          // U+07FF, the last
        { "\xe0\xa0\x80", true },      // U+0800, the first of three
        { "\xef\xbc\x88", true },      // U+FF08, a fullwidth bracket
        { "\xed\x9f\xbf", true },      // U+D7FF, just below the surrogates
        { "\xf0\x90\x80\x80", true },  // U+10000, the first of four
        { "\xf4\x8f\xbf\xbf", true },  // U+10FFFF, the last character there is
        { "\xc0\x80", false },         // U+0000 in two bytes
        { "\xc1\xbf", false },         // U+007F in two bytes
        { "\xe0\x9f\xbf", false },     // U+07FF in three
        { "\xed\xa0\x80", false },     // U+D800, a surrogate
        { "\xf0\x8f\xbf\xbf", false }, // U+FFFF in four
        { "\xf4\x90\x80\x80", false }, // beyond U+10FFFF
        { "\xf5\x80\x80\x80", false }, // a lead byte of nothing
        { "\xe0\xa0\x7f", false },     // the third byte of three below the continuation bytes
        { "\xef\xbf\xc0", false },     // and above them
        { "\xf0\x90\x7f\x80", false }, // the third byte of four below them
        { "\xf4\x8f\xbf\xc0", false }, // the fourth above them
    };

    for (const auto& c : cases)
    {
        const auto characters = juce::String::toHexString (c.bytes, (int) std::strlen (c.bytes));
        const std::string text = std::string ("<A b=\"x") + c.bytes + "\">y" + c.bytes + "</A>";
        const auto parsed = parseXmlData (text.data(), text.size());
        EXPECT_EQ (parsed != nullptr, c.wellFormed) << characters;

        if (parsed != nullptr)
        {
            EXPECT_EQ (parsed->getStringAttribute ("b"), "x" + juce::String::fromUTF8 (c.bytes)) << characters;
            EXPECT_EQ (parsed->getAllSubText(), "y" + juce::String::fromUTF8 (c.bytes)) << characters;
        }
    }
}

TEST (OutsideNumbers, ReadLikeTheFrameworkWithoutOverflow)
{
    struct Case
    {
        const char* text;
        double expected;
    };
    const std::vector<Case> cases {
        { "0.800000011920929", 0.800000011920929 },
        { " -2.5e3", -2500.0 },
        { "1e-5", 1e-5 },
        { "abc", 0.0 },
        { "7x", 7.0 },
        { "1e000000000000002", 100.0 },
        { "1e99999999999", HUGE_VAL },
        { "-1e99999999999", -HUGE_VAL },
        { "1e4294967297", HUGE_VAL },
        { "1e-4294967297", 0.0 },
        { "inf", HUGE_VAL },
        { "2e308", HUGE_VAL },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readXmlNumber (c.text), c.expected) << c.text;

    EXPECT_TRUE (std::isnan (readXmlNumber ("nan")));

    struct IntCase
    {
        const char* text;
        int expected;
    };
    const std::vector<IntCase> ints {
        { "10003", 10003 },
        { " -7", -7 },
        { "x", 0 },
        { "12ab", 12 },
        { "99999999999999", std::numeric_limits<int>::max() },
        { "-2147483648", std::numeric_limits<int>::min() },
        { "-4294967297", std::numeric_limits<int>::min() },
    };

    for (const auto& c : ints)
        EXPECT_EQ (readXmlInteger (c.text), c.expected) << c.text;
}

//==============================================================================
TEST_F (OutsideInput, ProcessingInstructionInsideTheRootDoesNotHang)
{
    const juce::String state ("<PARAMS> <?p?>x</PARAMS>");

    finishesWithin (20.0, "state blob", [&] {
        QuenlorAudioProcessor processor;
        const auto before = processor.apvts.copyState().toXmlString();
        restoreText (processor, state);
        EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);
    });

    for (const auto* name : { "x.o42preset", "x.o42pack" })
    {
        const auto file = writeFile (home.getChildFile (name), "<ORVANE42_PRESET> <?p?>x</ORVANE42_PRESET>");

        finishesWithin (20.0, name, [&] {
            QuenlorAudioProcessor processor;
            EXPECT_EQ (processor.importPresets (file), 0);
        });
    }

    writeFile (presetAt ("Pads/x.o42preset"), "<ORVANE42_PRESET> <?p?>x</ORVANE42_PRESET>");

    finishesWithin (20.0, "loading", [&] {
        QuenlorAudioProcessor processor;
        ASSERT_EQ (processor.presetManager.presets.size(), 1u);
        EXPECT_FALSE (processor.loadUserPreset (0));
    });
}

TEST_F (OutsideInput, DtdEntitiesAreRefusedBeforeTheyExpand)
{
    // An entity of 4 KB used a thousand times: the parser's expansion grows with both.
    juce::String text ("<?xml version=\"1.0\"?><!DOCTYPE ORVANE42_PACK [<!ENTITY e \"");
    text << juce::String::repeatedString ("<ORVANE42_PRESET name=\"x\"/>", 150) << "\">]><ORVANE42_PACK>";
    text << juce::String::repeatedString ("&e;", 4000) << "</ORVANE42_PACK>";
    ASSERT_GT (text.length(), 16000);

    const auto pack = writeFile (home.getChildFile ("big.o42pack"), text);

    finishesWithin (20.0, "pack import", [&] {
        QuenlorAudioProcessor processor;
        EXPECT_EQ (processor.importPresets (pack), 0);
        EXPECT_TRUE (processor.presetManager.presets.empty());
    });

    finishesWithin (20.0, "state", [&] {
        QuenlorAudioProcessor processor;
        const auto before = processor.apvts.copyState().toXmlString();
        restoreText (processor, text.replace ("ORVANE42_PACK", "PARAMS"));
        EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);
    });
}

TEST_F (OutsideInput, AnElementWithCountlessAttributesIsRefused)
{
    // A value tree takes attributes one by one, each time looking through those it has.
    std::string attributes;
    for (int i = 0; i < 300000; ++i)
        attributes += " a" + std::to_string (i) + "=\"\"";
    const auto text = "<PARAMS" + juce::String (attributes) + "/>";

    finishesWithin (20.0, "state", [&] {
        QuenlorAudioProcessor processor;
        const auto before = processor.apvts.copyState().toXmlString();
        restoreText (processor, text);
        EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);
    });
}

TEST_F (OutsideInput, OnlyRegularFilesOfSaneSizeAreRead)
{
    const auto fifo = presetAt ("Pads/fifo.o42preset");
    const auto zero = presetAt ("Pads/zero.o42preset");
    const auto huge = presetAt ("Pads/huge.o42preset");
    fifo.getParentDirectory().createDirectory();
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink ("/dev/zero", zero.getFullPathName().toRawUTF8()), 0);

    // A real preset at the front of a (sparse) file one byte over the cap.
    writeFile (huge, presetText ("name=\"huge\" pack=\"Pads\"", "<PARAM id=\"D1_LEVEL\" value=\"0.25\"/>"));
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), (off_t) maxXmlFileSize + 1), 0);

    finishesWithin (20.0, "files that are not files", [&] {
        QuenlorAudioProcessor processor;
        ASSERT_EQ (processor.presetManager.presets.size(), 3u);

        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE (processor.loadUserPreset (i)) << processor.presetManager.presets[(size_t) i].name;

        for (const auto& file : { fifo, zero, huge })
            EXPECT_EQ (processor.presetManager.importFile (file), 0) << file.getFileName();

        EXPECT_FALSE (processor.presetManager.exportPack ("Pads", home.getChildFile ("Pads.o42pack")));
    });

    // One byte less is read.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), (off_t) maxXmlFileSize), 0);
    EXPECT_EQ (attributeOf (huge, "name"), "huge");
}

//==============================================================================
TEST_F (OutsideInput, NonFiniteAndOverflowingStateValuesNeverReachAParameterOrTheSound)
{
    QuenlorAudioProcessor reference;
    const auto parameters = floatParameters (reference);
    ASSERT_FALSE (parameters.empty());

    for (const auto* parameter : parameters)
    {
        const auto id = parameter->getParameterID();
        const auto& range = parameter->getNormalisableRange();

        struct Case
        {
            const char* text;
            float expected;
        };
        const std::vector<Case> cases {
            { "nan", range.snapToLegalValue (0.0f) },
            { "-NaN", range.snapToLegalValue (0.0f) },
            { "inf", range.end },
            { "-inf", range.start },
            { "1e4294967297", range.end },
            { "-1e99999999999", range.start },
        };

        for (const auto& c : cases)
        {
            ProcessorRig rig;
            restoreText (rig.processor, stateWithValue (id, c.text));
            EXPECT_EQ (rig.raw (id), c.expected) << id << " " << c.text;
            EXPECT_TRUE (playsFinite (rig, 0.1)) << id << " " << c.text;
        }
    }
}

TEST_F (OutsideInput, PresetFilesReadOverflowingNumbersAsTheirSize)
{
    QuenlorAudioProcessor processor;
    const auto* rate = processor.apvts.getParameter ("LFO_RATE");
    const auto& range = rate->getNormalisableRange();

    writeFile (presetAt ("Pads/a.o42preset"), presetText ("name=\"a\"", "<PARAM id=\"LFO_RATE\" value=\"1e4294967297\"/>"));
    processor.refreshUserPresets();
    ASSERT_TRUE (processor.loadUserPreset (0));
    EXPECT_EQ (processor.apvts.getRawParameterValue ("LFO_RATE")->load(), range.end);
}

TEST_F (OutsideInput, SoundThatWentNonFiniteRecovers)
{
    // However a value that is not a number gets into the engine, the sound must come back
    // once the value is good again: the echo and the reverb must not keep it circulating.
    QuenlorAudioProcessor reference;

    for (const auto* parameter : floatParameters (reference))
    {
        const auto id = parameter->getParameterID();
        ProcessorRig rig;
        rig.set ("DLY_MIX", 0.5f);
        rig.set ("REV_MIX", 0.5f);
        rig.set ("CH_MODE", 2.0f);
        auto* value = rig.processor.apvts.getRawParameterValue (id);
        const auto good = value->load();

        value->store (std::numeric_limits<float>::quiet_NaN());
        playsFinite (rig, 0.1);
        value->store (good);

        // The reverb's longest comb gives back what went in a block earlier, so the first
        // blocks after the value came back may still be dropped.
        rig.run (rig.seconds (0.1));
        EXPECT_TRUE (playsFinite (rig, 0.2)) << id;
        EXPECT_GT (*std::max_element (rig.left.begin(), rig.left.end()), 0.001f) << id;
    }
}

TEST_F (OutsideInput, LfoRunsAgainAfterARateThatWasNotANumber)
{
    ProcessorRig rig;
    rig.set ("LFO_PITCH", 1.0f);
    auto* rate = rig.processor.apvts.getRawParameterValue ("LFO_RATE");
    const auto good = rate->load();

    rate->store (std::numeric_limits<float>::quiet_NaN());
    rig.run (512);
    rate->store (good);
    rig.prepare (48000.0, 512);
    rig.run (512);

    EXPECT_TRUE (std::isfinite (rig.probe.lfoPhase()));
    EXPECT_GT (rig.probe.lfoPhase(), 0.0);
    EXPECT_TRUE (playsFinite (rig, 0.2));
}

//==============================================================================
TEST_F (OutsideInput, UserFileFromAnotherSystemUsesTheFrameworksAbsolutePathTest)
{
    QuenlorAudioProcessor processor;
    writeFile (presetAt ("Keys/A.o42preset"), presetText ("name=\"A\""));
    processor.refreshUserPresets();

    // On this system a path from the home folder ("~/...") is absolute too.
    restoreText (processor, stateWithValue ("none", {}).replace ("<PARAMS", "<PARAMS presetId=\"10000\" userFile=\"~/Documents/ORVANE 42/Presets/Keys/A.o42preset\""));
    EXPECT_EQ (processor.presetId.load(), 10000);
    EXPECT_EQ (ProcessorProbe (processor).userFile(), presetAt ("Keys/A.o42preset"));
}

//==============================================================================
TEST_F (OutsideInput, EveryInputFuzzingFoundIsHarmlessThroughEveryDoor)
{
    const auto inputs = regressionFolder().findChildFiles (juce::File::findFiles, true, "*");
    ASSERT_FALSE (inputs.isEmpty()) << regressionFolder().getFullPathName();

    for (const auto& input : inputs)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (input.loadFileAsData (bytes));
        const auto text = outside::textOf (bytes.getData(), bytes.getSize());
        const auto blob = outside::stateBlob (text.getData(), text.getSize());
        const auto label = input.getRelativePathFrom (regressionFolder());

        finishesWithin (20.0, label, [&] {
            juce::AudioBuffer<float> buffer (2, 256);

            for (const auto* state : std::array<const juce::MemoryBlock*, 2> { &bytes, &blob })
            {
                QuenlorAudioProcessor processor;
                processor.setRateAndBufferSizeDetails (48000.0, 256);
                processor.prepareToPlay (48000.0, 256);
                outside::restoreAndPlay (processor, state->getData(), state->getSize(), buffer);

                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i))) << label;

                QuenlorAudioProcessor reopened;
                reopened.loadFactoryPreset (1);
                EXPECT_EQ (outside::firstParameterChangedOnReopening (processor, reopened), "") << label;
            }

            QuenlorAudioProcessor processor;

            for (const auto* name : { "in.o42preset", "in.o42pack" })
                processor.importPresets (outside::writeBytes (home.getChildFile (name), text.getData(), text.getSize()));

            outside::writeBytes (presetAt ("Loaded/in.o42preset"), text.getData(), text.getSize());
            processor.refreshUserPresets();

            for (int i = 0; i < (int) processor.presetManager.presets.size(); ++i)
                processor.loadUserPreset (i);
        });

        for (const auto* name : { "Documents", "in.o42preset", "in.o42pack" })
            home.getChildFile (name).deleteRecursively();
    }
}
