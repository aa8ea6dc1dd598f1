#include "processor/sources/SourceLanes.h"

#include <algorithm>
#include <array>

#include "processor/filters/BiquadLanes.h"
#include "processor/vector/Lanes.h"
#include "processor/vector/WideKernels.h"
#include "processor/voice/TapeModel.h"

namespace
{
constexpr int numLanes = 4;

/** The four lanes' values of one member. */
template <typename Read>
Lanes gather (const SourceLane* lanes, Read&& read) noexcept
{
    return Lanes::of (read (lanes[0]), read (lanes[1]), read (lanes[2]), read (lanes[3]));
}

/** Four tape sources of one recipe and their tape stages, one per lane: the recipe's
    switches, the lanes' gains and coefficients, and their filter and noise states. */
template <size_t formantCount>
struct TapeSourceLanes
{
    explicit TapeSourceLanes (const SourceLane* l) noexcept : lanes (l)
    {
        // The recipe is the same in every lane; the states and note-dependent values are not.
        const SourceModel& recipe = *lanes[0].source;
        shape = recipe.numPartials == 0;
        normalise = recipe.numSaws > 0;
        onePoleOn = recipe.useOnePole;
        lowpassOn = recipe.useLowpass;
        noisy = recipe.noiseLevel > 0.0f;
        aged = lanes[0].ageDips != nullptr;
        hissing = lanes[0].hissShare != nullptr;
        fading = lanes[0].fades != nullptr;

        normaliser = gather (lanes, [] (const SourceLane& s) { return s.source->sawNormaliser; });
        onePoleCoef = gather (lanes, [] (const SourceLane& s) { return s.source->onePoleCoef; });
        dry = gather (lanes, [] (const SourceLane& s) { return s.source->dryLevel; });
        noiseGain = gather (lanes, [] (const SourceLane& s) { return 2.0f * s.source->noiseLevel; });
        gain = gather (lanes, [] (const SourceLane& s) { return s.source->outputGain; });
        level = gather (lanes, [] (const SourceLane& s) { return s.level; });
        ageCoef = gather (lanes, [] (const SourceLane& s) { return s.ageCoef; });
        ageDrive = gather (lanes, [] (const SourceLane& s) { return s.ageDrive; });
        ageNormaliser = gather (lanes, [] (const SourceLane& s) { return s.ageNormaliser; });

        onePole = gather (lanes, [] (const SourceLane& s) { return s.source->onePoleState; });
        ageState = gather (lanes, [] (const SourceLane& s) { return *s.ageState; });

        for (int k = 0; k < numLanes; ++k)
        {
            const auto& source = *lanes[k].source;
            lowpass.set (k, source.lowpass);
            lowpass.setStates (k, source.lowpass);
            noiseBand.set (k, source.noiseBandpass);
            noiseBand.setStates (k, source.noiseBandpass);

            for (size_t i = 0; i < formantCount; ++i)
            {
                formants[i].set (k, source.formantFilters[i]);
                formants[i].setStates (k, source.formantFilters[i]);
            }

            retuneCounters[(size_t) k] = source.noiseRetuneCounter;
        }

        for (size_t i = 0; i < formantCount; ++i)
            formantGains[i] = gather (lanes, [i] (const SourceLane& s) { return s.source->formantGains[i]; });

        for (size_t p = 0; p < pink.size(); ++p)
            pink[p] = gather (lanes, [p] (const SourceLane& s) { return s.source->pinkState[p]; });

        random = BitLanes::of (lanes[0].source->noiseState, lanes[1].source->noiseState,
                               lanes[2].source->noiseState, lanes[3].source->noiseState);
    }

    /** Hands the states back to the sources and the decks' tape stages. */
    void store() const noexcept
    {
        for (int k = 0; k < numLanes; ++k)
        {
            auto& source = *lanes[k].source;
            lowpass.getStates (k, source.lowpass);
            noiseBand.getStates (k, source.noiseBandpass);

            for (size_t i = 0; i < formantCount; ++i)
                formants[i].getStates (k, source.formantFilters[i]);

            source.noiseState = random[k];
            source.noiseRetuneCounter = retuneCounters[(size_t) k];

            for (size_t p = 0; p < pink.size(); ++p)
                source.pinkState[p] = pink[p][k];

            source.onePoleState = onePole[k];
            *lanes[k].ageState = ageState[k];
        }
    }

    /** The source's filters at sample j: the saws' shaping, the low-pass, the formants beside
        the dry path and the breath noise, scaled to the output level. */
    Lanes filterStep (Lanes x, int j) noexcept
    {
        if (shape)
            x = shapeSawsStep (x, normalise, normaliser, onePoleOn, onePole, onePoleCoef);

        if (lowpassOn)
            x = lowpass.process (x);

        Lanes sum = x * dry;

        for (size_t i = 0; i < formantCount; ++i)
            sum = sum + formants[i].process (x) * formantGains[i];

        if (noisy)
        {
            retuneNoiseBands (j);
            const Lanes white = nextNoise (random) / 0.87f;
            sum = sum + noiseGain * noiseBand.process (pinkNoiseStep (pink, white));
        }

        return sum * gain * level;
    }

    /** Each noise band follows its own pitch, retuned on its own count of 32 samples. */
    void retuneNoiseBands (int j) noexcept
    {
        for (size_t k = 0; k < numLanes; ++k)
        {
            if (++retuneCounters[k] >= 32)
            {
                retuneCounters[k] = 0;
                auto& source = *lanes[k].source;
                source.noiseBandpass.setCoefficients (
                    source.sampleRate, Biquad::bandPass,
                    std::min (0.4 * source.sampleRate, lanes[k].frequencies[j] * source.noiseBandRatio), 2.0);
                noiseBand.set ((int) k, source.noiseBandpass);
            }
        }
    }

    /** The tape stage at one sample: the age low-pass and saturation with the sample's dropout
        dip, the hiss, the fade; each read from its interleaved lanes only when it is on. */
    Lanes tapeStep (Lanes x, const float* dip, const float* hiss, const float* fade) noexcept
    {
        if (aged)
            x = ageStep (x, ageState, ageCoef, ageDrive, ageNormaliser, Lanes::load (dip));

        if (hissing)
            x = x + Lanes::load (hiss);

        if (fading)
            x = x * Lanes::load (fade);

        return x;
    }

    const SourceLane* lanes;
    bool shape, normalise, onePoleOn, lowpassOn, noisy, aged, hissing, fading;
    Lanes normaliser, onePoleCoef, dry, noiseGain, gain, level, ageCoef, ageDrive, ageNormaliser;
    Lanes onePole, ageState;
    BiquadLanes lowpass, noiseBand;
    std::array<BiquadLanes, formantCount> formants;
    std::array<Lanes, formantCount> formantGains;
    std::array<Lanes, 3> pink;
    BitLanes random;
    std::array<int, numLanes> retuneCounters;
};

template <size_t formantCount>
void finishInLanes (const SourceLane* lanes, int numSamples) noexcept
{
    TapeSourceLanes<formantCount> run (lanes);

    // The lanes' samples and their tape stage's values interleaved, four to a register.
    constexpr int maxInterleaved = SourceModel::maxChunk * numLanes;
    alignas (16) float xs[maxInterleaved], dips[maxInterleaved], hissAdds[maxInterleaved], fadeValues[maxInterleaved];

    std::array<float*, numLanes> samples;
    std::array<const float*, numLanes> ageDips, hissShares, fades;

    for (size_t k = 0; k < numLanes; ++k)
    {
        samples[k] = lanes[k].samples;
        ageDips[k] = lanes[k].ageDips;
        hissShares[k] = lanes[k].hissShare;
        fades[k] = lanes[k].fades;
    }

    interleaveLanes (samples.data(), xs, numSamples);
    if (run.fading)
        interleaveLanes (fades.data(), fadeValues, numSamples);
    if (run.aged)
        interleaveLanes (ageDips.data(), dips, numSamples);
    if (run.hissing)
        interleaveLanes (hissShares.data(), hissAdds, numSamples);

    for (int j = 0; j < numSamples; ++j)
    {
        const int at = 4 * j;
        const Lanes x = run.filterStep (Lanes::load (xs + at), j);
        run.tapeStep (x, dips + at, hissAdds + at, fadeValues + at).store (xs + at);
    }

    deinterleaveLanes (xs, samples.data(), numSamples);
    run.store();
}

/** Four lanes, dispatched on the number of formants. */
void finish (const SourceLane* lanes, int numSamples) noexcept
{
    switch (lanes[0].source->numFormants)
    {
        case 0: finishInLanes<0> (lanes, numSamples); break;
        case 1: finishInLanes<1> (lanes, numSamples); break;
        case 2: finishInLanes<2> (lanes, numSamples); break;
        case 3: finishInLanes<3> (lanes, numSamples); break;
        default: finishInLanes<4> (lanes, numSamples); break;
    }
}

/** Fewer than four lanes take copies of the first in the spare ones. */
void finishInLanes (const SourceLane* lanes, int count, int numSamples) noexcept
{
    if (count >= numLanes)
    {
        finish (lanes, numSamples);
        return;
    }

    std::array<SourceLane, numLanes> all;
    std::array<SourceModel, numLanes - 1> spares;
    float spareSamples[numLanes - 1][SourceModel::maxChunk];
    float spareAgeStates[numLanes - 1];

    for (int k = 0; k < numLanes; ++k)
    {
        all[(size_t) k] = lanes[std::min (k, count - 1)];

        if (k >= count)
        {
            const auto spare = (size_t) (k - count);
            spares[spare] = *lanes[0].source;
            std::copy (lanes[0].samples, lanes[0].samples + numSamples, spareSamples[spare]);
            spareAgeStates[spare] = *lanes[0].ageState;
            all[(size_t) k].source = &spares[spare];
            all[(size_t) k].samples = spareSamples[spare];
            all[(size_t) k].ageState = &spareAgeStates[spare];
        }
    }

    finish (all.data(), numSamples);
}
} // namespace

void finishTapeSources (const SourceLane* lanes, int count, int numSamples) noexcept
{
    runKernel ([=] (auto) { finishInLanes (lanes, count, numSamples); });
}
