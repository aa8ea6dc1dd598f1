#pragma once

#include <algorithm>
#include <cstdint>

#include <juce_core/juce_core.h>

#include "processor/sources/Noise.h"
#include "processor/vector/FastMath.h"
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
    works out from the settings; a TapeMotion carries the running values through a chunk, in
    locals, and back into the voice. */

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

/** What the tape does at one sample. */
struct TapeSample
{
    double cents;  // pitch deviation of the tape sources
    float fade;    // the length fade, 1 until the tape runs out
    float dropout; // 0..1, only with the age stage on
};

struct TapeModel
{
    /** Works out the rates, depths and coefficients for one render call, and starts the
        motion's sines and start lag from its running values (phases and time), which the
        caller has set. The motion keeps the rotations' steps from call to call. */
    void begin (const GlobalVoiceSettings& global, double sampleRate, TapeMotion& motion) noexcept;

    /** One sample on: wow, flutter, drift (one draw), start lag, fade and dropout. */
    TapeSample step (TapeMotion& m) const noexcept
    {
        TapeSample out;

        const double wowSine = advance (m.wowPhase, wowIncrement) ? m.wow.resync (m.wowPhase) : m.wow.step();
        const double flutterSine = advance (m.flutterPhase, flutterIncrement) ? m.flutter.resync (m.flutterPhase)
                                                                              : m.flutter.step();

        const float r = nextNoise (m.random);
        m.drift += (r - 4.0f * m.drift) * 0.00002f;

        out.cents = flutterCents * flutterSine + wowCents * wowSine + driftCents * m.drift - startLagCents * m.startLag;

        // Once the tape has run out the sound fades to silence over half a second.
        double fade = 1.0;
        if (lengthLimited && m.time > tapeLength)
            fade = std::max (0.0, 1.0 - 2.0 * (m.time - tapeLength));

        out.fade = (float) fade;

        const bool dropoutWrapped = advance (m.dropoutPhase, dropoutIncrement);
        out.dropout = 0.0f;

        if (ageOn)
        {
            // sin (q) sin (2.37 q + 1) with q = 2 pi dropoutPhase, the second as a phase in
            // cycles; it jumps when the dropout phase wraps. Its positive part, cubed, dips the level.
            const double product = dropoutWrapped ? m.dropoutSine.resync (m.dropoutPhase)
                                                        * m.dropoutRipple.resync (2.37 * m.dropoutPhase + dropoutOffset)
                                                  : m.dropoutSine.step() * m.dropoutRipple.step();
            const double dip = std::max (0.0, product);
            out.dropout = (float) (dip * dip * dip);
        }

        m.time += sampleTime;
        m.startLag *= startLagStep;
        return out;
    }

    /** The hiss one deck adds to one sample, from one draw of the voice's random state. */
    float hiss (uint32_t& random, float& hissState) const noexcept
    {
        const float h = nextNoise (random);
        hissState += (h - hissState) * 0.3f;
        return (h - hissState) * hissGain * 0.045f;
    }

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

    /** sin (2.37 q + 1) in cycles: the ripple's phase offset. */
    static constexpr double dropoutOffset = 1.0 / juce::MathConstants<double>::twoPi;

private:
    /** Steps a slow phase (cycles) and wraps it once it reaches 1; true when it wrapped. */
    static bool advance (double& phase, double increment) noexcept
    {
        phase += increment;
        if (phase < 1.0) [[likely]]
            return false;

        phase -= 1.0;
        return true;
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
