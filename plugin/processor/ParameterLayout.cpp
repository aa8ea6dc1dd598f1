/*
 * Turns two constant tables into the layout from which the processor builds its parameter tree.
 * createParameterLayout runs through the deck table once per deck and then through the global
 * table, handing each row to addParameter. That function looks at the row's kind, converts its
 * float columns to the types needed and calls one of the four add functions, which create the JUCE
 * parameter and give it to the layout. Choice rows also pass through choiceList, which fetches the
 * texts from one of the name getters. Those getters return references to lists built on first use,
 * so a list's order is what gives a choice value its meaning.
 */
#include "ParameterLayout.h"

namespace
{
// Selects the JUCE parameter class for a row and which of its columns count: a real row uses all
// the numbers, an integer row ignores the skew, and boolean and choice rows use only the default.
enum class Kind
{
    boolean,
    choice,
    integer,
    real
};

// Names the text list of a choice row. The tables are constexpr and so cannot hold a
// juce::StringArray; they hold this tag, which choiceList resolves at run time.
enum class List
{
    // For rows of any other kind, where the list is not looked up.
    none,
    sources,
    filterTypes,
    lfoShapes,
    chorusModes,
    delayDivisions
};

// One row stands for three parameters, one per deck, which differ only in ID, name and default.
struct DeckParameter
{
    // Joined to the deck number by deckParamId, so "LEVEL" becomes "D1_LEVEL", "D2_LEVEL" and
    // "D3_LEVEL".
    const char* suffix;
    const char* label;
    Kind kind;
    List list;
    // In plain units, not normalised. For a choice row the maximum only documents the last index,
    // since the real range follows from the length of the list: 11 for the 12 sources. Keep the
    // two in step by hand.
    float minimum, maximum, skew;
    // Indexed by the zero-based deck. Choices hold an index and booleans 0 or 1: the source
    // defaults 1, 0 and 4 are "Strings", "Flute" and "Choir", and the "ON" defaults start deck 1
    // alone.
    float defaults[3]; // deck 1, 2, 3
};

// The same columns for a parameter that exists once: the ID and name are used exactly as written,
// and there is a single default.
struct GlobalParameter
{
    const char* id;
    const char* name;
    Kind kind;
    List list;
    float minimum, maximum, skew;
    float defaultValue;
};

// clang-format off
constexpr DeckParameter deckParameters[] =
{
    // suffix   label                   kind            list                minimum   maximum  skew   defaults (deck 1, 2, 3)
    { ParamId::Deck::on,    "On",                   Kind::boolean,  List::none,          0.0f,     1.0f,    1.0f,  { 1.0f, 0.0f, 0.0f } },
    { ParamId::Deck::source,   "Source",               Kind::choice,   List::sources,       0.0f,    11.0f,    1.0f,  { 1.0f, 0.0f, 4.0f } },
    { ParamId::Deck::semitones,  "Tune (semitones)",     Kind::integer,  List::none,        -24.0f,    24.0f,    1.0f,  { 0.0f, 0.0f, 0.0f } },
    { ParamId::Deck::fine,  "Fine Tune (cents)",    Kind::real,     List::none,       -100.0f,   100.0f,    1.0f,  { 0.0f, 0.0f, 0.0f } },
    { ParamId::Deck::level, "Level",                Kind::real,     List::none,          0.0f,     1.0f,    1.0f,  { 0.8f, 0.6f, 0.6f } },
    { ParamId::Deck::pan,   "Pan",                  Kind::real,     List::none,         -1.0f,     1.0f,    1.0f,  { 0.0f, 0.0f, 0.0f } },
    { ParamId::Deck::pulseWidth,    "Pulse Width",          Kind::real,     List::none,          0.05f,    0.95f,   1.0f,  { 0.5f, 0.5f, 0.5f } },
    { ParamId::Deck::formant,  "Formant (semitones)",  Kind::real,     List::none,        -12.0f,    12.0f,    1.0f,  { 0.0f, 0.0f, 0.0f } },
    { ParamId::Deck::filterType, "Filter",               Kind::choice,   List::filterTypes,   0.0f,     6.0f,    1.0f,  { 0.0f, 0.0f, 0.0f } },
    { ParamId::Deck::cutoff,   "Cutoff",               Kind::real,     List::none,         20.0f, 20000.0f,    0.23f, { 7000.0f, 7000.0f, 7000.0f } },
    { ParamId::Deck::resonance,   "Resonance",            Kind::real,     List::none,          0.0f,     1.0f,    1.0f,  { 0.15f, 0.15f, 0.15f } },
    { ParamId::Deck::filterEnvAmount,  "Filter Envelope",      Kind::real,     List::none,         -1.0f,     1.0f,    1.0f,  { 0.0f, 0.0f, 0.0f } },
    { ParamId::Deck::keyTracking,  "Key Tracking",         Kind::real,     List::none,          0.0f,     1.0f,    1.0f,  { 0.5f, 0.5f, 0.5f } },
    { ParamId::Deck::velocity,   "Velocity",             Kind::real,     List::none,          0.0f,     1.0f,    1.0f,  { 0.5f, 0.5f, 0.5f } },
    { ParamId::Deck::filterAttack,    "Filter Attack",        Kind::real,     List::none,          0.001f,  10.0f,    0.18f, { 0.02f, 0.02f, 0.02f } },
    { ParamId::Deck::filterDecay,    "Filter Decay",         Kind::real,     List::none,          0.001f,  10.0f,    0.18f, { 0.4f, 0.4f, 0.4f } },
    { ParamId::Deck::filterSustain,    "Filter Sustain",       Kind::real,     List::none,          0.0f,     1.0f,    1.0f,  { 0.5f, 0.5f, 0.5f } },
    { ParamId::Deck::filterRelease,    "Filter Release",       Kind::real,     List::none,          0.001f,  15.0f,    0.2f,  { 0.5f, 0.5f, 0.5f } },
    { ParamId::Deck::ampAttack,    "Amp Attack",           Kind::real,     List::none,          0.001f,  10.0f,    0.18f, { 0.12f, 0.12f, 0.12f } },
    { ParamId::Deck::ampDecay,    "Amp Decay",            Kind::real,     List::none,          0.001f,  10.0f,    0.18f, { 0.4f, 0.4f, 0.4f } },
    { ParamId::Deck::ampSustain,    "Amp Sustain",          Kind::real,     List::none,          0.0f,     1.0f,    1.0f,  { 0.85f, 0.85f, 0.85f } },
    { ParamId::Deck::ampRelease,    "Amp Release",          Kind::real,     List::none,          0.001f,  15.0f,    0.2f,  { 0.8f, 0.8f, 0.8f } },
};

// These follow the 66 deck parameters, in this order. A choice default is an index into its list:
// 3 for the delay division is "1/8 dotted".
constexpr GlobalParameter globalParameters[] =
{
    // id            name                                  kind            list                   minimum   maximum  skew   default
    { ParamId::lfoShape, "LFO Shape",                          Kind::choice,   List::lfoShapes,        0.0f,     4.0f,    1.0f,   0.0f },
    { ParamId::lfoRate,  "LFO Rate",                           Kind::real,     List::none,             0.05f,   20.0f,    0.35f,  5.0f },
    { ParamId::lfoPitch, "LFO to Pitch (semitones)",           Kind::real,     List::none,             0.0f,     2.0f,    1.0f,   0.0f },
    { ParamId::lfoFilter,  "LFO to Filter (octaves)",            Kind::real,     List::none,             0.0f,     3.0f,    1.0f,   0.0f },
    { ParamId::lfoAmp,   "LFO to Amplitude",                   Kind::real,     List::none,             0.0f,     1.0f,    1.0f,   0.0f },
    { ParamId::lfoModWheel,    "Mod Wheel to Vibrato (semitones)",   Kind::real,     List::none,             0.0f,     2.0f,    1.0f,   0.6f },
    { ParamId::glide,     "Glide (s)",                          Kind::real,     List::none,             0.0f,     2.0f,    0.4f,   0.0f },
    { ParamId::bend,      "Pitch Bend Range",                   Kind::integer,  List::none,             1.0f,    12.0f,    1.0f,   2.0f },
    { ParamId::tapeWow,     "Tape Wow",                           Kind::real,     List::none,             0.0f,     1.0f,    1.0f,   0.3f },
    { ParamId::tapeFlutter,    "Tape Flutter",                       Kind::real,     List::none,             0.0f,     1.0f,    1.0f,   0.3f },
    { ParamId::tapeHiss,    "Tape Hiss",                          Kind::real,     List::none,             0.0f,     1.0f,    1.0f,   0.2f },
    { ParamId::tapeAge,     "Tape Age",                           Kind::real,     List::none,             0.0f,     1.0f,    1.0f,   0.25f },
    { ParamId::tapeStartLag,   "Tape Start Lag",                     Kind::real,     List::none,             0.0f,     1.0f,    1.0f,   0.3f },
    { ParamId::tapeLength,     "Tape Length (s, 9 = endless)",       Kind::real,     List::none,             1.0f,     9.0f,    1.0f,   9.0f },
    { ParamId::tapeSpeed,   "Tape Speed (cents)",                 Kind::real,     List::none,          -200.0f,   200.0f,    1.0f,   0.0f },
    { ParamId::chorusMode,   "Chorus",                             Kind::choice,   List::chorusModes,      0.0f,     3.0f,    1.0f,   0.0f },
    { ParamId::delayMix,   "Delay Mix",                          Kind::real,     List::none,             0.0f,     1.0f,    1.0f,   0.0f },
    { ParamId::delaySync,  "Delay Sync",                         Kind::boolean,  List::none,             0.0f,     1.0f,    1.0f,   0.0f },
    { ParamId::delayDivision,   "Delay Sync Time",                    Kind::choice,   List::delayDivisions,   0.0f,     7.0f,    1.0f,   3.0f },
    { ParamId::delayMs,    "Delay Time (ms)",                    Kind::real,     List::none,            20.0f,  1500.0f,    0.5f, 380.0f },
    { ParamId::delayFeedback,    "Delay Feedback",                     Kind::real,     List::none,             0.0f,     0.95f,   1.0f,   0.38f },
    { ParamId::delayTone,  "Delay Tone",                         Kind::real,     List::none,             0.0f,     1.0f,    1.0f,   0.45f },
    { ParamId::delayWobble,   "Delay Wobble",                       Kind::real,     List::none,             0.0f,     1.0f,    1.0f,   0.25f },
    { ParamId::delayPingPong,  "Delay Ping-Pong",                    Kind::boolean,  List::none,             0.0f,     1.0f,    1.0f,   0.0f },
    { ParamId::reverbMix,   "Reverb Mix",                         Kind::real,     List::none,             0.0f,     1.0f,    1.0f,   0.0f },
    { ParamId::reverbSize,  "Reverb Size",                        Kind::real,     List::none,             0.0f,     1.0f,    1.0f,   0.6f },
    { ParamId::reverbDamping,  "Reverb Damping",                     Kind::real,     List::none,             0.0f,     1.0f,    1.0f,   0.5f },
    { ParamId::reverbPreDelay,   "Reverb Pre-Delay (ms)",              Kind::real,     List::none,             0.0f,   150.0f,    1.0f,  20.0f },
    { ParamId::reverbTone,  "Reverb Tone",                        Kind::real,     List::none,             0.0f,     1.0f,    1.0f,   0.6f },
    { ParamId::reverbWidth, "Reverb Width",                       Kind::real,     List::none,             0.0f,     1.0f,    1.0f,   1.0f },
    { ParamId::volume,    "Volume (dB)",                        Kind::real,     List::none,           -24.0f,     6.0f,    1.0f,   0.0f },
};
// clang-format on

const juce::StringArray& choiceList (List list)
{
    // There is no default label, so a compiler that checks switches over enums can point out a
    // List value added without a case here.
    switch (list)
    {
        // clang-format off
        case List::sources:         return getSourceNames();
        case List::filterTypes:     return getFilterTypeNames();
        case List::lfoShapes:       return getLfoShapeNames();
        case List::chorusModes:     return getChorusModeNames();
        case List::delayDivisions:  return getDelayDivisionNames();
        case List::none:            break;
    }
    // clang-format on

    static const juce::StringArray none;
    // The function returns a reference, so even the empty list has to be static to outlive the
    // call.
    return none;
}

// Creates one parameter from one table row. The rows store every number as a float, so each case
// converts what its parameter class needs.
void addParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                   const juce::String& id, const juce::String& name, Kind kind, List list,
                   float minimum, float maximum, float skew, float defaultValue)
{
    switch (kind)
    {
        case Kind::boolean:
            // The table writes booleans as 0 or 1; the midpoint separates them without an exact
            // float comparison.
            addBoolParameter (layout, id, name, defaultValue >= 0.5f);
            break;
        case Kind::choice:
            // Needs a real list in the row: with List::none the parameter would have no entries to
            // choose from.
            addChoiceParameter (layout, id, name, choiceList (list), juce::roundToInt (defaultValue));
            break;
        case Kind::integer:
            addIntParameter (layout, id, name, juce::roundToInt (minimum), juce::roundToInt (maximum),
                             juce::roundToInt (defaultValue));
            break;
        case Kind::real:
            // The default comes before the skew here, while this function receives them the other
            // way round. All are floats, so a swap would compile without complaint.
            addFloatParameter (layout, id, name, minimum, maximum, defaultValue, skew);
            break;
    }
}
} // namespace

juce::String deckParamId (int deckIndex, const juce::String& suffix)
{
    // The number must become a juce::String before it is joined: adding a bare int to the literal
    // "D" would move the pointer instead. Index 2 with "CUT" gives "D3_CUT".
    return "D" + juce::String (deckIndex + 1) + "_" + suffix;
}

const juce::StringArray& getSourceNames()
{
    // Saved values are positions in this list, so inserting or moving a name changes the source of
    // existing sounds. Appending one also matters to hosts that store normalised values: index 4
    // of 12 names is 4/11, but of 13 names it would be 4/12.
    static const juce::StringArray sourceNames { "Flute", "Strings", "Violins", "Cello", "Choir", "Male Choir",
                                                 "Brass", "Vibes", "Saw", "Pulse", "Triangle", "Sine" };
    return sourceNames;
}

const juce::StringArray& getFilterTypeNames()
{
    // Index 0 is the default on all three decks. The order carries the meaning of saved values, as
    // in the source list.
    static const juce::StringArray filterTypeNames { "Moog 24", "ARP 24", "Jupiter 12", "Juno 24",
                                                     "Synthex 12", "High-pass 12", "Band-pass 12" };
    return filterTypeNames;
}

const juce::StringArray& getLfoShapeNames()
{
    static const juce::StringArray lfoShapeNames { "Sine", "Triangle", "Saw", "Square", "Random" };
    return lfoShapeNames;
}

const juce::StringArray& getChorusModeNames()
{
    // Index 0 is "Off", which is also the default.
    static const juce::StringArray chorusModeNames { "Off", "I", "II", "I + II" };
    return chorusModeNames;
}

const juce::StringArray& getDelayDivisionNames()
{
    // Ordered from longest to shortest. In quarter notes the entries are 2, 1.5, 1, 0.75, 0.667,
    // 0.5, 0.333 and 0.25, which is why the quarter triplet sits between the dotted and the plain
    // eighth.
    static const juce::StringArray delayDivisionNames { "1/2", "1/4 dotted", "1/4", "1/8 dotted",
                                                        "1/4 T", "1/8", "1/8 T", "1/16" };
    return delayDivisionNames;
}

void addBoolParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                       const juce::String& id, const juce::String& name, bool defaultValue)
{
    // The layout takes ownership of the parameter. The 1 is JUCE's version hint, which Audio Unit
    // builds use when ordering parameters: one added in a later release takes a higher hint so
    // that the existing ones keep their places. The other add functions do the same.
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultValue));
}

void addChoiceParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                         const juce::String& id, const juce::String& name,
                         juce::StringArray choices, int defaultIndex)
{
    // `choices` is this function's own copy, so handing it on cannot disturb the shared static
    // list it came from. The parameter's range runs from 0 to the number of entries minus one.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name,
                                                              std::move (choices), defaultIndex));
}

void addIntParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                      const juce::String& id, const juce::String& name,
                      int minimum, int maximum, int defaultValue)
{
    // Both limits can be reached: the bend range of 1 to 12 has twelve settings.
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 1 }, name,
                                                           minimum, maximum, defaultValue));
}

void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                        const juce::String& id, const juce::String& name,
                        float minimum, float maximum, float defaultValue, float skew)
{
    // An interval of 0 leaves the value continuous, and false makes the skew act from the minimum
    // rather than around the centre. The plain value is minimum + (maximum - minimum) * p^(1 /
    // skew) for a normalised p. The cutoff, 20 to 20000 with skew 0.23, is thus about 1001 at p =
    // 0.5, which gives the low end most of the travel; a skew of 1 is linear.
    juce::NormalisableRange<float> range (minimum, maximum, 0.0f, skew, false);
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                             range, defaultValue));
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The bound must match the size of DeckParameter::defaults, which `deck` indexes.
    for (int deck = 0; deck < 3; ++deck)
    {
        // Only the name shown to the user gets this prefix; the ID has its own short form from
        // deckParamId.
        const juce::String prefix = "Deck " + juce::String (deck + 1) + " ";

        // On the second pass (deck = 1) the level row becomes ID "D2_LEVEL", name "Deck 2 Level"
        // and default 0.6.
        for (const auto& p : deckParameters)
            addParameter (layout, deckParamId (deck, p.suffix), prefix + p.label, p.kind, p.list,
                          p.minimum, p.maximum, p.skew, p.defaults[deck]);
    }

    for (const auto& p : globalParameters)
        addParameter (layout, p.id, p.name, p.kind, p.list, p.minimum, p.maximum, p.skew, p.defaultValue);

    return layout;
}
