#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include <juce_core/juce_core.h>

#include "processor/sources/Noise.h"
#include "processor/vector/FastMath.h"
#include "processor/vector/LaneAccess.h"
#include "processor/vector/SoftClip.h"
#include "processor/voice/VoiceSettings.h"

/** The tape model: what the tape machine does to a voice.

    On the pitch of the tape sources: wow (a 0.55 to 1.05 Hz sine), flutter (9 Hz), a slow
    random drift, and the start lag, a sag of up to 90 cents at note start that recovers with a
    time constant of 75 ms. The speed offset shifts the pitch of every deck and, from note-on,
    the formants of the tape sources.

    On the sound of the tape sources, after the source (the tape stage): the age stage, a
    low-pass that closes from 16 kHz to 3 kHz and a saturation whose level dips with the
    dropouts; the hiss, white noise less its low-passed part; and the length fade, half a second
    to silence once the tape has run out.

    The voice keeps the tape's running values in its own fields (wowPhase, flutterPhase,
    dropoutPhase, drift, randomState, timeSinceNoteOn). A TapeModel holds what one render call
    works out from the settings, and a TapeMotion the running values from chunk to chunk;
    TapeLanes steps them through a chunk, for one voice or for several side by side. */

/** Draws the note's random start phases of the wow, the flutter and the dropouts from the
    voice's random state, just seeded. */
void drawTapePhases (uint32_t& randomState, double& wowPhase, double& flutterPhase, double& dropoutPhase) noexcept;

/** The formants of a tape source move with the tape speed (cents) and the deck's formant
    shift (semitones): the ratio that scales them for the note. */
double tapeFormantRatio (float tapeSpeed, float formant) noexcept;

/** The tape's running values, carried from sample to sample. The slow sines run as rotations,
    restarted wherever their phase wraps. */
struct TapeMotion
{
    SineRotor wow, flutter, dropoutSine, dropoutRipple;
    double wowPhase = 0.0, flutterPhase = 0.0, dropoutPhase = 0.0;
    double startLag = 1.0; // exp (-time / 0.075)
    double time = 0.0;     // seconds since note-on
    float drift = 0.0f;
    uint32_t random = 0; // the voice's random state: the drift draws, then the hiss draws
};

struct TapeModel
{
    /** Works out the rates, depths and coefficients for one render call, and starts the
        motion's sines and start lag from its running values (phases and time), which the
        caller has set. The motion keeps the rotations' steps from call to call. */
    void begin (const GlobalVoiceSettings& global, double sampleRate, TapeMotion& motion) noexcept;

    /** The factors by which the tape's cents of numSamples samples (at most a chunk,
        SourceModel::maxChunk) scale the frequency. */
    static void ratiosFromCents (const double* cents, double* ratios, int numSamples) noexcept;

    /** The level that the age stage keeps at each sample of numSamples dropouts. */
    void ageDips (const float* dropouts, float* dips, int numSamples) const noexcept;

    bool ageOn, hissOn, lengthLimited;
    double wowIncrement, flutterIncrement, dropoutIncrement, startLagStep, sampleTime;
    double flutterCents, wowCents, driftCents, startLagCents, speedSemitones;
    float tapeLength, hissGain;
    float ageCoef, ageDrive, ageNormaliser, halfAge;

    /** The dropouts' ripple, sin (2.37 q + 1) for the dropout phase q = 2 pi dropoutPhase, as
        a phase in cycles. */
    static constexpr double rippleRatio = 2.37;
    static constexpr double rippleOffset = 1.0 / juce::MathConstants<double>::twoPi;

    static double ripplePhase (double dropoutPhase) noexcept { return rippleRatio * dropoutPhase + rippleOffset; }
};

/** SineRotors side by side, one per lane, or one on its own in doubles. */
template <typename Doubles>
struct RotorLanes
{
    /** Lane k from rotors[k]. */
    static RotorLanes of (const SineRotor* const* rotors) noexcept
    {
        return { gatherLanes<Doubles> ([rotors] (int k) { return rotors[k]->sine; }),
                 gatherLanes<Doubles> ([rotors] (int k) { return rotors[k]->cosine; }),
                 gatherLanes<Doubles> ([rotors] (int k) { return rotors[k]->sineStep; }),
                 gatherLanes<Doubles> ([rotors] (int k) { return rotors[k]->cosineStep; }) };
    }

    [[gnu::always_inline]] Doubles step() noexcept { return rotate (sine, cosine, sineStep, cosineStep); }

    /** Restarts the lanes of `lanes` (a bit for each) at the phases cycles (phase) gives, as
        SineRotor::resync restarts one. */
    template <typename Cycles>
    void resync (int lanes, Doubles phase, Cycles cycles) noexcept
    {
        changeLanes (lanes, phase, sine, cosine, [cycles] (double at, double& s, double& c) {
            const double turned = cycles (at);
            s = sinCycles (turned);
            c = sinCycles (turned + 0.25);
        });
    }

    Doubles sine, cosine, sineStep, cosineStep;
};

/** The tape of one voice, or of several voices side by side, one per lane, stepped sample by
    sample: Doubles, Floats and Bits are double, float and uint32_t for one voice, or lane types
    of one width (LaneAccess.h). Each lane reads its settings from its voice's TapeModel and
    its running values from its TapeMotion, and takes exactly the steps the voice alone would,
    in the same order; a phase that wraps restarts its sine in its own lane alone.

    A sample's steps come in two parts, so that a chunk can run through each in a pass of its
    own with few enough running values to keep them in registers: motionStep (the slow sines,
    the start lag, the fade and the dropouts), then the draws from the voice's random state,
    the drift's (centsStep) and one for each deck's hiss (hissStep). */
template <typename Doubles, typename Floats, typename Bits>
struct TapeLanes
{
    static constexpr int size = LaneTraits<Doubles>::size;

    /** Lane k from tapes[k] and motions[k]. The switches come from the first voice: voices go
        side by side only where theirs agree. */
    TapeLanes (const TapeModel* const* tapes, const TapeMotion* const* motions) noexcept
        : ageOn (tapes[0]->ageOn), lengthLimited (tapes[0]->lengthLimited)
    {
        const auto fromTape = [tapes] (auto member) { return gatherLanes<Doubles> ([&] (int k) { return tapes[k]->*member; }); };
        const auto fromMotion = [motions] (auto member) { return gatherLanes<Doubles> ([&] (int k) { return motions[k]->*member; }); };
        const auto rotor = [motions] (SineRotor TapeMotion::*member) {
            const SineRotor* rotors[(size_t) size];
            for (int k = 0; k < size; ++k)
                rotors[k] = &(motions[k]->*member);
            return RotorLanes<Doubles>::of (rotors);
        };

        wowIncrement = fromTape (&TapeModel::wowIncrement);
        flutterIncrement = fromTape (&TapeModel::flutterIncrement);
        dropoutIncrement = fromTape (&TapeModel::dropoutIncrement);
        sampleTime = fromTape (&TapeModel::sampleTime);
        startLagStep = fromTape (&TapeModel::startLagStep);
        flutterCents = fromTape (&TapeModel::flutterCents);
        wowCents = fromTape (&TapeModel::wowCents);
        driftCents = fromTape (&TapeModel::driftCents);
        startLagCents = fromTape (&TapeModel::startLagCents);
        tapeLength = fromTape (&TapeModel::tapeLength);
        hissGain = gatherLanes<Floats> ([tapes] (int k) { return tapes[k]->hissGain; });

        wow = rotor (&TapeMotion::wow);
        flutter = rotor (&TapeMotion::flutter);
        dropoutSine = rotor (&TapeMotion::dropoutSine);
        dropoutRipple = rotor (&TapeMotion::dropoutRipple);
        wowPhase = fromMotion (&TapeMotion::wowPhase);
        flutterPhase = fromMotion (&TapeMotion::flutterPhase);
        dropoutPhase = fromMotion (&TapeMotion::dropoutPhase);
        startLag = fromMotion (&TapeMotion::startLag);
        time = fromMotion (&TapeMotion::time);
        drift = gatherLanes<Floats> ([motions] (int k) { return motions[k]->drift; });
        random = gatherLanes<Bits> ([motions] (int k) { return motions[k]->random; });
    }

    /** Hands the running values of the first `count` lanes back to their motions. */
    void store (TapeMotion* const* motions, int count) const noexcept
    {
        const auto toMotion = [motions, count] (auto x, auto field) {
            alignas (32) typename LaneTraits<decltype (x)>::Element values[(size_t) size];
            storeLanes (x, values);
            for (int k = 0; k < count; ++k)
                field (*motions[k]) = values[k];
        };
        const auto member = [] (auto pointer) { return [pointer] (TapeMotion& m) -> auto& { return m.*pointer; }; };
        const auto toRotor = [&toMotion] (const RotorLanes<Doubles>& x, SineRotor TapeMotion::*rotor) {
            toMotion (x.sine, [rotor] (TapeMotion& m) -> double& { return (m.*rotor).sine; });
            toMotion (x.cosine, [rotor] (TapeMotion& m) -> double& { return (m.*rotor).cosine; });
        };

        toRotor (wow, &TapeMotion::wow);
        toRotor (flutter, &TapeMotion::flutter);
        toRotor (dropoutSine, &TapeMotion::dropoutSine);
        toRotor (dropoutRipple, &TapeMotion::dropoutRipple);
        toMotion (wowPhase, member (&TapeMotion::wowPhase));
        toMotion (flutterPhase, member (&TapeMotion::flutterPhase));
        toMotion (dropoutPhase, member (&TapeMotion::dropoutPhase));
        toMotion (startLag, member (&TapeMotion::startLag));
        toMotion (time, member (&TapeMotion::time));
        toMotion (drift, member (&TapeMotion::drift));
        toMotion (random, member (&TapeMotion::random));
    }

    /** What the tape's motion gives at one sample. */
    struct Motion
    {
        Doubles sineCents; // the wow's and flutter's part of the pitch deviation (cents)
        Doubles lagCents;  // the start lag's sag (cents)
        Floats fade;       // the length fade, 1 until the tape runs out
        Floats dropout;    // 0..1, only with the age stage on
    };

    /** One sample on: wow, flutter, start lag, fade and dropout. */
    [[gnu::always_inline]] Motion motionStep() noexcept
    {
        Motion out;

        wowPhase = wowPhase + wowIncrement;
        flutterPhase = flutterPhase + flutterIncrement;
        Doubles wowSine = wow.step();
        Doubles flutterSine = flutter.step();

        if (const int wrapped = lanesNotBelow (wowPhase, 1.0); wrapped != 0) [[unlikely]]
        {
            wowPhase = unwrap (wrapped, wowPhase);
            wow.resync (wrapped, wowPhase, inCycles);
            wowSine = wow.sine;
        }

        if (const int wrapped = lanesNotBelow (flutterPhase, 1.0); wrapped != 0) [[unlikely]]
        {
            flutterPhase = unwrap (wrapped, flutterPhase);
            flutter.resync (wrapped, flutterPhase, inCycles);
            flutterSine = flutter.sine;
        }

        out.sineCents = flutterCents * flutterSine + wowCents * wowSine;
        out.lagCents = startLagCents * startLag;

        // Once the tape has run out the sound fades to silence over half a second.
        out.fade = 1.0f;
        if (lengthLimited)
        {
            const Doubles faded = Doubles (1.0) - Doubles (2.0) * (time - tapeLength);
            out.fade = toSamples (pick (time > tapeLength, pick (Doubles (0.0) < faded, faded, Doubles (0.0)), Doubles (1.0)));
        }

        dropoutPhase = dropoutPhase + dropoutIncrement;
        const int dropoutWrapped = lanesNotBelow (dropoutPhase, 1.0);
        if (dropoutWrapped != 0) [[unlikely]]
            dropoutPhase = unwrap (dropoutWrapped, dropoutPhase);

        out.dropout = 0.0f;
        if (ageOn)
        {
            // sin (q) sin (2.37 q + 1) with q = 2 pi dropoutPhase; the ripple jumps when the
            // dropout phase wraps. Their product's positive part, cubed, dips the level.
            dropoutSine.step();
            dropoutRipple.step();

            if (dropoutWrapped != 0) [[unlikely]]
            {
                dropoutSine.resync (dropoutWrapped, dropoutPhase, inCycles);
                dropoutRipple.resync (dropoutWrapped, dropoutPhase, TapeModel::ripplePhase);
            }

            const Doubles product = dropoutSine.sine * dropoutRipple.sine;
            const Doubles dip = pick (Doubles (0.0) < product, product, Doubles (0.0));
            out.dropout = toSamples (dip * dip * dip);
        }

        time = time + sampleTime;
        startLag = startLag * startLagStep;
        return out;
    }

    /** The drift's draw at a sample, and the sample's pitch deviation (cents) from its motion's
        sineCents and lagCents. */
    [[gnu::always_inline]] Doubles centsStep (Doubles sineCents, Doubles lagCents) noexcept
    {
        const Floats r = nextNoise (random);
        drift = drift + (r - 4.0f * drift) * 0.00002f;
        return sineCents + driftCents * toDoubles<Doubles> (drift) - lagCents;
    }

    /** The hiss a deck adds at one sample, from one draw of the voice's random state, and the
        deck's hiss low-pass one sample on (its state in hissState). Only the lanes of `draws`
        draw, or all of them for std::true_type; the others keep their states as they were. */
    template <typename Draws>
    [[gnu::always_inline]] Floats hissStep (Floats& hissState, Draws draws) noexcept
    {
        Bits next = random;
        const Floats h = nextNoise (next);
        const Floats state = hissState + (h - hissState) * 0.3f;

        if constexpr (std::is_same_v<Draws, std::true_type>)
        {
            random = next;
            hissState = state;
        }
        else
        {
            random = pick (draws, next, random);
            hissState = pick (draws, state, hissState);
        }

        return (h - state) * hissGain * 0.045f;
    }

    bool ageOn, lengthLimited;
    Doubles wowIncrement, flutterIncrement, dropoutIncrement, sampleTime, startLagStep;
    Doubles flutterCents, wowCents, driftCents, startLagCents, tapeLength;
    Floats hissGain;

    RotorLanes<Doubles> wow, flutter, dropoutSine, dropoutRipple;
    Doubles wowPhase, flutterPhase, dropoutPhase, startLag, time;
    Floats drift;
    Bits random;

private:
    static double inCycles (double phase) noexcept { return phase; }

    /** Takes 1 from the phase of each lane of `lanes`: its phase has wrapped. */
    static Doubles unwrap (int lanes, Doubles phase) noexcept
    {
        return changeLanes (lanes, phase, [] (double p) { return p - 1.0; });
    }
};

/** The age stage of a tape source at one sample, first in its tape stage: the low-pass (its
    state in ageState) and the saturation, at the level the dropouts leave. For a float, or
    for several decks side by side in vector lanes. */
template <typename Sample>
Sample ageStep (Sample x, Sample& ageState, Sample coef, Sample drive, Sample normaliser, Sample dip) noexcept
{
    ageState = ageState + (x - ageState) * coef;
    return softClip (drive * ageState) * normaliser * dip;
}
