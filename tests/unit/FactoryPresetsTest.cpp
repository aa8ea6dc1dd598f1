/*
 * Checks the factory preset table and what loading a preset does to the processor's parameters.
 * The first two tests read the table itself: its order, its sizes, and whether its ids and values
 * fit the parameters the processor declares. The others load presets and look at the outcome,
 * either as parameter values or, through ProcessorRig, as the settings that arrive after a block
 * has been rendered. The expected counts and names are written out here, so a change to the table
 * needs a matching change in these tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "ProcessorRig.h"
#include "presets/FactoryPresets.h"
#include "processor/QuenlorAudioProcessor.h"

namespace
{
// Gives the value in the parameter's own units, not the normalised 0 to 1 form. The id must exist,
// since the pointer is dereferenced unchecked.
float plainValue (QuenlorAudioProcessor& p, const juce::String& id)
{
    return p.apvts.getRawParameterValue (id)->load();
}
} // namespace

TEST (FactoryPresets, TableShapeCategoriesAndCounts)
{
    const auto& presets = getFactoryPresets();
    // Compares addresses: repeated calls must return the same table, not a rebuilt copy.
    EXPECT_EQ (&presets, &getFactoryPresets());
    ASSERT_EQ (presets.size(), 61u);

    // Categories stand in runs, in this order and with these sizes.
    const std::vector<std::pair<std::string, int>> runs {
        // clang-format off
        { "INIT", 1 }, { "FLUTES", 6 }, { "STRINGS", 8 }, { "CHOIRS", 8 }, { "BRASS & VIBES", 6 },
        { "LAYERS", 8 }, { "ANALOG TAPE", 10 }, { "CINEMATIC", 8 }, { "DARKWAVE", 6 } };
    // clang-format on
    size_t index = 0;
    // index carries on across the runs. Their sizes add up to 61, the size asserted above, so the
    // loop covers the whole table without running past it.
    for (const auto& [category, count] : runs)
        for (int i = 0; i < count; ++i, ++index)
            EXPECT_EQ (std::string (presets[index].category), category) << "entry " << index;

    EXPECT_STREQ (presets[0].name, "Init");
    ASSERT_EQ (presets[0].values.size(), 1u);
    EXPECT_STREQ (presets[0].values[0].first, "D1_ON");
    EXPECT_EQ (presets[0].values[0].second, 1.0f);
    // Spot checks tie names to indices: 1 opens the flutes, 30 is the second of the layers (which
    // start at 29), and 60 is the last entry.
    EXPECT_STREQ (presets[1].name, "Pastoral Flute");
    EXPECT_STREQ (presets[30].name, "Floating Cathedral");
    EXPECT_STREQ (presets[60].name, "Tape Wraith");

    size_t pairs = 0;
    for (const auto& p : presets)
        pairs += p.values.size();
    EXPECT_EQ (pairs, 1017u);
}

TEST (FactoryPresets, EveryPairIsAValidParameterInsideItsRange)
{
    QuenlorAudioProcessor processor;
    const auto& presets = getFactoryPresets();
    std::set<juce::String> listed;

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& preset = presets[i];
        SCOPED_TRACE (preset.name);
        ASSERT_GE (preset.values.size(), 1u);
        ASSERT_LE (preset.values.size(), 28u);
        EXPECT_STREQ (preset.values.front().first, "D1_ON");
        EXPECT_EQ (preset.values.front().second, 1.0f);

        // Init is left out because it lists nothing but D1_ON.
        if (i > 0)
        {
            EXPECT_STREQ (preset.values.back().first, "VOLUME");
            std::vector<juce::String> switches;
            for (const auto& [id, value] : preset.values)
                if (juce::String (id).endsWith ("_ON"))
                    switches.push_back (id);
            // Vector equality also checks the order and rules out a missing or repeated deck
            // switch.
            EXPECT_EQ (switches, (std::vector<juce::String> { "D1_ON", "D2_ON", "D3_ON" }));
        }

        std::set<juce::String> seen;
        for (const auto& [id, value] : preset.values)
        {
            SCOPED_TRACE (id);
            EXPECT_TRUE (seen.insert (id).second) << "listed twice";
            listed.insert (id);

            // An unknown id gives null; the assertion then ends the test before the range is read.
            auto* parameter = processor.apvts.getParameter (id);
            ASSERT_NE (parameter, nullptr);
            const auto& range = parameter->getNormalisableRange();
            EXPECT_GE (value, range.start);
            EXPECT_LE (value, range.end);
            // Snapping leaves every stored value where it is: choices, ints and switches are whole.
            EXPECT_EQ (range.snapToLegalValue (value), value);
            if (dynamic_cast<juce::AudioParameterFloat*> (parameter) == nullptr)
            {
                EXPECT_EQ (value, std::round (value));
            }
        }
    }

    // Parameters no preset sets, so they stay at their defaults whichever preset is loaded.
    const std::set<juce::String> neverListed {
        "D1_FINE", "D1_PW", "D1_FKEY", "D1_VEL", "D1_FR", "D2_FKEY", "D2_VEL", "D2_FR", "D2_AD", "D3_FINE",
        "D3_PW", "D3_FORM", "D3_RES", "D3_FKEY", "D3_VEL", "D3_FR", "LFO_SHAPE", "LFO_RATE", "LFO_PITCH",
        "LFO_FILT", "LFO_AMP", "LFO_MW", "BEND", "T_FLUT", "T_SPEED", "DLY_TONE", "REV_TONE", "REV_WIDTH"
    };
    for (auto* parameter : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        // Exactly one of the two must be true. A new parameter that is neither used by a preset
        // nor added to neverListed fails here, as does one of these ids once a preset starts to
        // use it.
        EXPECT_NE (listed.count (id) > 0, neverListed.count (id) > 0) << id;
    }
}

// A listed value reaches the voices as the very float the table holds, not a neighbour of
// it: on a range from 0 to 1 it passes through the normalised form unchanged, and a value
// at the top of its range is not held below it.
TEST (FactoryPresets, ListedValuesReachTheVoicesExactly)
{
    ProcessorRig rig;
    const auto& presets = getFactoryPresets();

    ASSERT_STREQ (presets[1].name, "Pastoral Flute");
    rig.processor.loadFactoryPreset (1);
    // The probe is read after a rendered block, so the check covers the path from the loaded
    // parameters to the deck settings.
    rig.block (64);
    EXPECT_EQ (rig.probe.deckSettings()[0].level, 0.85f);
    EXPECT_EQ (rig.probe.deckSettings()[0].ampSustain, 0.85f);

    ASSERT_STREQ (presets[28].name, "Brass Stab");
    ASSERT_STREQ (presets[28].values.back().first, "VOLUME");
    ASSERT_EQ (presets[28].values.back().second, 6.0f);
    rig.processor.loadFactoryPreset (28);
    rig.block (64);
    EXPECT_EQ (rig.raw ("VOLUME"), 6.0f);
    // 6 dB is a factor of about 1.9953. Reading the target value keeps any ramp towards it out of
    // the comparison.
    EXPECT_NEAR (rig.probe.volume().getTargetValue(), std::pow (10.0, 6.0 / 20.0), 1.0e-6); // twice the amplitude
}

TEST (FactoryPresets, LoadingResetsUnlistedParametersToDefaults)
{
    QuenlorAudioProcessor processor;
    const auto& presets = getFactoryPresets();

    // One processor goes through all the presets. Before each load, the parameters are moved at
    // least 0.4 away from their defaults in normalised form (a default of 0.5 goes to 0.9, one of
    // 1 to 0.1), so one that the load fails to reset stands out.
    for (int i = 0; i < (int) presets.size(); ++i)
    {
        SCOPED_TRACE (presets[(size_t) i].name);

        // Push every parameter away from its default first.
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue() > 0.5f ? 0.1f : 0.9f);

        processor.loadFactoryPreset (i);

        std::map<juce::String, float> listed;
        for (const auto& [id, value] : presets[(size_t) i].values)
            listed[id] = value;

        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto id = ranged->getParameterID();
            // The default is stored normalised and has to be converted to plain units to compare
            // with table values. The tolerance below grows with the value: 2.0e-5 up to a
            // magnitude of 1, and 1.2e-4 for a value of 6.
            const auto expected = listed.count (id) ? listed[id]
                                                    : ranged->convertFrom0to1 (ranged->getDefaultValue());
            // Values travel through the normalised form, which rounds skewed ranges slightly.
            EXPECT_NEAR (plainValue (processor, id), expected, 2.0e-5f * std::max (1.0f, std::abs (expected))) << id;
        }
    }
}

TEST (FactoryPresets, InitLeavesEveryParameterAtItsDefault)
{
    QuenlorAudioProcessor processor;
    // Loading another preset first gives Init something to undo; on a new processor the check
    // could pass without any reset. As Init sets D1_ON to 1, it also requires that switch to be on
    // by default.
    processor.loadFactoryPreset (5);
    processor.loadFactoryPreset (0);
    for (auto* parameter : processor.getParameters())
        EXPECT_NEAR (parameter->getValue(), parameter->getDefaultValue(), 1.0e-6f)
            << dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
}
