/*
 * Finishes the tape sources that Voice::finishSources hands over, running four through one SSE
 * register, one source per lane. The samples arrive with the oscillators already rendered and are
 * overwritten in place after shaping, the formant sum, noise and the tape stage. State is gathered
 * from the SourceModels before the sample loop, kept in registers during it and written back
 * afterwards, so a later chunk carries on where this one stopped. A group of fewer than four is
 * filled up with throwaway copies, which lets the same four-lane loop serve it.
 */
#include "SourceLanes.h"

#include <algorithm>
#include <array>

#include "BiquadLanes.h"
#include "Lanes.h"

namespace
{
// Tied to the width of an SSE register of floats. The 4 * j offsets and the four reads in gather
// assume the same value.
constexpr int numLanes = 4;

/** The four lanes' values of one member. */
template <typename Read>
Lanes gather (const SourceLane* lanes, Read&& read) noexcept
{
    // setr puts lanes[0] in the lowest element, so values[k] belongs to lane k after a store.
    return _mm_setr_ps (read (lanes[0]), read (lanes[1]), read (lanes[2]), read (lanes[3]));
}

/** nextNoise in each lane of four 32-bit xorshift states. */
Lanes nextNoise (__m128i& state) noexcept
{
    // A lane whose state is 0 stays at 0 through all three xorshift steps, so its seed must be
    // non-zero.
    state = _mm_xor_si128 (state, _mm_slli_epi32 (state, 13));
    state = _mm_xor_si128 (state, _mm_srli_epi32 (state, 17));
    state = _mm_xor_si128 (state, _mm_slli_epi32 (state, 5));

    // Below 2^24 after the shift, so the signed conversion is exact.
    const Lanes top = _mm_cvtepi32_ps (_mm_srli_epi32 (state, 8));
    // Dividing by 2^23 and subtracting 1 maps the 24-bit value to [-1, 1): 0 gives -0.87, 8388608
    // gives 0.
    return Lanes (0.87f) * (top * (1.0f / 8388608.0f) - 1.0f);
}

// With formantCount known at compile time, the filter and gain arrays have a fixed size and the
// loops over them a fixed length.
template <size_t formantCount>
void finishInLanes (const SourceLane* lanes, int numSamples) noexcept
{
    // The recipe is the same in every lane; the states and note-dependent values are not.
    const SourceModel& recipe = *lanes[0].source;
    const bool shape = recipe.numPartials == 0;
    const bool normalise = recipe.numSaws > 0;
    const bool onePoleOn = recipe.useOnePole;
    const bool lowpassOn = recipe.useLowpass;
    const bool noisy = recipe.noiseLevel > 0.0f;
    // Lane 0 decides for the whole group whether the optional streams exist, so a pointer must be
    // null in all lanes or in none.
    const bool aged = lanes[0].ageDips != nullptr;
    const bool hissing = lanes[0].hissShare != nullptr;
    const bool fading = lanes[0].fades != nullptr;

    std::array<SourceModel*, numLanes> sources;
    std::array<const float*, numLanes> ageDips, hissShares, fades;
    std::array<float*, numLanes> samples;

    for (size_t k = 0; k < numLanes; ++k)
    {
        sources[k] = lanes[k].source;
        ageDips[k] = lanes[k].ageDips;
        hissShares[k] = lanes[k].hissShare;
        fades[k] = lanes[k].fades;
        samples[k] = lanes[k].samples;
    }

    const Lanes normaliser = gather (lanes, [] (const SourceLane& l) { return l.source->sawNormaliser; });
    const Lanes onePoleCoef = gather (lanes, [] (const SourceLane& l) { return l.source->onePoleCoef; });
    const Lanes dry = gather (lanes, [] (const SourceLane& l) { return l.source->dryLevel; });
    const Lanes noiseGain = gather (lanes, [] (const SourceLane& l) { return 2.0f * l.source->noiseLevel; });
    const Lanes gain = gather (lanes, [] (const SourceLane& l) { return l.source->outputGain; });
    const Lanes level = gather (lanes, [] (const SourceLane& l) { return l.level; });
    const Lanes ageCoef = gather (lanes, [] (const SourceLane& l) { return l.ageCoef; });
    const Lanes ageDrive = gather (lanes, [] (const SourceLane& l) { return l.ageDrive; });
    const Lanes ageNormaliser = gather (lanes, [] (const SourceLane& l) { return l.ageNormaliser; });

    Lanes onePole = gather (lanes, [] (const SourceLane& l) { return l.source->onePoleState; });
    // Read and later written back even when the age stage is off, so ageState must point to a
    // valid float in every lane.
    Lanes ageState = gather (lanes, [] (const SourceLane& l) { return *l.ageState; });

    BiquadLanes lowpass, noiseBand;
    std::array<BiquadLanes, formantCount> formants;
    std::array<Lanes, formantCount> formantGains { {} };

    for (int k = 0; k < numLanes; ++k)
    {
        const auto& source = *sources[(size_t) k];
        // Coefficients and running state are separate calls, and both are needed for the filter to
        // continue from the last chunk.
        lowpass.set (k, source.lowpass);
        lowpass.setStates (k, source.lowpass);
        noiseBand.set (k, source.noiseBandpass);
        noiseBand.setStates (k, source.noiseBandpass);

        for (size_t i = 0; i < formantCount; ++i)
        {
            formants[i].set (k, source.formantFilters[i]);
            formants[i].setStates (k, source.formantFilters[i]);
        }
    }

    for (size_t i = 0; i < formantCount; ++i)
        formantGains[i] = gather (lanes, [i] (const SourceLane& l) { return l.source->formantGains[i]; });

    alignas (16) uint32_t randomStates[numLanes];
    std::array<Lanes, 3> pink { Lanes (0.0f), Lanes (0.0f), Lanes (0.0f) };
    std::array<int, numLanes> retuneCounters;

    for (size_t k = 0; k < numLanes; ++k)
    {
        randomStates[k] = sources[k]->noiseState;
        retuneCounters[k] = sources[k]->noiseRetuneCounter;
    }

    for (size_t p = 0; p < pink.size(); ++p)
        pink[p] = gather (lanes, [p] (const SourceLane& l) { return l.source->pinkState[p]; });

    __m128i random = _mm_load_si128 (reinterpret_cast<const __m128i*> (randomStates));

    // The lanes' samples and their tape stage's values interleaved, four to a register.
    constexpr int maxInterleaved = SourceModel::maxChunk * numLanes;
    // The aligned loads and stores below need the 16-byte alignment. numSamples must not exceed
    // SourceModel::maxChunk, or these buffers overflow.
    alignas (16) float xs[maxInterleaved], dips[maxInterleaved], hissAdds[maxInterleaved], fadeValues[maxInterleaved];
    interleaveLanes (samples.data(), xs, numSamples);
    if (fading)
        interleaveLanes (fades.data(), fadeValues, numSamples);
    if (aged)
        interleaveLanes (ageDips.data(), dips, numSamples);
    if (hissing)
        interleaveLanes (hissShares.data(), hissAdds, numSamples);

    for (int j = 0; j < numSamples; ++j)
    {
        Lanes x = _mm_load_ps (xs + 4 * j);

        if (shape)
        {
            if (normalise)
                x = normaliser * x;

            if (onePoleOn)
            {
                // Moves a fraction onePoleCoef of the way to the input: from 0 towards 1 with
                // 0.25, the state becomes 0.25 and x 0.75.
                onePole = onePole + (x - onePole) * onePoleCoef;
                x = 3.0f * onePole;
            }
        }

        if (lowpassOn)
            x = lowpass.process (x);

        // The dry part and the formants all take the same x, so the formants run in parallel and
        // not one after another.
        Lanes sum = x * dry;

        for (size_t i = 0; i < formantCount; ++i)
            sum = sum + formants[i].process (x) * formantGains[i];

        if (noisy)
        {
            // Each noise band follows its own pitch, retuned on its own count of 32 samples.
            for (size_t k = 0; k < numLanes; ++k)
            {
                // The count carries over between chunks: a stored 31 retunes on the first sample
                // here, a stored 0 on the 32nd.
                if (++retuneCounters[k] >= 32)
                {
                    retuneCounters[k] = 0;
                    auto& source = *sources[k];
                    // The cap keeps the band below half the sample rate on high notes: at 48000 Hz
                    // it stops at 19200 Hz.
                    source.noiseBandpass.setCoefficients (
                        source.sampleRate, Biquad::bandPass,
                        std::min (0.4 * source.sampleRate, lanes[k].frequencies[j] * source.noiseBandRatio), 2.0);
                    // Only the coefficients are passed on. The filter's current state lives in
                    // noiseBand, while the source still holds the one from the start of the run.
                    noiseBand.set ((int) k, source.noiseBandpass);
                }
            }

            // Undoes the 0.87 scaling of nextNoise, so the pink filter gets white noise over [-1,
            // 1).
            const Lanes white = nextNoise (random) / 0.87f;

            const Lanes pinkSample = pinkNoiseStep (pink, white);

            sum = sum + noiseGain * noiseBand.process (pinkSample);
        }

        Lanes out = sum * gain * level;

        // The tape stage: the age low-pass and saturation, the hiss, the fade.
        if (aged)
        {
            // The low-pass comes before the saturation, so it does not soften the harmonics that
            // the saturation adds. For tapeAge 1, Voice passes a drive of 2 and a normaliser of 1
            // / 1.5.
            ageState = ageState + (out - ageState) * ageCoef;
            out = softClip (ageDrive * ageState) * ageNormaliser * _mm_load_ps (dips + 4 * j);
        }

        // Added after the saturation and the dips, so neither touches the hiss, but before the
        // fade, so it dies away with the sound.
        if (hissing)
            out = out + _mm_load_ps (hissAdds + 4 * j);

        if (fading)
            out = out * _mm_load_ps (fadeValues + 4 * j);

        _mm_store_ps (xs + 4 * j, out.v);
    }

    deinterleaveLanes (xs, samples.data(), numSamples);

    _mm_store_si128 (reinterpret_cast<__m128i*> (randomStates), random);

    alignas (16) float values[numLanes];

    for (int k = 0; k < numLanes; ++k)
    {
        auto& source = *sources[(size_t) k];
        // Must follow the loop, as the sources' own filter states are out of date until here.
        lowpass.getStates (k, source.lowpass);
        noiseBand.getStates (k, source.noiseBandpass);

        for (size_t i = 0; i < formantCount; ++i)
            formants[i].getStates (k, source.formantFilters[i]);

        source.noiseState = randomStates[k];
        source.noiseRetuneCounter = retuneCounters[(size_t) k];
    }

    for (size_t p = 0; p < pink.size(); ++p)
    {
        pink[p].store (values);
        for (size_t k = 0; k < numLanes; ++k)
            sources[k]->pinkState[p] = values[k];
    }

    onePole.store (values);
    for (size_t k = 0; k < numLanes; ++k)
        sources[k]->onePoleState = values[k];

    ageState.store (values);
    for (size_t k = 0; k < numLanes; ++k)
        *lanes[k].ageState = values[k];
}
/** Four lanes, dispatched on the number of formants. */
void finish (const SourceLane* lanes, int numSamples) noexcept
{
    // Lane 0 stands for the group, so lanes with different formant counts must not be mixed.
    switch (lanes[0].source->numFormants)
    {
        case 0:  finishInLanes<0> (lanes, numSamples); break;
        case 1:  finishInLanes<1> (lanes, numSamples); break;
        case 2:  finishInLanes<2> (lanes, numSamples); break;
        case 3:  finishInLanes<3> (lanes, numSamples); break;
        default: finishInLanes<4> (lanes, numSamples); break;
    }
}
} // namespace

// Needs count to be at least 1, and lanes past the fourth are not processed. The lanes must share
// one recipe but each needs its own source, samples and ageState, since all three are written.
void finishTapeSources (const SourceLane* lanes, int count, int numSamples) noexcept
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
        // Spare lanes start as the last real one, so their read-only pointers and settings are
        // valid: with count 2, the lanes are 0, 1, 1, 1.
        all[(size_t) k] = lanes[std::min (k, count - 1)];

        if (k >= count)
        {
            const auto spare = (size_t) (k - count);
            // A full copy, because the run writes filter, noise and one-pole state into its
            // sources. Sharing the real one would let a spare lane overwrite its state.
            spares[spare] = *lanes[0].source;
            std::copy (lanes[0].samples, lanes[0].samples + numSamples, spareSamples[spare]);
            spareAgeStates[spare] = *lanes[0].ageState;
            // These three pointers are the ones written through, so redirecting them sends the
            // spare lanes' results to locals that are dropped on return.
            all[(size_t) k].source = &spares[spare];
            all[(size_t) k].samples = spareSamples[spare];
            all[(size_t) k].ageState = &spareAgeStates[spare];
        }
    }

    finish (all.data(), numSamples);
}
