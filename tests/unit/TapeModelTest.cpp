#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "processor/vector/WideKernels.h"
#include "processor/voice/TapeModel.h"

namespace
{
constexpr int chunk = 128;
constexpr int numChunks = 3;
constexpr int numSamples = chunk * numChunks;
constexpr int numDecks = 3;

/** One voice's tape: its settings for the render call, its running values and its decks' hiss
    low-passes. */
struct VoiceTape
{
    TapeModel model;
    TapeMotion motion;
    std::array<float, numDecks> hissStates {};
};

/** Everything the tape gives one voice, sample by sample. */
struct Trace
{
    std::vector<double> sineCents, lagCents, cents;
    std::vector<float> fades, dropouts, hiss;
};

/** Voice k of four: each its own rate, depths, random state and drift, its phases wrapping a
    few samples in at samples of their own, and, with a tape length, its tape running out
    within the first chunk. */
VoiceTape makeVoice (int k, bool age, bool limited)
{
    GlobalVoiceSettings global;
    global.tapeWow = 0.2f + 0.2f * (float) k;
    global.tapeFlutter = 0.9f - 0.2f * (float) k;
    global.tapeHiss = 0.3f + 0.1f * (float) k;
    global.tapeAge = age ? 0.3f + 0.15f * (float) k : 0.0f;
    global.tapeStartLag = 0.25f * (float) k;
    global.tapeSpeed = 20.0f * (float) k - 30.0f;
    global.tapeLength = limited ? 0.5f + 0.1f * (float) k : 9.0f;

    VoiceTape voice;
    voice.motion.wowPhase = 1.0 - (3.5 + 7.0 * k) * 2.0e-5;
    voice.motion.flutterPhase = 1.0 - (20.5 + 11.0 * k) * 1.9e-4;
    voice.motion.dropoutPhase = 1.0 - (40.5 + 13.0 * k) * 1.9e-5;
    voice.motion.time = limited ? global.tapeLength - 0.001 * (k + 1) : 0.01 * k;
    voice.motion.drift = 0.01f * (float) k - 0.02f;
    voice.motion.random = 0x9E3779B9u * (uint32_t) (k + 1);
    voice.model.begin (global, k % 2 == 0 ? 48000.0 : 44100.0, voice.motion);

    for (int d = 0; d < numDecks; ++d)
        voice.hissStates[(size_t) d] = 0.01f * (float) (d - k);

    return voice;
}

/** How many samples of chunk c deck d of voice k draws hiss for: every sample, none, or the
    samples before its deck stops, each voice at another sample. */
int hissLength (int c, int d, int k)
{
    switch ((c + d) % 3)
    {
        case 0: return chunk;
        case 1: return 17 + 29 * k;
        default: return k % 2 == 0 ? 0 : chunk;
    }
}

/** Runs the voices through the chunks as the shared modulation does, one per lane of Doubles,
    Floats and Bits, and appends what each gives to its trace. */
template <typename Doubles, typename Floats, typename Bits>
void runTapes (VoiceTape* const* voices, int firstVoice, Trace* traces)
{
    constexpr int n = LaneTraits<Doubles>::size;
    constexpr auto size = (size_t) n;

    for (int c = 0; c < numChunks; ++c)
    {
        std::array<const TapeModel*, size> models;
        std::array<const TapeMotion*, size> motions;
        std::array<TapeMotion*, size> results;

        for (size_t k = 0; k < size; ++k)
        {
            models[k] = &voices[k]->model;
            motions[k] = results[k] = &voices[k]->motion;
        }

        TapeLanes<Doubles, Floats, Bits> tape (models.data(), motions.data());
        std::array<Floats, numDecks> hissStates;
        std::array<Bits, numDecks> lengths;
        std::array<int, numDecks> allDraw;

        for (int d = 0; d < numDecks; ++d)
        {
            hissStates[(size_t) d] = gatherLanes<Floats> ([&] (int k) { return voices[k]->hissStates[(size_t) d]; });
            lengths[(size_t) d] = gatherLanes<Bits> ([&] (int k) { return (uint32_t) hissLength (c, d, firstVoice + k); });
            allDraw[(size_t) d] = chunk;
            for (int k = 0; k < n; ++k)
                allDraw[(size_t) d] = std::min (allDraw[(size_t) d], hissLength (c, d, firstVoice + k));
        }

        const auto record = [traces] (auto x, auto member) {
            alignas (32) typename LaneTraits<decltype (x)>::Element values[size];
            storeLanes (x, values);
            for (int k = 0; k < n; ++k)
                (traces[k].*member).push_back (values[k]);
        };

        // A plain array: its elements keep the lane types' alignment, which a vector's need not.
        typename TapeLanes<Doubles, Floats, Bits>::Motion motionsOfChunk[chunk];
        for (auto& motion : motionsOfChunk)
        {
            motion = tape.motionStep();
            record (motion.sineCents, &Trace::sineCents);
            record (motion.lagCents, &Trace::lagCents);
            record (motion.fade, &Trace::fades);
            record (motion.dropout, &Trace::dropouts);
        }

        for (int j = 0; j < chunk; ++j)
        {
            const auto& motion = motionsOfChunk[j];
            record (tape.centsStep (motion.sineCents, motion.lagCents), &Trace::cents);

            for (size_t d = 0; d < numDecks; ++d)
            {
                if (j < allDraw[d])
                    record (tape.hissStep (hissStates[d], std::true_type {}), &Trace::hiss);
                else
                    record (tape.hissStep (hissStates[d], lengths[d] > allLanes<Bits> ((uint32_t) j)), &Trace::hiss);
            }
        }

        tape.store (results.data(), n);

        for (size_t d = 0; d < numDecks; ++d)
        {
            alignas (32) float states[size];
            storeLanes (hissStates[d], states);
            for (int k = 0; k < n; ++k)
                voices[k]->hissStates[d] = states[k];
        }
    }
}

template <typename T>
bool sameBits (const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (T)) == 0;
}

bool sameMotion (const TapeMotion& a, const TapeMotion& b)
{
    const auto sameRotor = [] (const SineRotor& x, const SineRotor& y) { return x.sine == y.sine && x.cosine == y.cosine; };
    return sameRotor (a.wow, b.wow) && sameRotor (a.flutter, b.flutter) && sameRotor (a.dropoutSine, b.dropoutSine)
        && sameRotor (a.dropoutRipple, b.dropoutRipple) && a.wowPhase == b.wowPhase && a.flutterPhase == b.flutterPhase
        && a.dropoutPhase == b.dropoutPhase && a.startLag == b.startLag && a.time == b.time && a.drift == b.drift
        && a.random == b.random;
}
} // namespace

TEST (TapeLanes, FourVoicesSideBySideStepAsEachVoiceAlone)
{
    // The tape's steps are written once; a voice alone runs them in plain numbers and four voices
    // side by side in lanes (two pairs in the baseline kernels, one register in the wide ones).
    // Every value of every sample, and every running value after each chunk, must agree to the bit.
    setWideKernels (true);
    const bool wideToo = wideKernelsOn();

    for (const bool age : { false, true })
    {
        for (const bool limited : { false, true })
        {
            for (const bool wide : { false, true })
            {
                if (wide && ! wideToo)
                    continue;

                SCOPED_TRACE (std::string (age ? "age" : "no age") + (limited ? ", short tape" : ", endless tape")
                              + (wide ? ", wide kernels" : ", baseline kernels"));

                std::array<VoiceTape, 4> alone, together;
                std::array<Trace, 4> aloneTraces, togetherTraces;
                std::array<VoiceTape*, 4> lanes;

                for (int k = 0; k < 4; ++k)
                {
                    alone[(size_t) k] = together[(size_t) k] = makeVoice (k, age, limited);
                    lanes[(size_t) k] = &together[(size_t) k];
                    VoiceTape* const voice = &alone[(size_t) k];
                    runTapes<double, float, uint32_t> (&voice, k, &aloneTraces[(size_t) k]);
                }

                setWideKernels (wide);
                runKernel ([&] (auto wideBuild) {
                    runTapes<DoubleFour<decltype (wideBuild)::value>, Lanes, BitLanes> (lanes.data(), 0, togetherTraces.data());
                });
                setWideKernels (true);

                for (size_t k = 0; k < 4; ++k)
                {
                    const auto& a = aloneTraces[k];
                    const auto& t = togetherTraces[k];
                    EXPECT_TRUE (sameBits (t.sineCents, a.sineCents) && sameBits (t.lagCents, a.lagCents)
                                 && sameBits (t.cents, a.cents))
                        << "voice " << k << ": pitch deviation";
                    EXPECT_TRUE (sameBits (t.fades, a.fades) && sameBits (t.dropouts, a.dropouts))
                        << "voice " << k << ": fade or dropouts";
                    EXPECT_TRUE (sameBits (t.hiss, a.hiss)) << "voice " << k << ": hiss";
                    EXPECT_TRUE (sameMotion (together[k].motion, alone[k].motion)) << "voice " << k << ": running values";
                    EXPECT_EQ (together[k].hissStates, alone[k].hissStates) << "voice " << k;
                }

                // The cases reach what they are meant to: the tape runs out, the dropouts dip.
                const auto& last = aloneTraces[3];
                EXPECT_EQ (last.fades.back() < 1.0f, limited);
                float deepest = 0.0f;
                for (const float dropout : last.dropouts)
                    deepest = std::max (deepest, dropout);
                EXPECT_EQ (deepest > 0.0f, age);
            }
        }
    }
}
