#include "processor/sources/SourceLanes.h"

#include <algorithm>
#include <array>

#include "processor/filters/BiquadLanes.h"
#include "processor/vector/Lanes.h"
#include "processor/vector/WideKernels.h"
#include "processor/voice/TapeModel.h"

namespace
{
/** Each lane's value of one member. */
template <typename Values, typename Read>
Values gather (const SourceLane* lanes, Read&& read) noexcept
{
    alignas (32) float values[Values::size];
    for (int k = 0; k < Values::size; ++k)
        values[k] = read (lanes[k]);

    return Values::load (values);
}

/** Tape sources of one recipe and their tape stages, one per lane of Values (four in Lanes,
    eight in FloatOctet): the recipe's switches, the lanes' gains and coefficients, and their
    filter and noise states, through a run of numSamples samples. The first numSources lanes
    carry sources that sound; the others carry copies whose results are dropped, so their noise
    bands are not retuned. */
template <size_t formantCount, typename Values>
struct TapeSourceLanes
{
    static constexpr int numLanes = Values::size;
    using Bits = typename Values::Bits;

    TapeSourceLanes (const SourceLane* l, int numSources, int numSamples) noexcept
        : lanes (l), numSounding (numSources), length (numSamples)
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

        normaliser = gather<Values> (lanes, [] (const SourceLane& s) { return s.source->sawNormaliser; });
        onePoleCoef = gather<Values> (lanes, [] (const SourceLane& s) { return s.source->onePoleCoef; });
        dry = gather<Values> (lanes, [] (const SourceLane& s) { return s.source->dryLevel; });
        noiseGain = gather<Values> (lanes, [] (const SourceLane& s) { return 2.0f * s.source->noiseLevel; });
        gain = gather<Values> (lanes, [] (const SourceLane& s) { return s.source->outputGain; });
        level = gather<Values> (lanes, [] (const SourceLane& s) { return s.level; });
        ageCoef = gather<Values> (lanes, [] (const SourceLane& s) { return s.ageCoef; });
        ageDrive = gather<Values> (lanes, [] (const SourceLane& s) { return s.ageDrive; });
        ageNormaliser = gather<Values> (lanes, [] (const SourceLane& s) { return s.ageNormaliser; });

        onePole = gather<Values> (lanes, [] (const SourceLane& s) { return s.source->onePoleState; });
        ageState = gather<Values> (lanes, [] (const SourceLane& s) { return *s.ageState; });

        lowpass.load ([this] (int k) -> Biquad& { return lanes[k].source->lowpass; });
        noiseBand.load ([this] (int k) -> Biquad& { return lanes[k].source->noiseBandpass; });

        for (size_t i = 0; i < formantCount; ++i)
            formants[i].load ([this, i] (int k) -> Biquad& { return lanes[k].source->formantFilters[i]; });

        // Each noise band is retuned whenever its count of 32 samples comes round: lane k's
        // count c first comes round at sample 31 - c, then every 32 samples.
        std::fill (retunes.begin(), retunes.begin() + length, 0);

        for (int k = 0; k < numSounding; ++k)
            for (int j = 31 - lanes[k].source->noiseRetuneCounter; j < length; j += 32)
                retunes[(size_t) j] = (uint8_t) (retunes[(size_t) j] | (1u << k));

        for (size_t i = 0; i < formantCount; ++i)
            formantGains[i] = gather<Values> (lanes, [i] (const SourceLane& s) { return s.source->formantGains[i]; });

        for (size_t p = 0; p < pink.size(); ++p)
            pink[p] = gather<Values> (lanes, [p] (const SourceLane& s) { return s.source->pinkState[p]; });

        alignas (32) uint32_t states[(size_t) numLanes];
        for (int k = 0; k < numLanes; ++k)
            states[k] = lanes[k].source->noiseState;
        random = Bits::load (states);
    }

    /** Hands the states back to the sources and the decks' tape stages. */
    void store() const noexcept
    {
        lowpass.storeStates ([this] (int k) -> Biquad& { return lanes[k].source->lowpass; });
        noiseBand.storeStates ([this] (int k) -> Biquad& { return lanes[k].source->noiseBandpass; });

        for (size_t i = 0; i < formantCount; ++i)
            formants[i].storeStates ([this, i] (int k) -> Biquad& { return lanes[k].source->formantFilters[i]; });

        alignas (32) float pinks[3][(size_t) numLanes], onePoles[(size_t) numLanes], ageStates[(size_t) numLanes];
        alignas (32) uint32_t states[(size_t) numLanes];

        for (size_t p = 0; p < pink.size(); ++p)
            pink[p].store (pinks[p]);

        onePole.store (onePoles);
        ageState.store (ageStates);
        random.store (states);

        for (int k = 0; k < numLanes; ++k)
        {
            auto& source = *lanes[k].source;
            source.noiseState = states[k];
            if (noisy) // the count runs only where there is breath noise
                source.noiseRetuneCounter = (source.noiseRetuneCounter + length) % 32;

            for (size_t p = 0; p < pink.size(); ++p)
                source.pinkState[p] = pinks[p][k];

            source.onePoleState = onePoles[k];
            *lanes[k].ageState = ageStates[k];
        }
    }

    /** The source's filters at sample j: the saws' shaping, the low-pass, the formants beside
        the dry path and the breath noise, scaled to the output level. */
    Values filterStep (Values x, int j) noexcept
    {
        if (shape)
            x = shapeSawsStep (x, normalise, normaliser, onePoleOn, onePole, onePoleCoef);

        if (lowpassOn)
            x = lowpass.process (x);

        Values sum = x * dry;

        for (size_t i = 0; i < formantCount; ++i)
            sum = sum + formants[i].process (x) * formantGains[i];

        if (noisy)
        {
            retuneNoiseBands (j);
            const Values white = nextNoise (random) / 0.87f;
            sum = sum + noiseGain * noiseBand.process (pinkNoiseStep (pink, white));
        }

        return sum * gain * level;
    }

    /** Each noise band follows its own pitch, retuned on its own count of 32 samples; the
        lanes retuned at one sample reload together. */
    void retuneNoiseBands (int j) noexcept
    {
        const unsigned due = retunes[(size_t) j];
        if (due == 0)
            return;

        for (int k = 0; k < numSounding; ++k)
        {
            if ((due & (1u << k)) != 0)
            {
                auto& source = *lanes[k].source;
                source.noiseBandpass.setCoefficients (
                    source.sampleRate, Biquad::bandPass,
                    std::min (0.4 * source.sampleRate, lanes[k].frequencies[j] * source.noiseBandRatio), 2.0);
            }
        }

        noiseBand.loadCoefficients ([this] (int k) -> Biquad& { return lanes[k].source->noiseBandpass; });
    }

    /** The tape stage at one sample: the age low-pass and saturation with the sample's dropout
        dip, the hiss, the fade; each read from its interleaved lanes only when it is on. */
    Values tapeStep (Values x, const float* dip, const float* hiss, const float* fade) noexcept
    {
        if (aged)
            x = ageStep (x, ageState, ageCoef, ageDrive, ageNormaliser, Values::load (dip));

        if (hissing)
            x = x + Values::load (hiss);

        if (fading)
            x = x * Values::load (fade);

        return x;
    }

    const SourceLane* lanes;
    int numSounding, length;
    bool shape, normalise, onePoleOn, lowpassOn, noisy, aged, hissing, fading;
    Values normaliser, onePoleCoef, dry, noiseGain, gain, level, ageCoef, ageDrive, ageNormaliser;
    Values onePole, ageState;
    BiquadLanesOf<Values> lowpass, noiseBand;
    std::array<BiquadLanesOf<Values>, formantCount> formants;
    std::array<Values, formantCount> formantGains;
    std::array<Values, 3> pink;
    Bits random;
    std::array<uint8_t, SourceModel::maxChunk> retunes; // the lanes retuned at each sample, a bit each
};

template <size_t formantCount, typename Values>
void finishInLanes (const SourceLane* lanes, int numSources, int numSamples) noexcept
{
    constexpr int numLanes = Values::size;
    TapeSourceLanes<formantCount, Values> run (lanes, numSources, numSamples);

    // The lanes' samples and their tape stage's values interleaved, a register to a sample.
    constexpr int maxInterleaved = SourceModel::maxChunk * numLanes;
    alignas (32) float xs[(size_t) maxInterleaved], dips[(size_t) maxInterleaved], hissAdds[(size_t) maxInterleaved],
        fadeValues[(size_t) maxInterleaved];

    std::array<float*, (size_t) numLanes> samples;
    std::array<const float*, (size_t) numLanes> ageDips, hissShares, fades;

    for (size_t k = 0; k < (size_t) numLanes; ++k)
    {
        samples[k] = lanes[k].samples;
        ageDips[k] = lanes[k].ageDips;
        hissShares[k] = lanes[k].hissShare;
        fades[k] = lanes[k].fades;
    }

    interleave<numLanes> (samples.data(), xs, numSamples);
    if (run.fading)
        interleave<numLanes> (fades.data(), fadeValues, numSamples);
    if (run.aged)
        interleave<numLanes> (ageDips.data(), dips, numSamples);
    if (run.hissing)
        interleave<numLanes> (hissShares.data(), hissAdds, numSamples);

    for (int j = 0; j < numSamples; ++j)
    {
        const int at = numLanes * j;
        const Values x = run.filterStep (Values::load (xs + at), j);
        run.tapeStep (x, dips + at, hissAdds + at, fadeValues + at).store (xs + at);
    }

    deinterleave<numLanes> (xs, samples.data(), numSamples);
    run.store();
}

/** A full run of one lane type, dispatched on the number of formants; `count` of its lanes
    carry sources that sound. */
template <typename Values>
void finishFull (const SourceLane* lanes, int count, int numSamples) noexcept
{
    switch (lanes[0].source->numFormants)
    {
        case 0: finishInLanes<0, Values> (lanes, count, numSamples); break;
        case 1: finishInLanes<1, Values> (lanes, count, numSamples); break;
        case 2: finishInLanes<2, Values> (lanes, count, numSamples); break;
        case 3: finishInLanes<3, Values> (lanes, count, numSamples); break;
        default: finishInLanes<4, Values> (lanes, count, numSamples); break;
    }
}

/** A run of one lane type; lanes beyond `count` run copies of the first source, whose
    results are dropped. */
template <typename Values>
void finish (const SourceLane* lanes, int count, int numSamples) noexcept
{
    constexpr int numLanes = Values::size;

    if (count >= numLanes)
    {
        finishFull<Values> (lanes, numLanes, numSamples);
        return;
    }

    std::array<SourceLane, (size_t) numLanes> all;
    std::array<SourceModel, (size_t) numLanes - 1> spares;
    float spareSamples[(size_t) numLanes - 1][SourceModel::maxChunk];
    float spareAgeStates[(size_t) numLanes - 1];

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

    finishFull<Values> (all.data(), count, numSamples);
}
} // namespace

int tapeSourcesAtOnce() noexcept { return wideKernelsOn() ? FloatOctet::size : Lanes::size; }

void finishTapeSources (const SourceLane* lanes, int count, int numSamples) noexcept
{
    runKernel ([=] (auto wide) {
        // The wide build takes eight at a time, but four or fewer still go four to a register.
        if constexpr (decltype (wide)::value)
        {
            if (count > Lanes::size)
            {
                finish<FloatOctet> (lanes, count, numSamples);
                return;
            }
        }

        finish<Lanes> (lanes, count, numSamples);
    });
}
