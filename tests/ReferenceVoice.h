#pragma once

// A plain voice to hold the engine's voice against: the same sound, one sample at a time,
// every step written out in the order the voice takes it, with no chunks, no vector lanes,
// no cached designs and no skipped work. It shares no code with the engine but the settings
// records it is given: its steps, filters, envelopes and generators are written anew here.
//
// Its numbers are not. The source recipes (detunings, partials, formants, noise), the
// source levels and the constants of the tape, the filters and the envelopes are the
// engine's values, copied, not worked out a second time. So the comparison catches any
// change to how the engine computes a voice, and any of those values changed on one side
// only; it cannot say whether a value is the right one, and a value changed on both sides
// passes unseen.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "processor/voice/VoiceSettings.h"

namespace reference
{
constexpr double pi = 3.14159265358979323846264338327950288;
constexpr double twoPi = 2.0 * pi;

/** The shared saturator: odd, slope 1 at 0, exactly +-1 from +-3 on. */
inline float softClip (float x)
{
    const float c = std::clamp (x, -3.0f, 3.0f);
    const float y = c * (c * c + 27.0f) / (9.0f * c * c + 27.0f);
    return std::clamp (y, -1.0f, 1.0f);
}

/** The noise generator: a 32-bit xorshift step, then the top 24 bits as a value in [-0.87, 0.87). */
inline float nextNoise (uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const float s = (float) (state >> 8);
    return 0.87f * (s * (1.0f / 8388608.0f) - 1.0f);
}

/** Two-sample polynomial band-limited step residual. */
inline float polyBlep (double t, double dt)
{
    if (t < dt)
    {
        const double u = t / dt;
        return (float) (2.0 * u - u * u - 1.0);
    }

    if (t > 1.0 - dt)
    {
        const double u = (t - 1.0) / dt;
        return (float) (u * u + 2.0 * u + 1.0);
    }

    return 0.0f;
}

//==============================================================================
/** Second-order section, transposed direct form II; a new one passes its input through. */
struct Biquad
{
    static constexpr int lowPass = 0;
    static constexpr int bandPass = 2;

    /** Audio EQ Cookbook low-pass, or band-pass with 0 dB peak gain. */
    void setCoefficients (double sampleRate, int type, double frequency, double q)
    {
        if (frequency < 20.0)
            frequency = 20.0;
        else
            frequency = std::min (frequency, 0.45 * sampleRate);

        const double w = twoPi * frequency / sampleRate;
        const double c = std::cos (w);
        const double alpha = std::sin (w) / (2.0 * q);

        double n0, n1, n2;
        if (type == bandPass)
        {
            n0 = alpha;
            n1 = 0.0;
            n2 = -alpha;
        }
        else
        {
            n0 = (1.0 - c) / 2.0;
            n1 = 1.0 - c;
            n2 = (1.0 - c) / 2.0;
        }

        const double a0 = 1.0 + alpha;
        b0 = (float) (n0 / a0);
        b1 = (float) (n1 / a0);
        b2 = (float) (n2 / a0);
        a1 = (float) (-2.0 * c / a0);
        a2 = (float) ((1.0 - alpha) / a0);
    }

    float process (float x)
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
};

//==============================================================================
/** Four-stage envelope: 0 idle, 1 attack, 2 decay, 3 sustain, 4 release. */
struct Envelope
{
    void updateCoefficients()
    {
        const double attackTime = std::max (attack, 0.0005f);
        const double decayTime = std::max (decay, 0.0005f);
        const double releaseTime = std::max (release, 0.0005f);

        // The attack aims at 1.3 and crosses 1 after `attack` seconds.
        attackCoef = (float) (1.0 - std::exp (-1.0 / std::max (attackTime / std::log (1.3 / 0.3) * sampleRate, 1.0)));

        const double decayE = std::exp (-1.0 / std::max (decayTime * 0.25 * sampleRate, 1.0));
        decayCoef = 1.0f - (float) (1.0 - decayE);

        const double releaseE = std::exp (-1.0 / std::max (releaseTime / 5.0 * sampleRate, 1.0));
        releaseCoef = 1.0f - (float) (1.0 - releaseE);
    }

    void process()
    {
        if (stage == 1)
        {
            level += (1.3f - level) * attackCoef;
            if (level >= 1.0f)
            {
                level = 1.0f;
                stage = 2;
            }
        }
        else if (stage == 2)
        {
            level = sustain + (level - sustain) * decayCoef;
            if (level - sustain < 0.0001f)
            {
                level = sustain;
                stage = 3;
            }
        }
        else if (stage == 3)
        {
            level = sustain;
        }
        else if (stage == 4)
        {
            level *= releaseCoef;
            if (level < 0.0001f)
            {
                level = 0.0f;
                stage = 0;
            }
        }
    }

    double sampleRate = 44100.0;
    float attack = 0.01f, decay = 0.2f, sustain = 0.8f, release = 0.3f;
    float level = 0.0f;
    float attackCoef = 0.01f, decayCoef = 0.99f, releaseCoef = 0.99f;
    int stage = 0;
};

//==============================================================================
/** The deck filter: a four-pole ladder (types 0, 1, 3) or a state-variable filter (2, 4, 5, 6). */
struct DeckFilter
{
    static bool isLadder (int t) { return t == 0 || t == 1 || t == 3; }

    void setParameters (int newType, double cutoffHz, double resonance)
    {
        type = newType;
        const double r = std::clamp (resonance, 0.0, 1.0);

        double cutoff = cutoffHz;
        if (cutoff < 20.0)
            cutoff = 20.0;
        else
            cutoff = std::min (cutoff, std::min (0.45 * sampleRate, 20000.0));

        const double f = std::tan (pi * cutoff / sampleRate);

        if (! isLadder (type))
        {
            const double R = type == 2 ? 1.0 / (2.0 * (16.0 * r * r + 0.55))
                                       : 1.0 / (2.0 * (28.0 * r * r + 0.6));
            svfF = (float) f;
            svfR = (float) R;
            svfH = (float) (1.0 / (1.0 + 2.0 * R * f + f * f));
            drive = type == 4 ? 1.5f : 1.0f;
            return;
        }

        g = (float) (f / (1.0 + f));

        double feedback;
        if (type == 0)
        {
            drive = 1.0f;
            compensation = 0.45f;
            feedback = 4.0;
        }
        else if (type == 1)
        {
            drive = 1.7f;
            compensation = 0.12f;
            feedback = 4.15;
        }
        else
        {
            drive = 1.25f;
            compensation = 0.3f;
            feedback = 3.7;
        }

        k = (float) (feedback * r);
        oneMinusG = 1.0f - g;
        g2 = g * g;
        g3 = g2 * g;
        g4 = g3 * g;
        ladderNorm = 1.0f / (1.0f + k * g4);
    }

    float process (float x)
    {
        if (isLadder (type))
        {
            const float sigma1 = oneMinusG * state[0];
            const float sigma2 = oneMinusG * state[1];
            const float sigma3 = oneMinusG * state[2];
            const float sigma4 = oneMinusG * state[3];

            const float S = g3 * sigma1 + g2 * sigma2 + g * sigma3 + sigma4;
            const float u = (drive * x * (1.0f + k * compensation) - k * S) * ladderNorm;
            const bool juno = type == 3;

            const float y1 = g * softClip (u) + sigma1;
            state[0] = 2.0f * y1 - state[0];
            const float y2 = g * (juno ? softClip (y1) : y1) + sigma2;
            state[1] = 2.0f * y2 - state[1];
            const float y3 = g * (juno ? softClip (y2) : y2) + sigma3;
            state[2] = 2.0f * y3 - state[2];
            const float y4 = g * (juno ? softClip (y3) : y3) + sigma4;
            state[3] = 2.0f * y4 - state[3];

            return y4 / drive;
        }

        if (type == 4)
            x = softClip (drive * x) / drive;

        const float hp = (x - (2.0f * svfR + svfF) * state[0] - state[1]) * svfH;
        const float t1 = svfF * hp;
        const float bp = t1 + state[0];
        state[0] = bp + t1;
        const float t2 = svfF * bp;
        const float lp = t2 + state[1];
        state[1] = lp + t2;

        state[0] = std::clamp (state[0], -4.0f, 4.0f);

        if (type == 5)
            return hp;
        if (type == 6)
            return 2.0f * svfR * bp;
        return lp;
    }

    double sampleRate = 44100.0;
    int type = 0;
    float g = 0.1f, k = 0.0f, drive = 1.0f, compensation = 0.0f;
    float oneMinusG = 0.9f, g2 = 0.01f, g3 = 0.001f, g4 = 0.0001f, ladderNorm = 1.0f;
    float svfF = 0.1f, svfR = 0.5f, svfH = 0.9f;
    std::array<float, 4> state {};
};

//==============================================================================
/** The oscillator of a deck: eight modelled tape sources and four plain waveforms. */
struct Source
{
    struct Partial
    {
        double phase = 0.0, ratio = 1.0, level = 1.0, decayFactor = 1.0;
        float gain = 1.0f;
    };

    struct Formant
    {
        double hz, q;
        float gain;
    };

    struct Recipe
    {
        std::vector<double> sawCents;
        std::vector<double> partialRatios;
        std::vector<float> partialGains;
        bool partialsDecay;
        std::vector<Formant> formants;
        double lowpassHz, onePoleHz; // a one-pole of 0 Hz: none
        float noiseLevel;
        double noiseBandRatio;
        float dryLevel, outputGain;
    };

    static const Recipe& recipe (int index)
    {
        // clang-format off
        static const std::array<Recipe, 8> recipes {
            // Flute
            Recipe { {}, { 1, 2, 3, 4 }, { 1.0f, 0.3f, 0.12f, 0.05f }, false,
                     { { 1400, 1.2, 0.35f } }, 7000, 0, 0.07f, 4, 0.8f, 1.2f },
            // Strings
            Recipe { { -9, -3, 4, 10 }, {}, {}, false,
                     { { 320, 1.2, 0.5f }, { 1100, 1.4, 0.45f }, { 2600, 1.6, 0.25f } }, 5200, 0, 0.02f, 3, 1.0f, 0.5f },
            // Violins
            Recipe { { -12, -6, 0, 6, 12 }, {}, {}, false,
                     { { 700, 1.5, 0.45f }, { 2300, 1.8, 0.5f }, { 3500, 2, 0.25f } }, 7500, 0, 0.03f, 3, 1.0f, 0.45f },
            // Cello
            Recipe { { -7, 0, 7 }, {}, {}, false,
                     { { 220, 1.2, 0.8f }, { 650, 1.4, 0.5f }, { 1500, 1.8, 0.2f } }, 2600, 0, 0.015f, 3, 1.0f, 0.6f },
            // Choir
            Recipe { { -11, -4, 5, 12 }, {}, {}, false,
                     { { 800, 7, 1.0f }, { 1150, 9, 0.55f }, { 2900, 12, 0.3f }, { 3900, 14, 0.15f } },
                     9000, 1500, 0.025f, 3, 0.1f, 0.9f },
            // Male Choir
            Recipe { { -12, -5, 4, 11 }, {}, {}, false,
                     { { 400, 6, 1.0f }, { 800, 8, 0.55f }, { 2500, 11, 0.25f }, { 3500, 14, 0.1f } },
                     7000, 1100, 0.02f, 3, 0.1f, 1.0f },
            // Brass
            Recipe { { -6, 0, 6 }, {}, {}, false,
                     { { 500, 2.5, 0.8f }, { 1400, 3, 0.55f }, { 2500, 3, 0.25f } }, 4200, 0, 0.01f, 3, 1.0f, 0.55f },
            // Vibes
            Recipe { {}, { 1, 3.99, 9.4 }, { 1.0f, 0.45f, 0.15f }, true,
                     {}, 9000, 0, 0.0f, 3, 1.0f, 1.0f },
        };
        // clang-format on
        return recipes[(size_t) index];
    }

    void setSource (int newType, uint32_t noiseSeed, double newPulseWidth)
    {
        pulseWidth = newPulseWidth;
        type = newType;
        noiseState = noiseSeed != 0 ? noiseSeed : 0x9E3779B9u;
        sawMixGain = 1.0f;
        pinkState = {};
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

        for (auto& phase : sawPhases)
            phase = 0.5 * (double) (nextNoise (noiseState) + 0.87f);

        for (auto& p : partials)
        {
            p.phase = 0.0;
            p.level = 1.0;
        }

        if (type >= 0 && type <= 7)
        {
            const auto& r = recipe (type);

            numSaws = (int) r.sawCents.size();
            for (size_t i = 0; i < r.sawCents.size(); ++i)
                sawRatios[i] = std::pow (2.0, r.sawCents[i] / 1200.0);

            if (! r.partialRatios.empty())
            {
                // Partial i dies away with a time constant of 1.6 / (1.6 i^2 + 1) seconds.
                const double decay = r.partialsDecay ? 1.0 : 0.0;
                numPartials = 0;
                for (size_t i = 0; i < r.partialRatios.size(); ++i)
                {
                    auto& p = partials[(size_t) numPartials];
                    p.ratio = r.partialRatios[i];
                    p.gain = r.partialGains[i];
                    p.level = 1.0;
                    p.decayFactor = decay > 0.5 ? std::exp (-1.0 / (sampleRate * 1.6 / (1.6 * (double) (i * i) + 1.0)))
                                                : 1.0;
                    ++numPartials;
                }
                partialsDecay = r.partialsDecay;
            }

            for (const auto& f : r.formants)
            {
                formantBaseHz[(size_t) numFormants] = f.hz;
                formantQ[(size_t) numFormants] = f.q;
                formantGains[(size_t) numFormants] = f.gain;
                ++numFormants;
            }

            lowpassBaseHz = r.lowpassHz;
            useLowpass = true;

            if (r.onePoleHz > 0.0)
            {
                onePoleBaseHz = r.onePoleHz;
                useOnePole = true;
            }

            noiseLevel = r.noiseLevel;
            noiseBandRatio = r.noiseBandRatio;
            dryLevel = r.dryLevel;
            outputGain = r.outputGain;
        }

        setFormantRatio (1.0);
    }

    void setFormantRatio (double ratio)
    {
        for (int i = 0; i < numFormants; ++i)
        {
            double fc = ratio * formantBaseHz[(size_t) i];
            fc = fc < 20.0 ? 20.0 : std::min (fc, 0.45 * sampleRate);

            const double w = twoPi * fc / sampleRate;
            const double alpha = std::sin (w) / (2.0 * formantQ[(size_t) i]);
            auto& f = formantFilters[(size_t) i];
            f.b0 = (float) (alpha / (1.0 + alpha));
            f.b1 = 0.0f;
            f.b2 = (float) (-alpha / (1.0 + alpha));
            f.a1 = (float) (-2.0 * std::cos (w) / (1.0 + alpha));
            f.a2 = (float) ((1.0 - alpha) / (1.0 + alpha));
        }

        if (useLowpass)
            lowpass.setCoefficients (sampleRate, Biquad::lowPass, std::min (0.45 * sampleRate, ratio * lowpassBaseHz), 0.707);

        if (useOnePole)
            onePoleCoef = (float) (1.0 - std::exp (-twoPi * onePoleBaseHz * ratio / sampleRate));
    }

    /** Steps a phase by `increment` cycles, less 1 once it reaches 1. */
    static void step (double& phase, double increment)
    {
        phase += increment;
        if (phase >= 1.0)
            phase -= 1.0;
    }

    float nextSaw (int index, double increment)
    {
        auto& phase = sawPhases[(size_t) index];
        const double p = phase;
        const float result = (float) (2.0 * p - 1.0) - polyBlep (p, increment);
        step (phase, increment);
        return result;
    }

    float renderSample (double frequency, float level)
    {
        const double dt = frequency / sampleRate;

        if (type == 8)
            return nextSaw (0, dt) * level;

        if (type == 9)
        {
            const double p = sawPhases[0];
            const float square = pulseWidth > p ? 1.0f : -1.0f;
            double p2 = p - pulseWidth;
            if (p2 < 0.0)
                p2 += 1.0;
            const float sample = square + polyBlep (p, dt) - polyBlep (p2, dt);
            step (sawPhases[0], dt);
            return sample * level;
        }

        if (type == 10)
        {
            const double p = sawPhases[0];
            step (sawPhases[0], dt);
            return (float) (2.0 * std::abs (2.0 * p - 1.0) - 1.0) * level;
        }

        if (type == 11)
        {
            const double p = sawPhases[0];
            step (sawPhases[0], dt);
            return (float) std::sin (twoPi * p) * level;
        }

        float s = 0.0f;
        for (int i = 0; i < numSaws; ++i)
            s += nextSaw (i, dt * sawRatios[(size_t) i]);
        if (numSaws > 0)
            s = sawMixGain / std::sqrt ((float) numSaws) * s;

        if (useOnePole)
        {
            onePoleState += (s - onePoleState) * onePoleCoef;
            s = 3.0f * onePoleState;
        }

        for (int i = 0; i < numPartials; ++i)
        {
            auto& p = partials[(size_t) i];
            step (p.phase, dt * p.ratio);
            s += (float) std::sin (twoPi * p.phase) * (float) p.level * p.gain;
            if (partialsDecay)
                p.level *= p.decayFactor;
        }

        if (useLowpass)
            s = lowpass.process (s);

        float out = s * dryLevel;
        for (int i = 0; i < numFormants; ++i)
            out += formantFilters[(size_t) i].process (s) * formantGains[(size_t) i];

        if (noiseLevel > 0.0f)
        {
            // The noise band follows the played pitch, retuned every 32 samples.
            if (++noiseRetuneCounter >= 32)
            {
                noiseRetuneCounter = 0;
                noiseBandpass.setCoefficients (sampleRate, Biquad::bandPass,
                                               std::min (0.4 * sampleRate, frequency * noiseBandRatio), 2.0);
            }

            const float w = nextNoise (noiseState) / 0.87f;

            // Paul Kellet's economy pink filter.
            pinkState[0] = 0.99765f * pinkState[0] + 0.099046f * w;
            pinkState[1] = 0.963f * pinkState[1] + 0.2965164f * w;
            pinkState[2] = 0.57f * pinkState[2] + 1.0526913f * w;
            const float pink = 0.29f * (pinkState[0] + pinkState[1] + pinkState[2] + 0.1848f * w);

            out += 2.0f * noiseLevel * noiseBandpass.process (pink);
        }

        return out * outputGain * level;
    }

    double sampleRate = 44100.0;
    double pulseWidth = 0.5;
    double lowpassBaseHz = 8000.0, onePoleBaseHz = 1500.0, noiseBandRatio = 3.0;
    int type = 0, numSaws = 0, numFormants = 0, numPartials = 0, noiseRetuneCounter = 0;
    float sawMixGain = 1.0f, dryLevel = 1.0f, noiseLevel = 0.0f, outputGain = 1.0f;
    float onePoleState = 0.0f, onePoleCoef = 0.2f;
    bool useLowpass = false, useOnePole = false, partialsDecay = false;
    std::array<double, 5> sawPhases {};
    std::array<double, 5> sawRatios { 1, 1, 1, 1, 1 };
    std::array<Partial, 4> partials {};
    std::array<Biquad, 4> formantFilters {};
    std::array<double, 4> formantBaseHz {}, formantQ {};
    std::array<float, 4> formantGains {};
    Biquad lowpass, noiseBandpass;
    uint32_t noiseState = 0x2545F491u;
    std::array<float, 3> pinkState {};
};

//==============================================================================
/** One note on three decks, with the tape model. */
struct Voice
{
    using Decks = std::array<DeckSettings, 3>;

    struct Deck
    {
        Source source;
        Envelope ampEnvelope, filterEnvelope;
        DeckFilter filter;
        float ageState = 0.0f, hissState = 0.0f;
    };

    static float sourceLevel (int index)
    {
        static constexpr float levels[] { 0.357f, 0.622f, 0.757f, 0.479f, 0.695f, 0.448f,
                                          0.576f, 0.503f, 0.431f, 0.274f, 0.428f, 0.363f };
        return levels[index];
    }

    bool isActive() const
    {
        for (const auto& deck : decks)
            if (deck.ampEnvelope.stage != 0)
                return true;
        return false;
    }

    /** What preparing to play does to a voice. */
    void setSampleRate (double rate)
    {
        sampleRate = rate;
        for (auto& deck : decks)
        {
            deck.source.sampleRate = rate;
            for (auto* envelope : { &deck.ampEnvelope, &deck.filterEnvelope })
            {
                envelope->sampleRate = rate;
                envelope->updateCoefficients();
                envelope->stage = 0;
                envelope->level = 0.0f;
            }
            deck.filter.sampleRate = rate;
            deck.filter.state = {};
        }
    }

    static void applyEnvelopeSettings (Envelope& envelope, float attack, float decay, float sustain, float release)
    {
        if (attack != envelope.attack || decay != envelope.decay || sustain != envelope.sustain
            || release != envelope.release)
        {
            envelope.attack = attack;
            envelope.decay = decay;
            envelope.sustain = sustain;
            envelope.release = release;
            envelope.updateCoefficients();
        }
    }

    static void applyEnvelopeSettings (Deck& deck, const DeckSettings& s)
    {
        applyEnvelopeSettings (deck.ampEnvelope, s.ampAttack, s.ampDecay, s.ampSustain, s.ampRelease);
        applyEnvelopeSettings (deck.filterEnvelope, s.filterAttack, s.filterDecay, s.filterSustain, s.filterRelease);
    }

    void startNote (int newNote, float newVelocity, const Decks& settings, const GlobalVoiceSettings& global,
                    double glideFromNote, uint32_t noteCounter)
    {
        note = newNote;
        velocity = newVelocity;
        targetPitch = newNote;
        currentPitch = global.glide > 0.001f && glideFromNote >= 0.0 ? glideFromNote : (double) newNote;

        timeSinceNoteOn = 0.0;
        released = false;
        sampleCounter = 0;
        drift = 0.0f;

        const uint32_t seed = 17u + 2654435761u * noteCounter;
        randomState = seed != 0 ? seed : 2654435769u;
        const float r1 = nextNoise (randomState);
        const float r2 = nextNoise (randomState);
        const float r3 = nextNoise (randomState);
        wowPhase = 0.57 * (double) (r1 + 0.87f);
        flutterPhase = 0.57 * (double) (r2 + 0.87f);
        dropoutPhase = (double) (r3 + 0.87f);

        for (uint32_t d = 0; d < 3; ++d)
        {
            auto& deck = decks[d];
            const auto& s = settings[d];

            if (! s.on)
            {
                for (auto* envelope : { &deck.ampEnvelope, &deck.filterEnvelope })
                {
                    envelope->stage = 0;
                    envelope->level = 0.0f;
                }
                continue;
            }

            deck.source.setSource (s.source, 131u * d + 7u * noteCounter + 5u, s.pulseWidth);
            deck.source.setFormantRatio (std::pow (2.0, (global.tapeSpeed / 100.0 + s.formant) / 12.0));
            applyEnvelopeSettings (deck, s);

            for (auto* envelope : { &deck.ampEnvelope, &deck.filterEnvelope })
            {
                envelope->level = 0.0f;
                envelope->stage = 1;
            }

            deck.filter.state = {};
            deck.ageState = 0.0f;
            deck.hissState = 0.0f;
            deck.filter.setParameters (s.filterType, s.cutoff, s.resonance);
        }
    }

    void releaseNote()
    {
        released = true;
        for (auto& deck : decks)
            for (auto* envelope : { &deck.ampEnvelope, &deck.filterEnvelope })
                if (envelope->stage != 0)
                    envelope->stage = 4;
    }

    void render (float* left, float* right, int numSamples, const Decks& settings, const GlobalVoiceSettings& global,
                 const float* lfo, float bendSemitones, float modWheel, float modWheelVibrato)
    {
        const double glideFactor = global.glide > 0.001f
                                     ? 1.0 - std::exp (-1.0 / (std::max ((double) global.glide, 0.001) * sampleRate))
                                     : 1.0;

        std::array<float, 3> leftGain, rightGain, tuning;
        for (size_t d = 0; d < 3; ++d)
        {
            const auto& s = settings[d];
            const float angle = (s.pan + 1.0f) * (float) pi / 4.0f;
            leftGain[d] = std::cos (angle);
            rightGain[d] = std::sin (angle);
            tuning[d] = (float) std::pow (2.0, (s.fine / 100.0 + s.semitones) / 12.0);

            if (decks[d].ampEnvelope.stage != 0)
                applyEnvelopeSettings (decks[d], s);
        }

        const double wowIncrement = (0.5 * global.tapeWow + 0.55) / sampleRate;
        const double flutterIncrement = 9.0 / sampleRate;
        const double dropoutIncrement = 0.9 / sampleRate;
        const float vibratoDepth = modWheel * modWheelVibrato + global.lfoPitch;

        for (int j = 0; j < numSamples; ++j)
        {
            currentPitch += (targetPitch - currentPitch) * glideFactor;

            wowPhase += wowIncrement;
            if (wowPhase >= 1.0)
                wowPhase -= 1.0;
            flutterPhase += flutterIncrement;
            if (flutterPhase >= 1.0)
                flutterPhase -= 1.0;

            const float r = nextNoise (randomState);
            drift += (r - 4.0f * drift) * 0.00002f;

            const double cents = 4.0 * global.tapeFlutter * std::sin (twoPi * flutterPhase)
                               + 14.0 * global.tapeWow * std::sin (twoPi * wowPhase)
                               + 8.0 * global.tapeWow * drift
                               - 90.0 * global.tapeStartLag * std::exp (-timeSinceNoteOn / 0.075);

            const float L = lfo != nullptr ? lfo[j] : 0.0f;
            const double pitch = currentPitch + bendSemitones + L * vibratoDepth + global.tapeSpeed / 100.0;

            double fade = 1.0;
            if (global.tapeLength < 8.95f && timeSinceNoteOn > global.tapeLength)
                fade = std::max (0.0, 1.0 - 2.0 * (timeSinceNoteOn - global.tapeLength));

            dropoutPhase += dropoutIncrement;
            if (dropoutPhase >= 1.0)
                dropoutPhase -= 1.0;
            const double q = dropoutPhase;
            const double dip = std::max (0.0, std::sin (twoPi * q) * std::sin (2.37 * twoPi * q + 1.0));
            const double dropout = dip * dip * dip;

            const double f0 = 440.0 * std::pow (2.0, (pitch - 69.0) / 12.0);
            const double tapeRatio = std::pow (2.0, cents / 1200.0);

            float leftSum = 0.0f, rightSum = 0.0f;

            for (size_t d = 0; d < 3; ++d)
            {
                auto& deck = decks[d];
                if (deck.ampEnvelope.stage == 0)
                    continue;

                const auto& s = settings[d];
                const int type = deck.source.type;
                const bool tape = type <= 7;

                double frequency = f0 * tuning[d];
                if (tape)
                    frequency *= tapeRatio;

                float x = deck.source.renderSample (frequency, sourceLevel (type));

                if (tape)
                {
                    if (global.tapeAge > 0.001f)
                    {
                        const auto a = (float) (1.0 - std::exp (-twoPi * 16000.0 * std::pow (0.1875, (double) global.tapeAge) / sampleRate));
                        deck.ageState += (x - deck.ageState) * a;
                        x = softClip ((global.tapeAge + 1.0f) * deck.ageState) / (0.5f * global.tapeAge + 1.0f)
                          * (float) (1.0 - 0.5 * global.tapeAge * dropout);
                    }

                    if (global.tapeHiss > 0.001f)
                    {
                        const float h = nextNoise (randomState);
                        deck.hissState += (h - deck.hissState) * 0.3f;
                        x += (h - deck.hissState) * global.tapeHiss * 0.045f;
                    }

                    x *= (float) fade;
                }

                deck.ampEnvelope.process();
                deck.filterEnvelope.process();

                const float vs = s.velocitySensitivity * velocity + (1.0f - s.velocitySensitivity);

                if ((sampleCounter + (int) d) % 8 == 0)
                {
                    const double octaves = 6.0 * vs * deck.filterEnvelope.level * s.filterEnvAmount
                                         + (note - 60) * (double) s.keyTracking / 12.0 + L * (double) global.lfoFilter;
                    deck.filter.setParameters (s.filterType, s.cutoff * std::pow (2.0, octaves), s.resonance);
                }

                const float y = deck.filter.process (x);
                const float g = vs * (deck.ampEnvelope.level * s.level) * (1.0f - 0.5f * global.lfoAmp * (1.0f - L)) * y;

                leftSum += g * leftGain[d];
                rightSum += g * rightGain[d];
            }

            left[j] += leftSum;
            right[j] += rightSum;

            ++sampleCounter;
            timeSinceNoteOn += 1.0 / sampleRate;
        }
    }

    std::array<Deck, 3> decks;
    double sampleRate = 44100.0;
    double currentPitch = 60.0, targetPitch = 60.0, timeSinceNoteOn = 0.0;
    double wowPhase = 0.0, flutterPhase = 0.0, dropoutPhase = 0.0;
    float velocity = 1.0f, drift = 0.0f;
    int note = 60, sampleCounter = 0;
    bool released = false;
    uint32_t randomState = 0x2545F491u;
};
} // namespace reference
