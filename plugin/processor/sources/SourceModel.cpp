#include "processor/sources/SourceModel.h"

#include <algorithm>
#include <cmath>

#include <juce_core/juce_core.h>

#include "processor/Choices.h"
#include "processor/sources/SourceLanes.h"
#include "processor/vector/FastMath.h"
#include "processor/vector/LaneAccess.h"
#include "processor/vector/Lanes.h"
#include "processor/vector/WideKernels.h"

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

struct Formant
{
    double hz, q;
    float gain;
};

/** What a modelled tape source is made of. Every one of them runs through its low-pass
    (Q 0.707); a one-pole cutoff of 0 means no one-pole smoother. */
struct Recipe
{
    int numSaws;
    std::array<double, SourceModel::maxSaws> sawCents;
    int numPartials;
    std::array<double, SourceModel::maxPartials> partialRatios;
    std::array<float, SourceModel::maxPartials> partialGains;
    bool partialsDecay;
    int numFormants;
    std::array<Formant, SourceModel::maxFormants> formants;
    double lowpassHz, onePoleHz;
    float noiseLevel;
    double noiseBandRatio;
    float dryLevel, outputGain;
};

// clang-format off
const std::array<Recipe, Source::numTapeSources> recipes
{ {
    // Flute
    { 0, {},                          4, { 1.0, 2.0, 3.0, 4.0 }, { 1.0f, 0.3f, 0.12f, 0.05f }, false,
      1, { { { 1400, 1.2, 0.35f } } },
      7000, 0,    0.07f,  4, 0.8f, 1.2f },
    // Strings
    { 4, { -9, -3, 4, 10 },           0, {}, {}, false,
      3, { { { 320, 1.2, 0.5f }, { 1100, 1.4, 0.45f }, { 2600, 1.6, 0.25f } } },
      5200, 0,    0.02f,  3, 1.0f, 0.5f },
    // Violins
    { 5, { -12, -6, 0, 6, 12 },       0, {}, {}, false,
      3, { { { 700, 1.5, 0.45f }, { 2300, 1.8, 0.5f }, { 3500, 2.0, 0.25f } } },
      7500, 0,    0.03f,  3, 1.0f, 0.45f },
    // Cello
    { 3, { -7, 0, 7 },                0, {}, {}, false,
      3, { { { 220, 1.2, 0.8f }, { 650, 1.4, 0.5f }, { 1500, 1.8, 0.2f } } },
      2600, 0,    0.015f, 3, 1.0f, 0.6f },
    // Choir
    { 4, { -11, -4, 5, 12 },          0, {}, {}, false,
      4, { { { 800, 7, 1.0f }, { 1150, 9, 0.55f }, { 2900, 12, 0.3f }, { 3900, 14, 0.15f } } },
      9000, 1500, 0.025f, 3, 0.1f, 0.9f },
    // Male Choir
    { 4, { -12, -5, 4, 11 },          0, {}, {}, false,
      4, { { { 400, 6, 1.0f }, { 800, 8, 0.55f }, { 2500, 11, 0.25f }, { 3500, 14, 0.1f } } },
      7000, 1100, 0.02f,  3, 0.1f, 1.0f },
    // Brass
    { 3, { -6, 0, 6 },                0, {}, {}, false,
      3, { { { 500, 2.5, 0.8f }, { 1400, 3, 0.55f }, { 2500, 3, 0.25f } } },
      4200, 0,    0.01f,  3, 1.0f, 0.55f },
    // Vibes
    { 0, {},                          3, { 1.0, 3.99, 9.4 }, { 1.0f, 0.45f, 0.15f }, true,
      0, {},
      9000, 0,    0.0f,   3, 1.0f, 1.0f },
} };
// clang-format on

/** Wraps a phase (cycles) of 1 or more into [0, 1). Below 2, its floor is exactly 1. */
double wrapPhase (double phase) noexcept
{
    return phase - (phase < 2.0 ? 1.0 : std::floor (phase));
}

/** Steps a phase (cycles) and keeps it in [0, 1), also for an increment of a cycle or more: for
    a double, or for DoubleLanes (two phases side by side, the rare wraps lane by lane). */
template <typename Doubles>
[[gnu::always_inline]] inline void advancePhase (Doubles& phase, Doubles increment) noexcept
{
    phase = phase + increment;

    if (const int wrapped = lanesNotBelow (phase, 1.0); wrapped != 0)
        phase = changeLanes (wrapped, phase, wrapPhase);
}
} // namespace

void SourceModel::setSource (int newType, uint32_t noiseSeed, double newPulseWidth) noexcept
{
    pulseWidth = newPulseWidth;
    type = newType;
    noiseState = noiseSeed != 0 ? noiseSeed : 0x9E3779B9u;
    sawMixGain = 1.0f;
    pinkState.fill (0.0f);
    numSaws = numFormants = numPartials = 0;
    dryLevel = 1.0f;
    noiseLevel = 0.0f;
    noiseBandRatio = 3.0;
    useLowpass = useOnePole = partialsDecay = false;
    outputGain = 1.0f;

    for (auto& f : formantFilters)
        f.s1 = f.s2 = 0.0f;

    lowpass.s1 = lowpass.s2 = 0.0f;
    noiseBandpass.s1 = noiseBandpass.s2 = 0.0f;
    onePoleState = 0.0f;

    // Start phases uniform over [0, 0.87) cycles.
    for (auto& phase : sawPhases)
        phase = 0.5 * (double) (nextNoise (noiseState) + 0.87f);

    for (auto& p : partials)
    {
        p.phase = 0.0;
        p.level = 1.0;
    }

    if (type >= 0 && type < (int) recipes.size())
    {
        const auto& recipe = recipes[(size_t) type];

        setDetune (recipe.numSaws, recipe.sawCents.data());

        if (recipe.numPartials > 0)
        {
            setPartials (recipe.numPartials, recipe.partialRatios.data(), recipe.partialGains.data(),
                         recipe.partialsDecay ? 1.0 : 0.0);
            partialsDecay = recipe.partialsDecay;
        }

        for (int i = 0; i < recipe.numFormants; ++i)
        {
            const auto& formant = recipe.formants[(size_t) i];
            formantBaseHz[(size_t) i] = formant.hz;
            formantQ[(size_t) i] = formant.q;
            formantGains[(size_t) i] = formant.gain;
            ++numFormants;
        }

        lowpassBaseHz = recipe.lowpassHz;
        useLowpass = true;

        if (recipe.onePoleHz > 0.0)
        {
            onePoleBaseHz = recipe.onePoleHz;
            useOnePole = true;
        }

        noiseLevel = recipe.noiseLevel;
        noiseBandRatio = recipe.noiseBandRatio;
        dryLevel = recipe.dryLevel;
        outputGain = recipe.outputGain;
    }

    setFormantRatio (1.0);
}

void SourceModel::setFormantRatio (double ratio) noexcept
{
    for (int i = 0; i < numFormants; ++i)
        formantFilters[(size_t) i].setCoefficients (sampleRate, Biquad::bandPass,
                                                    ratio * formantBaseHz[(size_t) i], formantQ[(size_t) i]);

    if (useLowpass)
        lowpass.setCoefficients (sampleRate, Biquad::lowPass,
                                 std::min (0.45 * sampleRate, ratio * lowpassBaseHz), 0.707);

    if (useOnePole)
        onePoleCoef = (float) (1.0 - std::exp (-twoPi * onePoleBaseHz * ratio / sampleRate));
}

void SourceModel::setDetune (int count, const double* cents) noexcept
{
    numSaws = std::min (count, maxSaws);
    sawNormaliser = numSaws > 0 ? sawMixGain / std::sqrt ((float) numSaws) : 1.0f;

    for (int i = 0; i < numSaws; ++i)
        sawRatios[(size_t) i] = std::pow (2.0, cents[i] / 1200.0);
}

void SourceModel::setPartials (int count, const double* ratios, const float* gains, double decay) noexcept
{
    numPartials = 0;

    for (int i = 0; i < std::min (count, maxPartials); ++i)
    {
        auto& p = partials[(size_t) numPartials];
        p.ratio = ratios[i];
        p.gain = gains[i];
        p.level = 1.0;
        p.decayFactor = decay > 0.5 ? std::exp (-1.0 / (sampleRate * 1.6 / (1.6 * i * i + 1.0)))
                                    : 1.0;
        ++numPartials;
    }
}

float SourceModel::nextSaw (int index, double increment) noexcept
{
    auto& phase = sawPhases[(size_t) index];
    const double p = phase;
    const float result = (float) (2.0 * p - 1.0) - polyBlep (p, increment);
    advancePhase (phase, increment);
    return result;
}

namespace
{
/** The saw bank: pairs of saws side by side, the phases and their steps in the lanes of one
    register with the same operations as a single saw's in each lane, and an odd saw on its
    own, all in one pass so that their chains overlap. The polyBLEP corrections and the phase
    wraps, needed only near a wrap, go lane by lane. */
template <size_t numSaws>
void addSawBank (double* phases, const double* ratios, const double* dt, float* s, int numSamples) noexcept
{
    constexpr size_t numPairs = numSaws / 2;
    constexpr bool odd = numSaws % 2 != 0;

    std::array<DoubleLanes, numPairs> phase, ratio;
    for (size_t p = 0; p < numPairs; ++p)
    {
        phase[p] = DoubleLanes::load (phases + 2 * p);
        ratio[p] = DoubleLanes::load (ratios + 2 * p);
    }

    double lonePhase = odd ? phases[numSaws - 1] : 0.0;
    const double loneRatio = odd ? ratios[numSaws - 1] : 0.0;

    for (int j = 0; j < numSamples; ++j)
    {
        float sum = s[j];

        for (size_t p = 0; p < numPairs; ++p)
        {
            const auto increment = DoubleLanes (dt[j]) * ratio[p];
            float value[2];
            (DoubleLanes (2.0) * phase[p] - 1.0).storeAsFloats (value);

            if (anyOutside (phase[p], increment, DoubleLanes (1.0) - increment))
            {
                alignas (16) double at[2], step[2];
                phase[p].store (at);
                increment.store (step);
                value[0] -= polyBlep (at[0], step[0]);
                value[1] -= polyBlep (at[1], step[1]);
            }

            sum = (sum + value[0]) + value[1];
            advancePhase (phase[p], increment);
        }

        if (odd)
        {
            const double increment = dt[j] * loneRatio;
            sum += (float) (2.0 * lonePhase - 1.0) - polyBlep (lonePhase, increment);
            advancePhase (lonePhase, increment);
        }

        s[j] = sum;
    }

    for (size_t p = 0; p < numPairs; ++p)
        phase[p].store (phases + 2 * p);

    if (odd)
        phases[numSaws - 1] = lonePhase;
}
} // namespace

void SourceModel::addSaws (const double* increments, float* s, int numSamples) noexcept
{
    switch (numSaws)
    {
        case 1: addSawBank<1> (sawPhases.data(), sawRatios.data(), increments, s, numSamples); break;
        case 2: addSawBank<2> (sawPhases.data(), sawRatios.data(), increments, s, numSamples); break;
        case 3: addSawBank<3> (sawPhases.data(), sawRatios.data(), increments, s, numSamples); break;
        case 4: addSawBank<4> (sawPhases.data(), sawRatios.data(), increments, s, numSamples); break;
        case 5: addSawBank<5> (sawPhases.data(), sawRatios.data(), increments, s, numSamples); break;
        default: break;
    }
}

float SourceModel::nextPartial (int index, double increment) noexcept
{
    auto& p = partials[(size_t) index];
    advancePhase (p.phase, increment * p.ratio);
    const float result = (float) sinCyclesOf (p.phase) * (float) p.level * p.gain;

    if (partialsDecay)
        p.level *= p.decayFactor;

    return result;
}

namespace
{
/** A chunk of a bank of partials, worked out ahead of their sines: each sample's phases, all
    four partials' side by side (one more than the samples, for an even count), the partials'
    levels rounded to float (one set per sample if they decay, else the first alone) and their
    gains. */
template <int numPartials, bool wide>
struct PartialChunk
{
    static constexpr bool second = numPartials > 2; // partials 2 and 3 sound
    static constexpr int maxChunk = SourceModel::maxChunk;

    /** The partials' values at samples j and j + 1, one partial per lane. */
    [[gnu::always_inline]] void valuesAt (int j, Lanes& first, Lanes& next) const noexcept
    {
        const auto scaled = [this] (int k, DoubleLanes sineA, DoubleLanes sineB) {
            return toSamples (sineA, sineB) * scales[decay ? k : 0] * gains;
        };

        if constexpr (! second)
        {
            const auto sines = sinUnitCyclesOf (Twin<DoubleLanes> (phasesA[j], phasesA[j + 1]));
            first = scaled (j, sines.low, DoubleLanes (0.0));
            next = scaled (j + 1, sines.high, DoubleLanes (0.0));
        }
        else if constexpr (wide)
        {
            // Four doubles fill one register of the wide build; the baseline takes them as two pairs.
            using Pair = Twin<DoubleQuad>;
            const Pair sines = sinUnitCyclesOf (Pair (DoubleQuad::ofValues (quadPhases[j]),
                                                      DoubleQuad::ofValues (quadPhases[j + 1])));
            first = scaled (j, sines.low.low(), sines.low.high());
            next = scaled (j + 1, sines.high.low(), sines.high.high());
        }
        else
        {
            using Quad = Twin<Twin<DoubleLanes>>;
            const auto pairs = [this] (int k) {
                return Twin<DoubleLanes> (DoubleLanes::load (quadPhases[k]), DoubleLanes::load (quadPhases[k] + 2));
            };
            const Quad sines = sinUnitCyclesOf (Quad (pairs (j), pairs (j + 1)));
            first = scaled (j, sines.low.low, sines.low.high);
            next = scaled (j + 1, sines.high.low, sines.high.high);
        }
    }

    /** Adds each sample's partials into s in the partials' order, as one partial after another
        would add them: four samples at a time, turned so that each lane is a sample. */
    [[gnu::always_inline]] void addTo (float* s, int numSamples) const noexcept
    {
        int j = 0;

        for (; j + 4 <= numSamples; j += 4)
        {
            Lanes values[4];
            valuesAt (j, values[0], values[1]);
            valuesAt (j + 2, values[2], values[3]);
            transpose (values[0], values[1], values[2], values[3]);

            Lanes sum = Lanes::load (s + j);
            for (int i = 0; i < numPartials; ++i)
                sum = sum + values[i];
            sum.store (s + j);
        }

        for (; j < numSamples; j += 2)
        {
            alignas (16) float values[2][4];
            Lanes first, next;
            valuesAt (j, first, next);
            first.store (values[0]);
            next.store (values[1]);

            for (int k = 0; k < 2 && j + k < numSamples; ++k)
            {
                float sum = s[j + k];
                for (int i = 0; i < numPartials; ++i)
                    sum += values[k][i];
                s[j + k] = sum;
            }
        }
    }

    alignas (32) double quadPhases[maxChunk + 1][4]; // with partials 2 and 3
    DoubleLanes phasesA[maxChunk + 1];               // without them
    Lanes scales[maxChunk];
    Lanes gains;
    bool decay;
};

/** The partials side by side: partials 0 and 1 in the lanes of one register, 2 and 3 in
    another (all four in one in the wide build), each lane with nextPartial's operations. A
    first pass steps the phases and levels through the chunk; a second takes the sines of two
    samples at once, so that their polynomials overlap, and adds each sample's partials in the
    partials' order (PartialChunk). The phases stay in [0, 1), so the sines need no floor. With
    fewer than four partials, the spare lanes run on a copy of partial 0 and are left out. */
template <int numPartials, bool wide>
void addPartialBank (Partial* partials, bool decay, const double* dt, float* s, int numSamples) noexcept
{
    using Chunk = PartialChunk<numPartials, wide>;
    constexpr bool second = Chunk::second;

    if (numSamples <= 0)
        return;

    const auto slot = [partials] (int i) -> Partial& { return partials[i < numPartials ? i : 0]; };
    const auto pairOf = [&slot] (int first, auto member) { return DoubleLanes::of (slot (first).*member, slot (first + 1).*member); };

    DoubleLanes phaseA = pairOf (0, &Partial::phase), ratioA = pairOf (0, &Partial::ratio);
    DoubleLanes levelA = pairOf (0, &Partial::level), decayA = pairOf (0, &Partial::decayFactor);
    DoubleLanes phaseB = pairOf (2, &Partial::phase), ratioB = pairOf (2, &Partial::ratio);
    DoubleLanes levelB = pairOf (2, &Partial::level), decayB = pairOf (2, &Partial::decayFactor);

    Chunk chunk;
    chunk.gains = Lanes::of (slot (0).gain, slot (1).gain, slot (2).gain, slot (3).gain);
    chunk.decay = decay;

    for (int j = 0; j < numSamples; ++j)
    {
        const DoubleLanes increment (dt[j]);
        advancePhase (phaseA, increment * ratioA);

        if (second)
        {
            advancePhase (phaseB, increment * ratioB);
            phaseA.store (chunk.quadPhases[j]);
            phaseB.store (chunk.quadPhases[j] + 2);
        }
        else
        {
            chunk.phasesA[j] = phaseA;
        }

        if (decay || j == 0)
            chunk.scales[j] = toSamples (levelA, levelB);

        if (decay)
        {
            levelA = levelA * decayA;
            if (second)
                levelB = levelB * decayB;
        }
    }

    if (second)
        std::copy (chunk.quadPhases[numSamples - 1], chunk.quadPhases[numSamples - 1] + 4, chunk.quadPhases[numSamples]);
    else
        chunk.phasesA[numSamples] = chunk.phasesA[numSamples - 1];

    chunk.addTo (s, numSamples);

    alignas (16) double phases[4], levels[4];
    phaseA.store (phases);
    phaseB.store (phases + 2);
    levelA.store (levels);
    levelB.store (levels + 2);

    for (int i = 0; i < numPartials; ++i)
    {
        partials[i].phase = phases[i];
        partials[i].level = levels[i];
    }
}

/** The partials of a source, in the lanes of the build it runs in. */
template <bool wide>
void addPartialBanks (SourceModel& source, const double* increments, float* s, int numSamples) noexcept
{
    auto* const partials = source.partials.data();
    const bool decay = source.partialsDecay;

    switch (source.numPartials)
    {
        case 1: addPartialBank<1, wide> (partials, decay, increments, s, numSamples); break;
        case 2: addPartialBank<2, wide> (partials, decay, increments, s, numSamples); break;
        case 3: addPartialBank<3, wide> (partials, decay, increments, s, numSamples); break;
        case 4: addPartialBank<4, wide> (partials, decay, increments, s, numSamples); break;
        default: break;
    }
}
} // namespace

void SourceModel::addPartials (const double* increments, float* s, int numSamples) noexcept
{
    addPartialBanks<false> (*this, increments, s, numSamples);
}

void SourceModel::renderChunk (const double* frequencies, float level, float* out, int numSamples) noexcept
{
    if (renderOscillators (frequencies, level, out, numSamples))
        filterChunk (frequencies, out, level, numSamples);
}

bool SourceModel::renderOscillators (const double* frequencies, float level, float* out, int numSamples) noexcept
{
    bool pending = false;
    runKernel ([&] (auto wide) { pending = renderOscillatorsHere<wide> (frequencies, level, out, numSamples); });
    return pending;
}

template <bool wide>
bool SourceModel::renderOscillatorsHere (const double* frequencies, float level, float* out, int numSamples) noexcept
{
    double dt[maxChunk];
    for (int j = 0; j < numSamples; ++j)
        dt[j] = frequencies[j] / sampleRate;

    switch (type)
    {
        case Source::saw:
            for (int j = 0; j < numSamples; ++j)
                out[j] = nextSaw (0, dt[j]) * level;
            return false;

        case Source::pulse:
            for (int j = 0; j < numSamples; ++j)
            {
                const double p = sawPhases[0];
                const float square = pulseWidth > p ? 1.0f : -1.0f;
                double p2 = p - pulseWidth;
                if (p2 < 0.0)
                    p2 += 1.0;

                const float sample = square + polyBlep (p, dt[j]) - polyBlep (p2, dt[j]);
                advancePhase (sawPhases[0], dt[j]);
                out[j] = sample * level;
            }
            return false;

        case Source::triangle:
            for (int j = 0; j < numSamples; ++j)
            {
                const double p = sawPhases[0];
                advancePhase (sawPhases[0], dt[j]);
                out[j] = (float) (2.0 * std::abs (2.0 * p - 1.0) - 1.0) * level;
            }
            return false;

        case Source::sine:
            for (int j = 0; j < numSamples; ++j)
            {
                const double p = sawPhases[0];
                advancePhase (sawPhases[0], dt[j]);
                out[j] = (float) sinCycles (p) * level;
            }
            return false;

        default:
            break;
    }

    float* s = out;
    for (int j = 0; j < numSamples; ++j)
        s[j] = 0.0f;

    addSaws (dt, s, numSamples);

    // The saws' normaliser and one-pole come before the partials join; without partials they
    // run in the filters' pass.
    if (numPartials > 0)
        for (int j = 0; j < numSamples; ++j)
            s[j] = shapeSaws (s[j], onePoleState);

    addPartialBanks<wide> (*this, dt, s, numSamples);

    return true;
}

void SourceModel::filterChunk (const double* frequencies, float* samples, float level, int numSamples) noexcept
{
    float noAge = 0.0f;
    const SourceLane lane { this, frequencies, samples, level, &noAge, nullptr, 0.0f, 0.0f, 0.0f, nullptr, nullptr };
    finishTapeSources (&lane, 1, numSamples);
}

float SourceModel::shapeSaws (float s, float& onePole) const noexcept
{
    return shapeSawsStep (s, numSaws > 0, sawNormaliser, useOnePole, onePole, onePoleCoef);
}
