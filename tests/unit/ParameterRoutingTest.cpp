#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <tuple>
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
    way round, and slot 2 stays inside the range (on, for a switch). */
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

/** The decks take slots 0, 1 and 2, so no two decks agree in both passes. Among the
    globals, the echo is synced in the first pass (its division heard) and free in the
    second (its own time heard), and ping-pong goes the other way. */
int globalSlot (const juce::String& id)
{
    return id == "DLY_SYNC" || id == "CH_MODE" || id == "BEND" ? 1 : 0;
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
    const int slot = deckParameter ? id[1] - '1' : globalSlot (id);
    return wholeValue (range.start, range.end, slot, pass);
}

int indexOf (QuenlorAudioProcessor& processor, const juce::String& id)
{
    return processor.apvts.getParameter (id)->getParameterIndex();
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

/** The parameters that the effects and the output stage read while the block runs. */
const std::vector<juce::String> effectParameterIds { "CH_MODE", "DLY_MIX", "DLY_SYNC", "DLY_DIV", "DLY_MS",
                                                     "DLY_FB", "DLY_TONE", "DLY_WOB", "DLY_PING", "REV_MIX",
                                                     "REV_SIZE", "REV_DAMP", "REV_PRE", "REV_TONE", "REV_WIDTH",
                                                     "VOLUME" };

/** What went into the output stage's clipper, from what came out of it: the clipper is
    tanh (3 atanh (x / 3)) written as a ratio, so its inverse is 3 tanh (atanh (y) / 3). */
double unclipped (float y)
{
    return 3.0 * std::tanh (std::atanh ((double) y) / 3.0);
}

/** The echo time the delay parameters ask for, with no host tempo (120 beats a minute):
    the free time, or the synced note value "1/n", which lasts 4 / n beats. */
float echoTimeMs (ProcessorRig& rig)
{
    if (rig.raw ("DLY_SYNC") < 0.5f)
        return rig.raw ("DLY_MS");

    const auto division = rig.processor.apvts.getParameter ("DLY_DIV")->getCurrentValueAsText();
    jassert (division.startsWith ("1/") && division.containsOnly ("1/0123456789"));
    return (float) (4.0 / division.fromFirstOccurrenceOf ("/", false, false).getDoubleValue() * 60000.0 / 120.0);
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

// The effects take their parameters while the block runs. The processor with every effect
// parameter at its distinctive value must sound like its own voices without effects (a
// twin playing the same notes, its output unclipped) run through a chorus, a tape echo and
// a reverb of their own, each given the values of the parameters it should hear.
TEST (ParameterRouting, EveryEffectParameterReachesItsOwnEffect)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    const int length = (int) (1.5 * sampleRate);

    for (int pass = 0; pass < passes; ++pass)
    {
        SCOPED_TRACE (testing::Message() << "pass " << pass);
        ProcessorRig wet (sampleRate), dry (sampleRate);

        for (auto* rig : { &wet, &dry })
        {
            rig->useSingleDeck (Source::saw);
            rig->set ("D1_LEVEL", 0.3f);
            rig->set ("D1_AD", 0.2f);
            rig->set ("D1_AS", 0.4f);
        }

        for (const auto& id : effectParameterIds)
        {
            wet.set (id, distinctiveValue (wet.processor, indexOf (wet.processor, id), pass));
            dry.set (id, 0.0f); // every effect off, at 0 dB
        }

        EXPECT_EQ (wet.raw ("DLY_SYNC"), pass == 0 ? 1.0f : 0.0f); // a synced echo, then a free one

        // Preparing again starts the volume at its setting, with no ramp towards it.
        for (auto* rig : { &wet, &dry })
        {
            rig->prepare (sampleRate, blockSize);
            rig->run (length, blockSize, { ProcessorRig::noteOn (0, 48), ProcessorRig::noteOn (0, 55), ProcessorRig::noteOn (0, 64), ProcessorRig::noteOff (9000, 55) });
        }

        Chorus chorus;
        TapeEcho echo;
        ReverbSection reverb;
        chorus.prepare (sampleRate);
        echo.prepare (sampleRate);
        reverb.prepare (sampleRate);

        std::vector<float> left (dry.left.size()), right (dry.right.size());
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = (float) unclipped (dry.left[i]);
            right[i] = (float) unclipped (dry.right[i]);
        }

        for (int start = 0; start < length; start += blockSize)
        {
            const int n = std::min (blockSize, length - start);
            auto* l = left.data() + start;
            auto* r = right.data() + start;
            chorus.process (l, r, n, (int) wet.raw ("CH_MODE"));
            echo.process (l, r, n, echoTimeMs (wet), wet.raw ("DLY_FB"), wet.raw ("DLY_TONE"), wet.raw ("DLY_WOB"),
                          wet.raw ("DLY_MIX"), wet.raw ("DLY_PING") > 0.5f);
            reverb.process (l, r, n, wet.raw ("REV_SIZE"), wet.raw ("REV_DAMP"), wet.raw ("REV_PRE"),
                            wet.raw ("REV_TONE"), wet.raw ("REV_WIDTH"), wet.raw ("REV_MIX"));
        }

        const auto gain = std::pow (10.0, wet.raw ("VOLUME") / 20.0);
        double largestError = 0.0, largestEffect = 0.0;

        for (size_t i = 0; i < left.size(); ++i)
        {
            for (const auto& [heard, expected, voices] : { std::tuple { wet.left[i], left[i], dry.left[i] },
                                                           std::tuple { wet.right[i], right[i], dry.right[i] } })
            {
                largestError = std::max (largestError, (double) std::abs (heard - softClip ((float) (gain * expected))));
                largestEffect = std::max (largestEffect, (double) std::abs (heard - voices));
            }
        }

        std::cout << "[          ] pass " << pass << ": largest difference " << largestError
                  << ", largest change by the effects " << largestEffect << std::endl;
        EXPECT_GT (largestEffect, 0.1);
        EXPECT_LT (largestError, 1.0e-5);
    }
}
