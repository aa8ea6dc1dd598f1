#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ProcessorRig.h"
#include "SignalMeasure.h"
#include "processor/effects/Chorus.h"
#include "processor/effects/ReverbSection.h"
#include "processor/effects/TapeEcho.h"
#include "processor/vector/SoftClip.h"

// Which parameter reaches which setting. Every parameter gets a value no other parameter
// shares (a switch or a choice list at one of its ends), so a setting read from its
// neighbour, from another deck or through a wrong index shows as a wrong value. Each
// setting is then read back where the processor keeps it and compared with the value of
// its own parameter. Two passes put every choice list at both of its ends.

namespace
{
constexpr int passes = 2;

/** A whole-numbered parameter (switch, choice or integer) at the ends of its range. Slot 0
    goes from the low end in the first pass to the high end in the second, slot 1 the other
    way round, and slot 2 stays inside the range (on, for a switch). The decks take slots 0,
    1 and 2, so no two decks agree in both passes; the globals alternate between slots 0
    and 1 in layout order, so a synced echo and a free one are both heard. */
float wholeValue (float lowest, float highest, int slot, int pass)
{
    if (slot == 2)
        return highest - lowest < 2.0f ? highest : lowest + (pass == 0 ? 2.0f : 1.0f);

    return (slot == 1) == (pass == 0) ? highest : lowest;
}

/** A continuous parameter somewhere inside its range, a different place for every
    parameter and pass (steps of the golden ratio never meet). */
float continuousValue (const juce::RangedAudioParameter& parameter, int index, int pass)
{
    const auto step = 0.6180339887 * (double) (index + 1 + 97 * pass);
    const auto normalised = 0.05 + 0.9 * (step - std::floor (step));
    return parameter.convertFrom0to1 ((float) normalised);
}

/** The value no other parameter shares, for the parameter at this index of the layout. */
float distinctiveValue (QuenlorAudioProcessor& processor, int index, int pass)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
    const auto& range = parameter->getNormalisableRange();

    if (dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr)
        return continuousValue (*parameter, index, pass);

    const auto id = parameter->getParameterID();
    const bool deckParameter = id.startsWith ("D") && id[2] == '_';
    const int slot = deckParameter ? id[1] - '1' : index % 2;
    return wholeValue (range.start, range.end, slot, pass);
}

juce::String idAt (QuenlorAudioProcessor& processor, int index)
{
    return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index])->getParameterID();
}

void setDistinctiveValues (ProcessorRig& rig, int pass)
{
    for (int i = 0; i < rig.processor.getParameters().size(); ++i)
        rig.set (idAt (rig.processor, i), distinctiveValue (rig.processor, i, pass));
}

template <auto field>
double deckField (const DeckSettings& settings)
{
    return (double) (settings.*field);
}

/** Each deck setting, with the suffix of the parameter it must come from. */
const std::vector<std::pair<const char*, double (*) (const DeckSettings&)>>& deckFields()
{
    // clang-format off
    static const std::vector<std::pair<const char*, double (*) (const DeckSettings&)>> fields {
        { "ON", deckField<&DeckSettings::on> },           { "SRC", deckField<&DeckSettings::source> },
        { "SEMI", deckField<&DeckSettings::semitones> },  { "FINE", deckField<&DeckSettings::fine> },
        { "LEVEL", deckField<&DeckSettings::level> },     { "PAN", deckField<&DeckSettings::pan> },
        { "PW", deckField<&DeckSettings::pulseWidth> },   { "FORM", deckField<&DeckSettings::formant> },
        { "FTYPE", deckField<&DeckSettings::filterType> }, { "CUT", deckField<&DeckSettings::cutoff> },
        { "RES", deckField<&DeckSettings::resonance> },   { "FENV", deckField<&DeckSettings::filterEnvAmount> },
        { "FKEY", deckField<&DeckSettings::keyTracking> }, { "VEL", deckField<&DeckSettings::velocitySensitivity> },
        { "FA", deckField<&DeckSettings::filterAttack> }, { "FD", deckField<&DeckSettings::filterDecay> },
        { "FS", deckField<&DeckSettings::filterSustain> }, { "FR", deckField<&DeckSettings::filterRelease> },
        { "AA", deckField<&DeckSettings::ampAttack> },    { "AD", deckField<&DeckSettings::ampDecay> },
        { "AS", deckField<&DeckSettings::ampSustain> },   { "AR", deckField<&DeckSettings::ampRelease> },
    };
    // clang-format on
    return fields;
}

/** Each voice-wide setting, with the parameter it must come from. */
const std::vector<std::pair<const char*, float GlobalVoiceSettings::*>>& globalFields()
{
    // clang-format off
    static const std::vector<std::pair<const char*, float GlobalVoiceSettings::*>> fields {
        { "GLIDE", &GlobalVoiceSettings::glide },          { "LFO_PITCH", &GlobalVoiceSettings::lfoPitch },
        { "LFO_FILT", &GlobalVoiceSettings::lfoFilter },   { "LFO_AMP", &GlobalVoiceSettings::lfoAmp },
        { "T_WOW", &GlobalVoiceSettings::tapeWow },        { "T_FLUT", &GlobalVoiceSettings::tapeFlutter },
        { "T_HISS", &GlobalVoiceSettings::tapeHiss },      { "T_AGE", &GlobalVoiceSettings::tapeAge },
        { "T_START", &GlobalVoiceSettings::tapeStartLag }, { "T_LEN", &GlobalVoiceSettings::tapeLength },
        { "T_SPEED", &GlobalVoiceSettings::tapeSpeed },
    };
    // clang-format on
    return fields;
}
} // namespace

TEST (ParameterRouting, EveryDeckAndVoiceParameterReachesItsOwnSetting)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;

    for (int pass = 0; pass < passes; ++pass)
    {
        SCOPED_TRACE (testing::Message() << "pass " << pass);
        ProcessorRig rig (sampleRate);
        setDistinctiveValues (rig, pass);
        rig.block (blockSize);

        // The parameter's own plain value: the index of a choice, 0 or 1 for a switch.
        auto value = [&] (const juce::String& id) { return (double) rig.raw (id); };

        // The values must tell the settings apart, or a swap could pass unseen.
        std::set<double> continuousValues;
        for (auto* parameter : rig.processor.getParameters())
        {
            if (auto* real = dynamic_cast<juce::AudioParameterFloat*> (parameter))
            {
                EXPECT_TRUE (continuousValues.insert (real->get()).second) << real->getParameterID();
            }
        }

        for (int deck = 0; deck < 3; ++deck)
            for (const auto& [suffix, read] : deckFields())
            {
                const auto id = "D" + juce::String (deck + 1) + "_" + suffix;
                EXPECT_EQ (read (rig.probe.deckSettings()[(size_t) deck]), value (id)) << id;
            }

        for (const auto& [id, field] : globalFields())
            EXPECT_EQ ((double) (rig.probe.globalSettings().*field), value (id)) << id;

        EXPECT_EQ (rig.probe.bendRange(), value ("BEND"));
        EXPECT_EQ (rig.probe.modWheelVibrato(), value ("LFO_MW"));

        // The output gain is the volume in decibels.
        EXPECT_NEAR (rig.probe.volume().getTargetValue(), std::pow (10.0, value ("VOLUME") / 20.0), 1.0e-6);

        // The LFO runs at its rate: after the block its phase is the block's cycles.
        const auto cycles = blockSize * value ("LFO_RATE") / sampleRate;
        ASSERT_LT (cycles, 1.0);
        EXPECT_NEAR (rig.probe.lfoPhase(), cycles, 1.0e-9);

        // Its shape at the two ends of the list: a sine, or a random value that holds at
        // zero until the phase first wraps.
        const auto shape = value ("LFO_SHAPE");
        for (int i = 0; i < blockSize; ++i)
        {
            const auto phase = (i + 1) * value ("LFO_RATE") / sampleRate;
            const auto expected = shape == 0.0 ? std::sin (measure::twoPi * phase) : 0.0;
            ASSERT_NEAR (rig.probe.lfoValues()[i], expected, 2.0e-6) << "shape " << shape << ", sample " << i;
        }
    }
}
