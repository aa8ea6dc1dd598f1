// How a voice renders (renderGroup), chunk by chunk of up to 128 samples:
//
//   shared modulation     glide, bend, LFO vibrato and the tape: speed offset, wow, flutter,
//   runSharedModulation   drift and start lag give each sample's base frequency; the tape's
//                         length fade and dropouts, and each deck's hiss draws: one voice
//                         alone, or four side by side in vector lanes
//          |
//   sources               each deck's oscillators at the deck's tuning, a tape source's also
//   runOscillators        bent by the tape; a plain waveform comes out finished
//          |
//   tape stage            a tape source's own filters (one-pole, low-pass, formants beside the
//   finishSources         dry path, breath noise), then the tape's age, hiss and fade: the same
//                         source in up to four decks side by side in vector lanes (eight in
//                         the wide kernels, WideKernels.h)
//          |
//   filters               the deck filter, its cutoff set every eighth sample from the filter
//   runFilterEnvelope     envelope, key tracking and LFO; four filters side by side (eight in
//                         the wide kernels), up to three such groups in one loop
//   filterChunk
//          |
//   envelopes             the amplitude envelope with velocity, level and tremolo scales the
//   runAmpEnvelopes       filter's output; it runs first of all, as a deck stops where it ends
//          |
//   mix                   each deck panned into the output
//   mixChunk
//
// Every per-sample step that runs both for one voice or deck and for several side by side in
// vector lanes is written once, as a template over the lane type: the pitch in PitchLanes and
// the tape's motion and hiss in TapeLanes (TapeModel.h), the age stage in TapeModel.h, the
// source filters in SourceModel.h, Biquad.h and Noise.h, the deck filter in FilterSteps.h,
// softClip in SoftClip.h and the mix in mixSamples. The one exception is the oscillators:
// the banks run a source's saws and partials side by side, while nextSaw and nextPartial
// (SourceModel.h) keep a single saw's and partial's step; the plain Saw plays the one, and the
// banks are tested against both.

#include "processor/voice/Voice.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <juce_core/juce_core.h>

#include "processor/filters/FilterRun.h"
#include "processor/vector/FastMath.h"
#include "processor/vector/LaneAccess.h"
#include "processor/vector/Lanes.h"
#include "processor/vector/WideKernels.h"

std::atomic<int32_t> voiceAgeCounter { 0 };

namespace
{

/** Stores new envelope times and levels and recomputes the coefficients, only when they changed. */
void applyEnvelopeSettings (Envelope& envelope, float attack, float decay, float sustain, float release) noexcept
{
    if (attack != envelope.attack || decay != envelope.decay
        || sustain != envelope.sustain || release != envelope.release)
    {
        envelope.attack = attack;
        envelope.decay = decay;
        envelope.sustain = sustain;
        envelope.release = release;
        envelope.updateCoefficients();
    }
}

void applyEnvelopeSettings (DeckVoice& deck, const DeckSettings& settings) noexcept
{
    applyEnvelopeSettings (deck.ampEnvelope, settings.ampAttack, settings.ampDecay,
                           settings.ampSustain, settings.ampRelease);
    applyEnvelopeSettings (deck.filterEnvelope, settings.filterAttack, settings.filterDecay,
                           settings.filterSustain, settings.filterRelease);
}

void silence (Envelope& envelope) noexcept
{
    envelope.stage = Envelope::idle;
    envelope.level = 0.0f;
}

} // namespace

//==============================================================================
void Voice::setSampleRate (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;

    for (auto& deck : decks)
    {
        deck.source.sampleRate = newSampleRate;
        deck.ampEnvelope.sampleRate = newSampleRate;
        deck.ampEnvelope.updateCoefficients();
        deck.filterEnvelope.sampleRate = newSampleRate;
        deck.filterEnvelope.updateCoefficients();
        deck.filter.sampleRate = newSampleRate;
        deck.filter.state.fill (0.0f);
    }
}

void Voice::startNote (int newNote, float newVelocity, const Decks& deckSettings,
                       const GlobalVoiceSettings& global, double glideFromNote, uint32_t noteCounter) noexcept
{
    note = newNote;
    velocity = newVelocity;
    targetPitch = newNote;
    currentPitch = global.glide > 0.001f && glideFromNote >= 0.0 ? glideFromNote : (double) newNote;

    ageStamp = (int32_t) ((uint32_t) voiceAgeCounter.fetch_add (1) + 1u);

    timeSinceNoteOn = 0.0;
    released = false;
    sampleCounter = 0;
    drift = 0.0f;

    // The note's tape phases, drift and hiss follow from its counter alone.
    const uint32_t seed = 17u + 2654435761u * noteCounter;
    randomState = seed != 0 ? seed : 0x9E3779B9u;
    drawTapePhases (randomState, wowPhase, flutterPhase, dropoutPhase);

    for (size_t d = 0; d < decks.size(); ++d)
    {
        auto& deck = decks[d];
        const auto& settings = deckSettings[d];

        if (! settings.on)
        {
            // An off deck stays silent for the whole note.
            silence (deck.ampEnvelope);
            silence (deck.filterEnvelope);
            continue;
        }

        const auto source = juce::jlimit (0, Source::count - 1, (int) settings.source);
        deck.source.setSource (source, 131u * (uint32_t) d + 7u * noteCounter + 5u, settings.pulseWidth);

        // The formants move with the tape speed and with the deck's formant shift.
        deck.source.setFormantRatio (tapeFormantRatio (global.tapeSpeed, settings.formant));

        applyEnvelopeSettings (deck, settings);

        for (auto* envelope : { &deck.ampEnvelope, &deck.filterEnvelope })
        {
            envelope->level = 0.0f;
            envelope->stage = Envelope::attackStage;
        }

        deck.filter.state.fill (0.0f);
        deck.ageState = 0.0f;
        deck.hissState = 0.0f;

        deck.filter.setParameters (settings.filterType, settings.cutoff, settings.resonance);
    }
}

void Voice::releaseNote() noexcept
{
    released = true;

    for (auto& deck : decks)
        for (auto* envelope : { &deck.ampEnvelope, &deck.filterEnvelope })
            if (envelope->stage != Envelope::idle)
                envelope->stage = Envelope::releaseStage;
}

//==============================================================================
void Voice::render (float* left, float* right, int numSamples, const Decks& deckSettings,
                    const GlobalVoiceSettings& global, const float* lfo, float bendSemitones,
                    float modWheel, float modWheelVibrato) noexcept
{
    Voice* const self = this;
    renderGroup (&self, 1, left, right, numSamples, deckSettings, global, lfo, bendSemitones, modWheel,
                 modWheelVibrato);
}

void Voice::renderGroup (Voice* const* group, int numVoices, float* left, float* right, int numSamples,
                         const Decks& deckSettings, const GlobalVoiceSettings& global, const float* lfo,
                         float bendSemitones, float modWheel, float modWheelVibrato) noexcept
{
    for (int v = 0; v < numVoices; ++v)
        group[v]->beginRender (deckSettings, global, lfo, bendSemitones, modWheel, modWheelVibrato);

    // The voices run their envelopes, then their shared modulation up to four side by side,
    // then each its oscillators and filter envelopes; then the same tape sources finish side
    // by side, all the filters run through the chunk together, and each voice adds its chunk in.
    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += chunkSize)
    {
        const int chunkLength = std::min (chunkSize, numSamples - chunkStart);

        runKernel ([=] (auto wide) {
            for (int v = 0; v < numVoices; ++v)
                group[v]->beginChunk (chunkStart, chunkLength);

            runGroupModulation<decltype (wide)::value> (group, numVoices, chunkLength);

            for (int v = 0; v < numVoices; ++v)
                group[v]->prepareDecks();
        });

        finishSources (group, numVoices, chunkLength);
        filterChunk (group, numVoices, chunkLength);

        for (int v = 0; v < numVoices; ++v)
            group[v]->mixChunk (left + chunkStart, right + chunkStart, chunkLength);
    }
}

void Voice::beginRender (const Decks& deckSettings, const GlobalVoiceSettings& global, const float* lfo,
                         float bendSemitones, float modWheel, float modWheelVibrato) noexcept
{
    auto& c = call;
    c.deckSettings = &deckSettings;
    c.global = &global;
    c.lfo = lfo;
    c.bendSemitones = bendSemitones;
    c.vibratoDepth = modWheel * modWheelVibrato + global.lfoPitch;
    c.halfLfoAmp = 0.5f * global.lfoAmp;

    c.glideFactor = global.glide > 0.001f
                      ? 1.0 - std::exp (-1.0 / (std::max ((double) global.glide, 0.001) * sampleRate))
                      : 1.0;

    for (size_t d = 0; d < decks.size(); ++d)
    {
        auto& deck = decks[d];
        const auto& settings = deckSettings[d];
        auto& b = c.block[d];

        // Equal-power pan.
        const float angle = (settings.pan + 1.0f) * (juce::MathConstants<float>::pi / 4.0f);
        b.leftGain = std::cos (angle);
        b.rightGain = std::sin (angle);
        b.tuning = (float) std::exp2 ((settings.fine / 100.0 + settings.semitones) / 12.0);
        b.velocityScale = settings.velocitySensitivity * velocity + (1.0f - settings.velocitySensitivity);
        b.keyOctaves = (note - 60) * (double) settings.keyTracking / 12.0;
        b.tape = Source::isTape (deck.source.type);

        // Envelope changes reach a sounding note at its next segment.
        if (deck.ampEnvelope.stage != Envelope::idle)
            applyEnvelopeSettings (deck, settings);
    }

    c.motion.wowPhase = wowPhase;
    c.motion.flutterPhase = flutterPhase;
    c.motion.dropoutPhase = dropoutPhase;
    c.motion.time = timeSinceNoteOn;
    c.motion.drift = drift;
    c.motion.random = randomState;
    c.tape.begin (global, sampleRate, c.motion);

    // The base frequency is recomputed only when the pitch moves.
    c.f0Pitch = std::numeric_limits<double>::quiet_NaN();
    c.f0 = 0.0;
}

void Voice::beginChunk (int chunkStart, int chunkLength) noexcept
{
    modulation.firstSample = (uint32_t) sampleCounter;
    readLfo (call, modulation, chunkStart, chunkLength);

    // The amplitude envelopes come first: where one ends, its deck stops for the rest of the
    // call, and the decks' hiss draws stop with it.
    runAmpEnvelopes (call, modulation, chunkLength);
}

void Voice::prepareDecks() noexcept
{
    for (size_t d = 0; d < decks.size(); ++d)
    {
        runOscillators (call, modulation, d);
        runFilterEnvelope (call, modulation, d, modulation.firstSample);
    }
}

/** The LFO's values for the chunk (0 without an LFO) and the tremolo they make. */
void Voice::readLfo (const CallState& c, Modulation& m, int chunkStart, int chunkLength) const noexcept
{
    if (c.lfo != nullptr)
        std::copy (c.lfo + chunkStart, c.lfo + chunkStart + chunkLength, m.lfo);
    else
        std::fill (m.lfo, m.lfo + chunkLength, 0.0f);

    for (int j = 0; j < chunkLength; ++j)
        m.tremolo[j] = 1.0f - c.halfLfoAmp * (1.0f - m.lfo[j]);
}

/** Each deck's amplitude envelope through the chunk, into the deck's gain after its filter;
    the deck sounds up to the sample where its envelope ends. An envelope that holds its level
    holds it through the chunk. */
void Voice::runAmpEnvelopes (const CallState& c, const Modulation& m, int chunkLength) noexcept
{
    for (size_t d = 0; d < decks.size(); ++d)
    {
        auto envelope = decks[d].ampEnvelope;
        auto& deckChunk = chunk[d];
        const float level = (*c.deckSettings)[d].level;
        const float velocityScale = c.block[d].velocityScale;
        int length = 0;

        const auto gainAt = [&] (int j) { return velocityScale * (envelope.level * level) * m.tremolo[j]; };

        if (envelope.stage != Envelope::idle && envelope.holdsItsLevel())
        {
            for (int j = 0; j < chunkLength; ++j)
                deckChunk.gain[j] = gainAt (j);

            length = chunkLength;
        }
        else
        {
            for (; length < chunkLength && envelope.stage != Envelope::idle; ++length)
            {
                envelope.process();
                deckChunk.gain[length] = gainAt (length);
            }
        }

        deckChunk.length = length;
        decks[d].ampEnvelope = envelope;
    }
}

/** Hands the running values of the shared modulation back to the voice at the chunk's end
    (the tape's are back in call.motion already), and turns the chunk's dropouts and cents into
    the age stage's dips and the tape's ratios. */
void Voice::finishSharedModulation (double pitchNow, const double* tapeCents, const float* dropouts,
                                    int chunkLength) noexcept
{
    const TapeMotion& motion = call.motion;
    wowPhase = motion.wowPhase;
    flutterPhase = motion.flutterPhase;
    dropoutPhase = motion.dropoutPhase;
    randomState = motion.random;
    drift = motion.drift;
    timeSinceNoteOn = motion.time;
    currentPitch = pitchNow;
    sampleCounter = (int) ((uint32_t) sampleCounter + (uint32_t) chunkLength);

    if (call.tape.ageOn)
        call.tape.ageDips (dropouts, shared.ageDips, chunkLength);

    TapeModel::ratiosFromCents (tapeCents, modulation.tapeRatio, chunkLength);
}

namespace
{
/** One voice alone, its values in plain numbers: the reference form of the shared modulation. */
struct OneVoice
{
    using Doubles = double;
    using Floats = float;
    using Bits = uint32_t;
};

/** Four voices side by side, one in each lane. */
template <bool wide>
struct FourVoices
{
    using Doubles = DoubleFour<wide>;
    using Floats = Lanes;
    using Bits = BitLanes;
};

/** The played pitch of one voice, or of several side by side, one per lane: the glide towards
    the note with bend, LFO vibrato and the tape speed, and the base frequency it gives, worked
    out anew only in the lanes where the pitch has moved. */
template <typename Doubles, typename Floats>
struct PitchLanes
{
    /** One sample on, with the LFO's value then; returns the base frequency. */
    [[gnu::always_inline]] Doubles step (Floats lfo) noexcept
    {
        now = now + (target - now) * glideFactor;
        const Doubles pitch = now + bend + toDoubles<Doubles> (lfo * vibratoDepth) + speedSemitones;

        if (const int moved = lanesDiffering (pitch, f0Pitch); moved != 0)
        {
            changeLanes (moved, pitch, f0Pitch, f0, [] (double p, double& newPitch, double& frequency) {
                newPitch = p;
                frequency = 440.0 * std::exp2 ((p - 69.0) / 12.0);
            });
        }

        return f0;
    }

    Doubles now, f0Pitch, f0; // the glided pitch, and the pitch and base frequency last worked out
    Doubles target, glideFactor, bend, speedSemitones;
    Floats vibratoDepth;
};

/** The hiss draws of the three decks of one voice, or of several voices side by side. A deck
    draws in the samples before its length, with hiss on and a tape source; otherwise its length
    here is 0. Up to the shortest length in any lane every lane draws; beyond it only the lanes
    still sounding do, the others keeping their states. */
template <typename Floats, typename Bits>
struct DeckHiss
{
    /** lengthOf (k, d) and stateOf (k, d) give lane k's length and hiss state for deck d. */
    template <typename LengthOf, typename StateOf>
    DeckHiss (int chunkLength, LengthOf&& lengthOf, StateOf&& stateOf) noexcept
    {
        for (size_t d = 0; d < 3; ++d)
        {
            lengths[d] = gatherLanes<Bits> ([&] (int k) { return (uint32_t) lengthOf (k, d); });
            states[d] = gatherLanes<Floats> ([&] (int k) { return stateOf (k, d); });
            allDrawUntil[d] = chunkLength;
            any[d] = false;

            for (int k = 0; k < LaneTraits<Floats>::size; ++k)
            {
                allDrawUntil[d] = std::min (allDrawUntil[d], lengthOf (k, d));
                any[d] = any[d] || lengthOf (k, d) > 0;
            }
        }
    }

    /** Each deck's hiss draw at sample j, in the decks' order, into hiss[d] at its place. */
    template <typename Tape, size_t size>
    [[gnu::always_inline]] void step (Tape& tape, int j, float (&hiss)[3][size]) noexcept
    {
        constexpr int numLanes = LaneTraits<Floats>::size;

        for (size_t d = 0; d < 3; ++d)
        {
            Floats h;
            if (j < allDrawUntil[d])
                h = tape.hissStep (states[d], std::true_type {});
            else if (any[d])
                h = tape.hissStep (states[d], lengths[d] > allLanes<Bits> ((uint32_t) j));
            else
                continue;

            storeLanes (h, hiss[d] + numLanes * j);
        }
    }

    std::array<Bits, 3> lengths;
    std::array<Floats, 3> states;
    std::array<int, 3> allDrawUntil;
    std::array<bool, 3> any;
};

/** numSamples samples of numLanes interleaved channels back into the channels. */
template <int numLanes>
void scatterLanes (const float* in, float* const* channels, int numSamples) noexcept
{
    if constexpr (numLanes == 1)
        std::copy (in, in + numSamples, channels[0]);
    else
        deinterleave<numLanes> (in, channels, numSamples);
}
} // namespace

/** A chunk's values of the shared modulation, numLanes to a sample. */
template <int numLanes>
struct Voice::ModulationLanes
{
    static constexpr size_t size = (size_t) (chunkSize * numLanes);

    alignas (32) float lfo[size];
    alignas (32) float fades[size];
    alignas (32) float dropouts[size];
    alignas (32) float hiss[3][size];
    alignas (32) double sineCents[size];
    alignas (32) double lagCents[size];
    alignas (32) double cents[size];
    alignas (32) double f0s[size];

    /** The LFO's values of the chunk in the voices of `lanes`, numLanes to a sample: one voice's
        own, or those of several interleaved into lfo. */
    const float* lfoOf (Voice* const* lanes, int chunkLength) noexcept
    {
        if constexpr (numLanes == 1)
        {
            return lanes[0]->modulation.lfo;
        }
        else
        {
            const float* channels[(size_t) numLanes];
            for (int k = 0; k < numLanes; ++k)
                channels[k] = lanes[k]->modulation.lfo;

            interleave<numLanes> (channels, lfo, chunkLength);
            return lfo;
        }
    }
};

/** The shared modulation of a group's voices: four at a time side by side, so that their
    chains from sample to sample overlap, and a voice left over on its own. The switches that
    shape the loop come from the same settings for the whole group; four voices whose switches
    differ anyway run one by one. */
template <bool wide>
void Voice::runGroupModulation (Voice* const* group, int numVoices, int chunkLength) noexcept
{
    const auto sameSwitches = [] (Voice* const* voices, int count) {
        const TapeModel& first = voices[0]->call.tape;
        for (int k = 1; k < count; ++k)
        {
            const TapeModel& tape = voices[k]->call.tape;
            if (tape.ageOn != first.ageOn || tape.hissOn != first.hissOn || tape.lengthLimited != first.lengthLimited)
                return false;
        }
        return true;
    };

    int v = 0;

    while (numVoices - v >= 2)
    {
        const int count = std::min (4, numVoices - v);

        if (sameSwitches (group + v, count))
            runSharedModulation<FourVoices<wide>> (group + v, count, chunkLength);
        else
            for (int k = 0; k < count; ++k)
                runSharedModulation<OneVoice> (group + v + k, 1, chunkLength);

        v += count;
    }

    for (; v < numVoices; ++v)
        runSharedModulation<OneVoice> (group + v, 1, chunkLength);
}

/** What the decks share at each sample: the glided pitch with bend, vibrato and the tape
    speed, the tape's motion (wow, flutter, drift, start lag), its fade and dropouts, and the
    decks' hiss, drawn in the order the samples and decks take it from the voice's random state.
    One voice runs it in plain numbers (OneVoice), up to four side by side in vector lanes
    (FourVoices): the voices' values are gathered into lanes, stepped through the chunk and
    scattered back, each lane taking exactly the steps of its voice alone, in the same order.
    Lanes beyond numVoices repeat the first voice; what they work out is dropped. */
template <typename Voices>
void Voice::runSharedModulation (Voice* const* voices, int numVoices, int chunkLength) noexcept
{
    using Doubles = typename Voices::Doubles;
    using Floats = typename Voices::Floats;
    using Bits = typename Voices::Bits;
    constexpr int numLanes = LaneTraits<Doubles>::size;

    std::array<Voice*, (size_t) numLanes> lane;
    std::array<TapeMotion*, (size_t) numLanes> motions;
    std::array<const TapeModel*, (size_t) numLanes> tapes;

    for (int k = 0; k < numLanes; ++k)
    {
        lane[(size_t) k] = voices[k < numVoices ? k : 0];
        motions[(size_t) k] = &lane[(size_t) k]->call.motion;
        tapes[(size_t) k] = &lane[(size_t) k]->call.tape;
    }

    const auto gather = [&lane] (auto value) {
        return gatherLanes<Doubles> ([&] (int k) { return value (*lane[(size_t) k]); });
    };

    PitchLanes<Doubles, Floats> pitch {
        gather ([] (const Voice& v) { return v.currentPitch; }),
        gather ([] (const Voice& v) { return v.call.f0Pitch; }),
        gather ([] (const Voice& v) { return v.call.f0; }),
        gather ([] (const Voice& v) { return v.targetPitch; }),
        gather ([] (const Voice& v) { return v.call.glideFactor; }),
        gather ([] (const Voice& v) { return v.call.bendSemitones; }),
        gather ([] (const Voice& v) { return v.call.tape.speedSemitones; }),
        gatherLanes<Floats> ([&lane] (int k) { return lane[(size_t) k]->call.vibratoDepth; }),
    };

    TapeLanes<Doubles, Floats, Bits> tape (tapes.data(), motions.data());

    DeckHiss<Floats, Bits> hiss (
        chunkLength,
        [&lane] (int k, size_t d) {
            const Voice& v = *lane[(size_t) k];
            return v.call.block[d].tape && v.call.tape.hissOn ? v.chunk[d].length : 0;
        },
        [&lane] (int k, size_t d) { return lane[(size_t) k]->decks[d].hissState; });

    ModulationLanes<numLanes> out;
    const float* const lfo = out.lfoOf (lane.data(), chunkLength);

    // The tape's motion through the chunk, then the glide and the draws from the random state.
    for (int j = 0; j < chunkLength; ++j)
    {
        const auto motion = tape.motionStep();
        storeLanes (motion.sineCents, out.sineCents + numLanes * j);
        storeLanes (motion.lagCents, out.lagCents + numLanes * j);
        storeLanes (motion.fade, out.fades + numLanes * j);
        storeLanes (motion.dropout, out.dropouts + numLanes * j);
    }

    for (int j = 0; j < chunkLength; ++j)
    {
        const Doubles cents = tape.centsStep (loadLanes<Doubles> (out.sineCents + numLanes * j),
                                              loadLanes<Doubles> (out.lagCents + numLanes * j));
        storeLanes (cents, out.cents + numLanes * j);
        storeLanes (pitch.step (loadLanes<Floats> (lfo + numLanes * j)), out.f0s + numLanes * j);
        hiss.step (tape, j, out.hiss);
    }

    tape.store (motions.data(), numVoices);
    scatterModulation<numLanes> (voices, numVoices, out, hiss.states, hiss.any, pitch.now, pitch.f0Pitch, pitch.f0,
                                 chunkLength);
}

/** Back into each voice. A deck's hiss past its length, or without draws, is never read. */
template <int numLanes, typename Doubles, typename Floats>
void Voice::scatterModulation (Voice* const* voices, int numVoices, const ModulationLanes<numLanes>& out,
                               const std::array<Floats, 3>& hissStates, const std::array<bool, 3>& anyHiss,
                               const Doubles& pitchNow, const Doubles& f0Pitch, const Doubles& f0, int chunkLength) noexcept
{
    alignas (16) float spare[chunkSize];
    float* fadeChannels[(size_t) numLanes];
    float* dropoutChannels[(size_t) numLanes];
    float* hissChannels[3][(size_t) numLanes];
    float dropouts[(size_t) numLanes][chunkSize];
    double cents[(size_t) numLanes][chunkSize];

    for (int k = 0; k < numLanes; ++k)
    {
        const bool used = k < numVoices;
        Voice& voice = *voices[used ? k : 0];
        fadeChannels[k] = used ? voice.shared.fades : spare;
        dropoutChannels[k] = used ? dropouts[k] : spare;

        for (size_t d = 0; d < 3; ++d)
            hissChannels[d][k] = used && anyHiss[d] ? voice.chunk[d].hissShare : spare;
    }

    scatterLanes<numLanes> (out.fades, fadeChannels, chunkLength);
    scatterLanes<numLanes> (out.dropouts, dropoutChannels, chunkLength);
    for (size_t d = 0; d < 3; ++d)
        if (anyHiss[d])
            scatterLanes<numLanes> (out.hiss[d], hissChannels[d], chunkLength);

    alignas (32) double pitches[(size_t) numLanes], f0Pitches[(size_t) numLanes], f0Values[(size_t) numLanes];
    alignas (32) float hissValues[3][(size_t) numLanes];
    storeLanes (pitchNow, pitches);
    storeLanes (f0Pitch, f0Pitches);
    storeLanes (f0, f0Values);
    for (size_t d = 0; d < 3; ++d)
        storeLanes (hissStates[d], hissValues[d]);

    for (int k = 0; k < numVoices; ++k)
    {
        Voice& voice = *voices[k];

        for (int j = 0; j < chunkLength; ++j)
        {
            cents[k][j] = out.cents[numLanes * j + k];
            voice.modulation.f0[j] = out.f0s[numLanes * j + k];
        }

        for (size_t d = 0; d < 3; ++d)
            voice.decks[d].hissState = hissValues[d][k];

        voice.call.f0Pitch = f0Pitches[k];
        voice.call.f0 = f0Values[k];
        voice.finishSharedModulation (pitches[k], cents[k], dropouts[k], chunkLength);
    }
}

/** A deck's played frequencies through the part of the chunk it sounds, and its source's
    oscillators. A tape source's filters and tape stage follow in finishSources, side by side
    with the same source in other voices. */
void Voice::runOscillators (const CallState& c, const Modulation& m, size_t d) noexcept
{
    auto& deck = decks[d];
    auto& deckChunk = chunk[d];
    const int length = deckChunk.length;
    double* frequencies = deckChunk.frequencies;

    for (int j = 0; j < length; ++j)
        frequencies[j] = m.f0[j] * c.block[d].tuning;

    if (c.block[d].tape)
        for (int j = 0; j < length; ++j)
            frequencies[j] *= m.tapeRatio[j];

    deckChunk.sourcePending = deck.source.renderOscillators (frequencies, sourceLevels[(size_t) deck.source.type],
                                                             deckChunk.input, length);
}

/** A deck's filter envelope through the part of the chunk it sounds, and the coefficients of
    the cutoff updates, every eighth sample, each deck on its own sample. They do not depend on
    what the filter puts out, so they are worked out ahead of it. */
void Voice::runFilterEnvelope (const CallState& c, const Modulation& m, size_t d, uint32_t chunkCounter) noexcept
{
    auto& deck = decks[d];
    auto& deckChunk = chunk[d];
    const int length = deckChunk.length;
    const auto& settings = (*c.deckSettings)[d];
    const auto& b = c.block[d];

    deckChunk.firstUpdate = (int) ((0u - chunkCounter - (uint32_t) d) & 7u);
    deckChunk.coefficients[0] = deck.filter.getCoefficients();
    int updates = 0;

    // The cutoff at sample j from the filter envelope's level then.
    const auto updateCutoff = [&] (int j) {
        const double octaves = 6.0 * b.velocityScale * deck.filterEnvelope.level * settings.filterEnvAmount
                             + b.keyOctaves + m.lfo[j] * c.global->lfoFilter;
        if (! (octaves == deck.cutoffOctaves))
        {
            deck.cutoffOctaves = octaves;
            deck.cutoffFactor = std::exp2 (octaves);
        }

        deck.filter.setParameters (settings.filterType, settings.cutoff * deck.cutoffFactor, settings.resonance);
        deckChunk.coefficients[++updates] = deck.filter.getCoefficients();
    };

    if (deck.filterEnvelope.holdsItsLevel())
    {
        for (int j = deckChunk.firstUpdate; j < length; j += 8)
            updateCutoff (j);
    }
    else
    {
        for (int j = 0; j < length; ++j)
        {
            deck.filterEnvelope.process();

            if (j == deckChunk.firstUpdate + 8 * updates)
                updateCutoff (j);
        }
    }
}

SourceLane Voice::sourceLane (size_t d) noexcept
{
    auto& deck = decks[d];
    auto& deckChunk = chunk[d];

    return { &deck.source,
             deckChunk.frequencies,
             deckChunk.input,
             sourceLevels[(size_t) deck.source.type],
             &deck.ageState,
             call.tape.ageOn ? shared.ageDips : nullptr,
             call.tape.ageCoef,
             call.tape.ageDrive,
             call.tape.ageNormaliser,
             call.tape.hissOn ? deckChunk.hissShare : nullptr,
             call.tape.lengthLimited ? shared.fades : nullptr };
}

void Voice::finishSources (Voice* const* group, int numVoices, int chunkLength) noexcept
{
    // Decks sounding through the whole chunk with the same tape source go as many at a time as
    // the lanes take (four, or eight in the wide kernels), and those left over together; a deck
    // that stops within the chunk goes on its own.
    constexpr int maxLanes = 8;
    const int numLanes = tapeSourcesAtOnce();
    jassert (numLanes <= maxLanes);
    std::array<std::array<SourceLane, maxLanes>, Source::numTapeSources> waiting;
    std::array<int, Source::numTapeSources> numWaiting {};

    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = *group[v];

        for (size_t d = 0; d < voice.decks.size(); ++d)
        {
            const auto& deckChunk = voice.chunk[d];
            if (! deckChunk.sourcePending || deckChunk.length == 0)
                continue;

            const auto lane = voice.sourceLane (d);

            if (deckChunk.length < chunkLength)
            {
                finishTapeSources (&lane, 1, deckChunk.length);
                continue;
            }

            const auto type = (size_t) voice.decks[d].source.type;
            waiting[type][(size_t) numWaiting[type]++] = lane;

            if (numWaiting[type] == numLanes)
            {
                finishTapeSources (waiting[type].data(), numLanes, chunkLength);
                numWaiting[type] = 0;
            }
        }
    }

    for (size_t type = 0; type < waiting.size(); ++type)
        if (numWaiting[type] > 0)
            finishTapeSources (waiting[type].data(), numWaiting[type], chunkLength);
}

void Voice::filterChunk (Voice* const* group, int numVoices, int chunkLength) noexcept
{
    // The filters sounding through the whole chunk go up to 24 at a time (three groups of four
    // or eight side by side); one that stops within it goes on its own.
    constexpr int maxRuns = maxFilterRunsAtOnce;
    FilterRun runs[maxRuns];
    int numRuns = 0;

    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = *group[v];

        for (size_t d = 0; d < voice.decks.size(); ++d)
        {
            auto& deckChunk = voice.chunk[d];
            if (deckChunk.length == 0)
                continue;

            FilterRun run { &voice.decks[d].filter.state, deckChunk.coefficients, deckChunk.input,
                            deckChunk.gain, deckChunk.output, deckChunk.firstUpdate };

            if (deckChunk.length < chunkLength)
            {
                runFilters (&run, 1, deckChunk.length);
                continue;
            }

            runs[numRuns++] = run;

            if (numRuns == maxRuns)
            {
                runFilters (runs, maxRuns, chunkLength);
                numRuns = 0;
            }
        }
    }

    if (numRuns > 0)
        runFilters (runs, numRuns, chunkLength);
}

void Voice::mixChunk (float* left, float* right, int chunkLength) const noexcept
{
    // Decks that sound through the whole chunk add in four samples at a time.
    bool whole = true;
    for (const auto& deckChunk : chunk)
        whole = whole && (deckChunk.length == 0 || deckChunk.length == chunkLength);

    int j = 0;

    if (whole)
        for (; j + Lanes::size <= chunkLength; j += Lanes::size)
            mixSamples<Lanes> (left, right, j);

    for (; j < chunkLength; ++j)
        mixSamples<float> (left, right, j);
}

/** Adds the decks sounding at sample j, panned, into left and right: one sample for a float,
    several from j on for a lane type. */
template <typename Sample>
void Voice::mixSamples (float* left, float* right, int j) const noexcept
{
    Sample leftSum = 0.0f, rightSum = 0.0f;

    for (size_t d = 0; d < decks.size(); ++d)
    {
        if (j >= chunk[d].length)
            continue;

        const auto g = loadLanes<Sample> (chunk[d].output + j);
        leftSum = leftSum + g * call.block[d].leftGain;
        rightSum = rightSum + g * call.block[d].rightGain;
    }

    storeLanes (loadLanes<Sample> (left + j) + leftSum, left + j);
    storeLanes (loadLanes<Sample> (right + j) + rightSum, right + j);
}
