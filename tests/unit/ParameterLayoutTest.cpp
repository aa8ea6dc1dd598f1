/*
 * Checks the plug-in's whole parameter list against a hand-written table: order, ids, names,
 * types, ranges, defaults and choice texts. The table is built as 22 rows for each of three decks
 * followed by 31 global rows, and row i is compared with the processor's parameter i, so position
 * matters as much as content. Further tests pin a few host indices as literal numbers and check
 * how the source name list is shared. The tests share only constant lists and a string store that
 * keeps the table's generated text alive.
 */
#include <deque>
#include <string>

#include <gtest/gtest.h>

#include "processor/ParameterLayout.h"
#include "processor/QuenlorAudioProcessor.h"

namespace
{
// Selects which parameter class a row must have, and which extra checks run on it in the switch of
// the first test.
enum class Kind
{
    boolean,
    choice,
    integer,
    real
};

// One row of the table. The two text pointers own nothing, so whatever they point at must outlive
// the row.
struct Expected
{
    const char* id;
    const char* name;
    Kind kind;
    // In plain units, not normalised: a choice uses its list index and a switch 0 or 1. The skew
    // is compared only for real parameters; the other kinds carry 1 as a filler.
    float minimum, maximum, skew, defaultValue;
};

// Position in each of these lists is the parameter's value, so reordering entries changes what a
// stored index selects. The highest index must match the row's maximum: 12 sources give 0 to 11.
const juce::StringArray sources { "Flute", "Strings", "Violins", "Cello", "Choir", "Male Choir",
                                  "Brass", "Vibes", "Saw", "Pulse", "Triangle", "Sine" };
const juce::StringArray filters { "Moog 24", "ARP 24", "Jupiter 12", "Juno 24", "Synthex 12",
                                  "High-pass 12", "Band-pass 12" };
const juce::StringArray lfoShapes { "Sine", "Triangle", "Saw", "Square", "Random" };
const juce::StringArray chorusModes { "Off", "I", "II", "I + II" };
// Runs from the longest note to the shortest, so "1/4 T" (two thirds of a beat) sits between "1/8
// dotted" (0.75) and "1/8" (0.5).
const juce::StringArray divisions { "1/2", "1/4 dotted", "1/4", "1/8 dotted", "1/4 T", "1/8", "1/8 T", "1/16" };

// The layout the host sees, written out here by hand rather than taken from the plug-in's
// own table.
std::vector<Expected> expectedLayout()
{
    std::vector<Expected> rows;

    for (int n = 1; n <= 3; ++n)
    {
        const float on = n == 1 ? 1.0f : 0.0f;
        // Indices into the source list: deck 1 defaults to "Strings", deck 2 to "Flute" and deck 3
        // to "Choir".
        const float src = n == 1 ? 1.0f : (n == 2 ? 0.0f : 4.0f);
        const float level = n == 1 ? 0.8f : 0.6f;
        // Static, so the pointers stay valid after the function returns. A vector would not do:
        // when it grows it moves its strings, and a short string may hold its characters inside
        // the object itself. Each call adds another 132 strings and removes none.
        static std::deque<std::string> keep; // the rows point into these strings; a deque never moves them
        auto id = [n] (const char* s) { keep.push_back ("D" + std::to_string (n) + "_" + s); return keep.back().c_str(); };
        auto name = [n] (const char* s) { keep.push_back ("Deck " + std::to_string (n) + " " + s); return keep.back().c_str(); };

        rows.push_back ({ id ("ON"), name ("On"), Kind::boolean, 0, 1, 1, on });
        rows.push_back ({ id ("SRC"), name ("Source"), Kind::choice, 0, 11, 1, src });
        rows.push_back ({ id ("SEMI"), name ("Tune (semitones)"), Kind::integer, -24, 24, 1, 0 });
        rows.push_back ({ id ("FINE"), name ("Fine Tune (cents)"), Kind::real, -100, 100, 1, 0 });
        rows.push_back ({ id ("LEVEL"), name ("Level"), Kind::real, 0, 1, 1, level });
        rows.push_back ({ id ("PAN"), name ("Pan"), Kind::real, -1, 1, 1, 0 });
        rows.push_back ({ id ("PW"), name ("Pulse Width"), Kind::real, 0.05f, 0.95f, 1, 0.5f });
        rows.push_back ({ id ("FORM"), name ("Formant (semitones)"), Kind::real, -12, 12, 1, 0 });
        rows.push_back ({ id ("FTYPE"), name ("Filter"), Kind::choice, 0, 6, 1, 0 });
        // A skew below 1 gives the low end more of the travel: the normalised midpoint maps to 20
        // + 19980 * 0.5^(1 / 0.23), about 1000.
        rows.push_back ({ id ("CUT"), name ("Cutoff"), Kind::real, 20, 20000, 0.23f, 7000 });
        rows.push_back ({ id ("RES"), name ("Resonance"), Kind::real, 0, 1, 1, 0.15f });
        rows.push_back ({ id ("FENV"), name ("Filter Envelope"), Kind::real, -1, 1, 1, 0 });
        rows.push_back ({ id ("FKEY"), name ("Key Tracking"), Kind::real, 0, 1, 1, 0.5f });
        rows.push_back ({ id ("VEL"), name ("Velocity"), Kind::real, 0, 1, 1, 0.5f });
        rows.push_back ({ id ("FA"), name ("Filter Attack"), Kind::real, 0.001f, 10, 0.18f, 0.02f });
        rows.push_back ({ id ("FD"), name ("Filter Decay"), Kind::real, 0.001f, 10, 0.18f, 0.4f });
        rows.push_back ({ id ("FS"), name ("Filter Sustain"), Kind::real, 0, 1, 1, 0.5f });
        rows.push_back ({ id ("FR"), name ("Filter Release"), Kind::real, 0.001f, 15, 0.2f, 0.5f });
        rows.push_back ({ id ("AA"), name ("Amp Attack"), Kind::real, 0.001f, 10, 0.18f, 0.12f });
        rows.push_back ({ id ("AD"), name ("Amp Decay"), Kind::real, 0.001f, 10, 0.18f, 0.4f });
        rows.push_back ({ id ("AS"), name ("Amp Sustain"), Kind::real, 0, 1, 1, 0.85f });
        rows.push_back ({ id ("AR"), name ("Amp Release"), Kind::real, 0.001f, 15, 0.2f, 0.8f });
    }

    // These texts are literals, which last for the whole program, so they need no place in the
    // string store.
    const std::vector<Expected> globals {
        { "LFO_SHAPE", "LFO Shape", Kind::choice, 0, 4, 1, 0 },
        { "LFO_RATE", "LFO Rate", Kind::real, 0.05f, 20, 0.35f, 5 },
        { "LFO_PITCH", "LFO to Pitch (semitones)", Kind::real, 0, 2, 1, 0 },
        { "LFO_FILT", "LFO to Filter (octaves)", Kind::real, 0, 3, 1, 0 },
        { "LFO_AMP", "LFO to Amplitude", Kind::real, 0, 1, 1, 0 },
        { "LFO_MW", "Mod Wheel to Vibrato (semitones)", Kind::real, 0, 2, 1, 0.6f },
        { "GLIDE", "Glide (s)", Kind::real, 0, 2, 0.4f, 0 },
        { "BEND", "Pitch Bend Range", Kind::integer, 1, 12, 1, 2 },
        { "T_WOW", "Tape Wow", Kind::real, 0, 1, 1, 0.3f },
        { "T_FLUT", "Tape Flutter", Kind::real, 0, 1, 1, 0.3f },
        { "T_HISS", "Tape Hiss", Kind::real, 0, 1, 1, 0.2f },
        { "T_AGE", "Tape Age", Kind::real, 0, 1, 1, 0.25f },
        { "T_START", "Tape Start Lag", Kind::real, 0, 1, 1, 0.3f },
        { "T_LEN", "Tape Length (s, 9 = endless)", Kind::real, 1, 9, 1, 9 },
        { "T_SPEED", "Tape Speed (cents)", Kind::real, -200, 200, 1, 0 },
        { "CH_MODE", "Chorus", Kind::choice, 0, 3, 1, 0 },
        { "DLY_MIX", "Delay Mix", Kind::real, 0, 1, 1, 0 },
        { "DLY_SYNC", "Delay Sync", Kind::boolean, 0, 1, 1, 0 },
        { "DLY_DIV", "Delay Sync Time", Kind::choice, 0, 7, 1, 3 },
        { "DLY_MS", "Delay Time (ms)", Kind::real, 20, 1500, 0.5f, 380 },
        { "DLY_FB", "Delay Feedback", Kind::real, 0, 0.95f, 1, 0.38f },
        { "DLY_TONE", "Delay Tone", Kind::real, 0, 1, 1, 0.45f },
        { "DLY_WOB", "Delay Wobble", Kind::real, 0, 1, 1, 0.25f },
        { "DLY_PING", "Delay Ping-Pong", Kind::boolean, 0, 1, 1, 0 },
        { "REV_MIX", "Reverb Mix", Kind::real, 0, 1, 1, 0 },
        { "REV_SIZE", "Reverb Size", Kind::real, 0, 1, 1, 0.6f },
        { "REV_DAMP", "Reverb Damping", Kind::real, 0, 1, 1, 0.5f },
        { "REV_PRE", "Reverb Pre-Delay (ms)", Kind::real, 0, 150, 1, 20 },
        { "REV_TONE", "Reverb Tone", Kind::real, 0, 1, 1, 0.6f },
        { "REV_WIDTH", "Reverb Width", Kind::real, 0, 1, 1, 1 },
        { "VOLUME", "Volume (dB)", Kind::real, -24, 6, 1, 0 },
    };
    // The globals must follow all the deck rows, which puts the first of them at index 3 * 22 =
    // 66.
    rows.insert (rows.end(), globals.begin(), globals.end());
    return rows;
}

// Finds the list for a choice parameter. The two suffix tests cover all three decks at once, and
// null means that the id has no list here.
const juce::StringArray* expectedChoices (const juce::String& id)
{
    // clang-format off
    if (id.endsWith ("_SRC"))   return &sources;
    if (id.endsWith ("_FTYPE")) return &filters;
    if (id == "LFO_SHAPE")      return &lfoShapes;
    if (id == "CH_MODE")        return &chorusModes;
    if (id == "DLY_DIV")        return &divisions;
    // clang-format on
    return nullptr;
}
} // namespace

TEST (ParameterLayout, EveryParameterHasItsIdNameKindRangeAndDefaultInHostOrder)
{
    QuenlorAudioProcessor processor;
    // The factory preset "Init" only repeats defaults, so a new instance sits at the defaults.
    const auto& parameters = processor.getParameters();
    const auto expected = expectedLayout();
    // 3 * 22 + 31 = 97. Both sizes are asserted before the loop, because it indexes both lists up
    // to that count.
    ASSERT_EQ (expected.size(), 97u);
    ASSERT_EQ (parameters.size(), 97);

    for (int i = 0; i < 97; ++i)
    {
        const auto& e = expected[(size_t) i];
        // Adds the parameter's id to any failure in this pass of the loop, which would otherwise
        // show only the shared line.
        SCOPED_TRACE (e.id);
        // The id, range and version hint belong to the derived class, so the cast has to succeed
        // before anything else is read. A failed assertion here ends the test, leaving later
        // parameters unchecked.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (ranged, nullptr);

        EXPECT_EQ (ranged->getParameterID(), e.id);
        // The argument is a length limit, well above the longest expected name, so nothing is cut
        // off.
        EXPECT_EQ (ranged->getName (100), e.name);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_EQ (ranged->getLabel(), "");
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);
        // Compares addresses: looking up the id must lead to the very object at this position.
        EXPECT_EQ (parameters[i], processor.apvts.getParameter (e.id));

        const auto& range = ranged->getNormalisableRange();
        EXPECT_EQ (range.start, e.minimum);
        EXPECT_EQ (range.end, e.maximum);
        // Skewed ranges store the default normalised, so its plain value comes back within rounding.
        const float tolerance = 1.0e-5f * std::max (1.0f, std::abs (e.defaultValue));
        // The tolerance grows with the default: 0.07 for a cutoff of 7000, but 0.00001 for
        // defaults of size 1 or less.
        EXPECT_NEAR (range.convertFrom0to1 (ranged->getDefaultValue()), e.defaultValue, tolerance);
        EXPECT_NEAR (processor.apvts.getRawParameterValue (e.id)->load(), e.defaultValue, tolerance);

        switch (e.kind)
        {
            case Kind::boolean:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr);
                break;
            case Kind::integer:
                EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (ranged), nullptr);
                break;
            case Kind::choice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged);
                ASSERT_NE (choice, nullptr);
                // Guards the dereferences below, and fails if a choice row is added without a list
                // for its id.
                ASSERT_NE (expectedChoices (e.id), nullptr);
                EXPECT_EQ (choice->choices, *expectedChoices (e.id));
                // Ties the default index to its text: 3 for "DLY_DIV" must read "1/8 dotted".
                EXPECT_EQ (choice->getCurrentValueAsText(), (*expectedChoices (e.id))[juce::roundToInt (e.defaultValue)]);
                break;
            }
            case Kind::real:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr);
                // An interval of zero means that values are not snapped to steps.
                EXPECT_EQ (range.interval, 0.0f);
                EXPECT_EQ (range.skew, e.skew);
                EXPECT_FALSE (range.symmetricSkew);
                break;
        }
    }
}

TEST (ParameterLayout, DeckIdsAndHostIndices)
{
    // Decks count from 0 in code but from 1 in the id.
    EXPECT_EQ (deckParamId (0, "PAN"), "D1_PAN");
    EXPECT_EQ (deckParamId (2, "AR"), "D3_AR");

    QuenlorAudioProcessor processor;
    // The lookup result is used directly, so pass only ids that exist in the layout.
    auto indexOf = [&] (const juce::String& id) { return processor.apvts.getParameter (id)->getParameterIndex(); };
    EXPECT_EQ (indexOf ("D1_ON"), 0);
    // Deck 2 starts at 22, and the source is its second row.
    EXPECT_EQ (indexOf ("D2_SRC"), 23);
    EXPECT_EQ (indexOf ("LFO_SHAPE"), 66);
    // The last of 97 parameters. Inserting one anywhere earlier shifts this index.
    EXPECT_EQ (indexOf ("VOLUME"), 96);
}

TEST (ParameterLayout, ChoiceListsAreSharedStatics)
{
    // Two calls must return a reference to the same object, not equal copies.
    EXPECT_EQ (&getSourceNames(), &getSourceNames());
    EXPECT_EQ (getSourceNames(), sources);
    EXPECT_EQ (getSourceNames().size(), 12);

    // Two instances read one list; each parameter holds its own copy.
    QuenlorAudioProcessor a, b;
    auto* srcA = dynamic_cast<juce::AudioParameterChoice*> (a.apvts.getParameter ("D1_SRC"));
    auto* srcB = dynamic_cast<juce::AudioParameterChoice*> (b.apvts.getParameter ("D1_SRC"));
    EXPECT_EQ (srcA->choices, srcB->choices);
    // Equal contents but different addresses show that the parameter does not refer to the shared
    // list itself.
    EXPECT_NE (&srcA->choices, &getSourceNames());
}
