// How a voice renders (renderGroup), chunk by chunk of up to 128 samples:
//
//   shared modulation     glide, bend, LFO vibrato and the tape: speed offset, wow, flutter,
//   runSharedModulation   drift and start lag give each sample's base frequency; the tape's
//                         length fade and dropouts, and each deck's hiss draws: up to four
//                         voices side by side in vector lanes (runSharedModulationSideBySide)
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
// Every per-sample step is written once, for a float and for vector lanes alike: the tape in
// TapeModel.h, the source filters in SourceModel.h, Biquad.h and Noise.h, the deck filter in
// FilterSteps.h, and softClip in SoftClip.h.

#include "processor/voice/Voice.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <juce_core/juce_core.h>

#include "processor/filters/FilterRun.h"
#include "processor/vector/FastMath.h"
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

        if (envelope.stage != Envelope::idle && envelope.holdsItsLevel())
        {
            for (int j = 0; j < chunkLength; ++j)
                deckChunk.gain[j] = velocityScale * (envelope.level * level) * m.tremolo[j];

            length = chunkLength;
        }
        else
        {
            for (; length < chunkLength && envelope.stage != Envelope::idle; ++length)
            {
                envelope.process();
                deckChunk.gain[length] = velocityScale * (envelope.level * level) * m.tremolo[length];
            }
        }

        deckChunk.length = length;
        decks[d].ampEnvelope = envelope;
    }
}

/** What the decks share at each sample: the glided pitch with bend, vibrato and the tape
    speed, the tape's motion (wow, flutter, drift, start lag), its fade and dropouts, and the
    decks' hiss, drawn in the order the samples and decks take it from the voice's random state.
    Everything with a chain from sample to sample runs in this one pass, its state in locals.
    A voice on its own runs it here; in a group, runSharedModulationSideBySide takes the very
    same steps for up to four voices at once. */
void Voice::runSharedModulation (CallState& c, Modulation& m, int chunkLength) noexcept
{
    // Local copies, so that the compiler can keep them in registers through the stores below.
    const auto tape = c.tape;
    auto motion = c.motion;
    double pitchNow = currentPitch, f0Pitch = c.f0Pitch, f0 = c.f0;
    const double target = targetPitch, glideFactor = c.glideFactor;
    const float bendSemitones = c.bendSemitones, vibratoDepth = c.vibratoDepth;

    double tapeCents[chunkSize];
    float dropouts[chunkSize];

    std::array<bool, 3> hissDraws;
    std::array<int, 3> lengths;
    std::array<float, 3> hissStates;

    for (size_t d = 0; d < decks.size(); ++d)
    {
        hissDraws[d] = c.block[d].tape && tape.hissOn;
        lengths[d] = chunk[d].length;
        hissStates[d] = decks[d].hissState;
    }

    for (int j = 0; j < chunkLength; ++j)
    {
        pitchNow += (target - pitchNow) * glideFactor;

        const auto tapeNow = tape.step (motion);
        tapeCents[j] = tapeNow.cents;
        shared.fades[j] = tapeNow.fade;
        dropouts[j] = tapeNow.dropout;

        const double pitch = pitchNow + bendSemitones + m.lfo[j] * vibratoDepth + tape.speedSemitones;

        if (! (pitch == f0Pitch))
        {
            f0Pitch = pitch;
            f0 = 440.0 * std::exp2 ((pitch - 69.0) / 12.0);
        }

        m.f0[j] = f0;

        for (size_t d = 0; d < decks.size(); ++d)
            if (hissDraws[d] && j < lengths[d])
                chunk[d].hissShare[j] = tape.hiss (motion.random, hissStates[d]);
    }

    for (size_t d = 0; d < decks.size(); ++d)
        decks[d].hissState = hissStates[d];

    c.f0Pitch = f0Pitch;
    c.f0 = f0;
    finishSharedModulation (c, m, motion, pitchNow, tapeCents, dropouts, chunkLength);
}

/** Hands the running values of the shared modulation back to the voice at the chunk's end,
    and turns the chunk's dropouts and cents into the age stage's dips and the tape's ratios. */
void Voice::finishSharedModulation (CallState& c, Modulation& m, const TapeMotion& motion, double pitchNow,
                                    const double* tapeCents, const float* dropouts, int chunkLength) noexcept
{
    c.motion = motion;
    wowPhase = motion.wowPhase;
    flutterPhase = motion.flutterPhase;
    dropoutPhase = motion.dropoutPhase;
    randomState = motion.random;
    drift = motion.drift;
    timeSinceNoteOn = motion.time;
    currentPitch = pitchNow;
    sampleCounter = (int) ((uint32_t) sampleCounter + (uint32_t) chunkLength);

    if (c.tape.ageOn)
        c.tape.ageDips (dropouts, shared.ageDips, chunkLength);

    TapeModel::ratiosFromCents (tapeCents, m.tapeRatio, chunkLength);
}

namespace
{
/** Four doubles side by side, one lane for each voice of a group: one register in the wide
    kernels, two pairs in the baseline ones. */
template <bool wide>
using VoiceDoubles = std::conditional_t<wide, DoubleQuad, Twin<DoubleLanes>>;

template <typename Doubles>
Doubles loadDoubles (const double* values) noexcept
{
    if constexpr (std::is_same_v<Doubles, DoubleQuad>)
        return DoubleQuad::ofValues (values);
    else
        return { DoubleLanes::load (values), DoubleLanes::load (values + 2) };
}

void store (DoubleQuad x, double* values) noexcept { __builtin_memcpy (values, &x.v, sizeof (x.v)); }

void store (Twin<DoubleLanes> x, double* values) noexcept
{
    x.low.store (values);
    x.high.store (values + 2);
}

template <typename Doubles>
Doubles toDoubles (Lanes x) noexcept
{
    if constexpr (std::is_same_v<Doubles, DoubleQuad>)
    {
        return toDoubleQuad (x);
    }
    else
    {
        Doubles out;
        toDoubles (x, out.low, out.high);
        return out;
    }
}

Lanes toSamples (Twin<DoubleLanes> x) noexcept { return toSamples (x.low, x.high); }

int lanesNotBelow (Twin<DoubleLanes> x, double limit) noexcept
{
    return lanesNotBelow (x.low, limit) | lanesNotBelow (x.high, limit) << 2;
}

int lanesDiffering (Twin<DoubleLanes> a, Twin<DoubleLanes> b) noexcept
{
    return lanesDiffering (a.low, b.low) | lanesDiffering (a.high, b.high) << 2;
}

/** A SineRotor in each lane: the same step, lane by lane. */
template <typename Doubles>
struct RotorLanes
{
    Doubles step() noexcept
    {
        const Doubles s = sine * cosineStep + cosine * sineStep;
        cosine = cosine * cosineStep - sine * sineStep;
        sine = s;
        return s;
    }

    /** Restarts the lanes of `lanes` (a bit for each) at the phases cycles (phase) gives. */
    template <typename Cycles>
    void resync (int lanes, Doubles phase, Cycles cycles) noexcept
    {
        alignas (32) double phases[4], sines[4], cosines[4];
        store (phase, phases);
        store (sine, sines);
        store (cosine, cosines);

        for (int k = 0; k < 4; ++k)
        {
            if ((lanes & (1 << k)) != 0)
            {
                const double at = cycles (phases[k]);
                sines[k] = sinCycles (at);
                cosines[k] = sinCycles (at + 0.25);
            }
        }

        sine = loadDoubles<Doubles> (sines);
        cosine = loadDoubles<Doubles> (cosines);
    }

    Doubles sine, cosine, sineStep, cosineStep;
};

/** Takes 1 from the lanes of `lanes` whose phase has wrapped, as TapeModel's advance does. */
template <typename Doubles>
Doubles unwrap (int lanes, Doubles phase) noexcept
{
    alignas (32) double phases[4];
    store (phase, phases);

    for (int k = 0; k < 4; ++k)
        if ((lanes & (1 << k)) != 0)
            phases[k] -= 1.0;

    return loadDoubles<Doubles> (phases);
}
} // namespace

/** The shared modulation of a group's voices: four at a time side by side, so that their
    chains from sample to sample overlap, and a voice left over on its own. */
template <bool wide>
void Voice::runGroupModulation (Voice* const* group, int numVoices, int chunkLength) noexcept
{
    int v = 0;

    while (numVoices - v >= 2)
    {
        const int count = std::min (4, numVoices - v);
        runSharedModulationSideBySide<wide> (group + v, count, chunkLength);
        v += count;
    }

    for (; v < numVoices; ++v)
        group[v]->runSharedModulation (group[v]->call, group[v]->modulation, chunkLength);
}

/** runSharedModulation for two to four voices at once, each in a lane of its own, with every
    lane taking exactly the scalar steps, in the same order. The voices' random states run
    side by side too: a lane whose voice takes no hiss draw at a sample (its deck has stopped,
    or plays no tape source) keeps its state through that draw. A phase that wraps restarts its
    rotor in its own lane alone. */
template <bool wide>
void Voice::runSharedModulationSideBySide (Voice* const* voices, int numVoices, int chunkLength) noexcept
{
    constexpr int numLanes = 4;
    using Doubles = VoiceDoubles<wide>;
    const TapeModel& first = voices[0]->call.tape;

    // The switches that shape the loop come from the same settings for the whole group; a
    // group that differs anyway runs voice by voice.
    for (int k = 1; k < numVoices; ++k)
    {
        const TapeModel& tape = voices[k]->call.tape;
        if (tape.ageOn != first.ageOn || tape.hissOn != first.hissOn || tape.lengthLimited != first.lengthLimited)
        {
            for (int i = 0; i < numVoices; ++i)
                voices[i]->runSharedModulation (voices[i]->call, voices[i]->modulation, chunkLength);
            return;
        }
    }

    const bool ageOn = first.ageOn, lengthLimited = first.lengthLimited;

    // Lanes beyond the group repeat its first voice; what they work out is thrown away.
    std::array<Voice*, numLanes> lane;
    for (int k = 0; k < numLanes; ++k)
        lane[(size_t) k] = voices[k < numVoices ? k : 0];

    const auto gather = [&lane] (auto value) {
        alignas (32) double values[numLanes];
        for (int k = 0; k < numLanes; ++k)
            values[k] = (double) value (*lane[(size_t) k]);
        return loadDoubles<Doubles> (values);
    };
    const auto gatherFloats = [&lane] (auto value) {
        return Lanes::of (value (*lane[0]), value (*lane[1]), value (*lane[2]), value (*lane[3]));
    };
    const auto gatherRotor = [&gather] (auto rotor) {
        return RotorLanes<Doubles> { gather ([&] (const Voice& v) { return rotor (v).sine; }),
                                     gather ([&] (const Voice& v) { return rotor (v).cosine; }),
                                     gather ([&] (const Voice& v) { return rotor (v).sineStep; }),
                                     gather ([&] (const Voice& v) { return rotor (v).cosineStep; }) };
    };

    Doubles pitchNow = gather ([] (const Voice& v) { return v.currentPitch; });
    Doubles f0Pitch = gather ([] (const Voice& v) { return v.call.f0Pitch; });
    Doubles f0 = gather ([] (const Voice& v) { return v.call.f0; });
    const Doubles target = gather ([] (const Voice& v) { return v.targetPitch; });
    const Doubles glideFactor = gather ([] (const Voice& v) { return v.call.glideFactor; });
    const Doubles bend = gather ([] (const Voice& v) { return v.call.bendSemitones; });
    const Lanes vibratoDepth = gatherFloats ([] (const Voice& v) { return v.call.vibratoDepth; });
    const Doubles speedSemitones = gather ([] (const Voice& v) { return v.call.tape.speedSemitones; });

    Doubles wowPhase = gather ([] (const Voice& v) { return v.call.motion.wowPhase; });
    Doubles flutterPhase = gather ([] (const Voice& v) { return v.call.motion.flutterPhase; });
    Doubles dropoutPhase = gather ([] (const Voice& v) { return v.call.motion.dropoutPhase; });
    Doubles startLag = gather ([] (const Voice& v) { return v.call.motion.startLag; });
    Doubles time = gather ([] (const Voice& v) { return v.call.motion.time; });
    const Doubles wowIncrement = gather ([] (const Voice& v) { return v.call.tape.wowIncrement; });
    const Doubles flutterIncrement = gather ([] (const Voice& v) { return v.call.tape.flutterIncrement; });
    const Doubles dropoutIncrement = gather ([] (const Voice& v) { return v.call.tape.dropoutIncrement; });
    const Doubles sampleTime = gather ([] (const Voice& v) { return v.call.tape.sampleTime; });
    const Doubles startLagStep = gather ([] (const Voice& v) { return v.call.tape.startLagStep; });
    const Doubles flutterCents = gather ([] (const Voice& v) { return v.call.tape.flutterCents; });
    const Doubles wowCents = gather ([] (const Voice& v) { return v.call.tape.wowCents; });
    const Doubles driftCents = gather ([] (const Voice& v) { return v.call.tape.driftCents; });
    const Doubles startLagCents = gather ([] (const Voice& v) { return v.call.tape.startLagCents; });
    const Doubles tapeLength = gather ([] (const Voice& v) { return v.call.tape.tapeLength; });
    const Lanes hissGain = gatherFloats ([] (const Voice& v) { return v.call.tape.hissGain; });

    RotorLanes<Doubles> wow = gatherRotor ([] (const Voice& v) -> const SineRotor& { return v.call.motion.wow; });
    RotorLanes<Doubles> flutter = gatherRotor ([] (const Voice& v) -> const SineRotor& { return v.call.motion.flutter; });
    RotorLanes<Doubles> dropoutSine = gatherRotor ([] (const Voice& v) -> const SineRotor& { return v.call.motion.dropoutSine; });
    RotorLanes<Doubles> dropoutRipple = gatherRotor ([] (const Voice& v) -> const SineRotor& { return v.call.motion.dropoutRipple; });

    BitLanes random = BitLanes::of (lane[0]->call.motion.random, lane[1]->call.motion.random,
                                    lane[2]->call.motion.random, lane[3]->call.motion.random);
    Lanes drift = gatherFloats ([] (const Voice& v) { return v.call.motion.drift; });

    // A deck draws its hiss in the samples before its length, with hiss on and a tape source;
    // otherwise its length here is 0. Up to the shortest length in any lane, every lane draws.
    std::array<BitLanes, 3> hissLengths;
    std::array<Lanes, 3> hissStates;
    std::array<int, 3> allDrawUntil;
    std::array<bool, 3> anyHiss;

    for (size_t d = 0; d < 3; ++d)
    {
        const auto hissLength = [d] (const Voice& v) {
            return v.call.block[d].tape && v.call.tape.hissOn ? v.chunk[d].length : 0;
        };
        hissLengths[d] = BitLanes::of ((uint32_t) hissLength (*lane[0]), (uint32_t) hissLength (*lane[1]),
                                       (uint32_t) hissLength (*lane[2]), (uint32_t) hissLength (*lane[3]));
        hissStates[d] = gatherFloats ([d] (const Voice& v) { return v.decks[d].hissState; });
        allDrawUntil[d] = chunkLength;
        anyHiss[d] = false;

        for (int k = 0; k < numLanes; ++k)
        {
            allDrawUntil[d] = std::min (allDrawUntil[d], hissLength (*lane[(size_t) k]));
            anyHiss[d] = anyHiss[d] || hissLength (*lane[(size_t) k]) > 0;
        }
    }

    // The chunk's values, four lanes to a sample.
    alignas (16) float lfo[chunkSize * numLanes];
    alignas (16) float fades[chunkSize * numLanes];
    alignas (16) float dropouts[chunkSize * numLanes];
    alignas (16) float hiss[3][chunkSize * numLanes];
    alignas (32) double motionCents[chunkSize * numLanes];
    alignas (32) double lagCents[chunkSize * numLanes];
    alignas (32) double cents[chunkSize * numLanes];
    alignas (32) double f0s[chunkSize * numLanes];

    {
        const float* channels[numLanes] = { lane[0]->modulation.lfo, lane[1]->modulation.lfo,
                                            lane[2]->modulation.lfo, lane[3]->modulation.lfo };
        interleave<4> (channels, lfo, chunkLength);
    }

    const auto offCycles = [] (double phase) { return phase; };
    const auto rippleCycles = [] (double phase) { return 2.37 * phase + TapeModel::dropoutOffset; };

    // TapeModel::step lane by lane, in two passes, each with few enough running values to keep
    // them in registers: first the sines, start lag, fade and dropouts; then the draws.
    for (int j = 0; j < chunkLength; ++j)
    {
        wowPhase = wowPhase + wowIncrement;
        flutterPhase = flutterPhase + flutterIncrement;
        Doubles wowSine = wow.step();
        Doubles flutterSine = flutter.step();

        if (const int wrapped = lanesNotBelow (wowPhase, 1.0); wrapped != 0) [[unlikely]]
        {
            wowPhase = unwrap (wrapped, wowPhase);
            wow.resync (wrapped, wowPhase, offCycles);
            wowSine = wow.sine;
        }

        if (const int wrapped = lanesNotBelow (flutterPhase, 1.0); wrapped != 0) [[unlikely]]
        {
            flutterPhase = unwrap (wrapped, flutterPhase);
            flutter.resync (wrapped, flutterPhase, offCycles);
            flutterSine = flutter.sine;
        }

        store (flutterCents * flutterSine + wowCents * wowSine, motionCents + numLanes * j);
        store (startLagCents * startLag, lagCents + numLanes * j);

        Lanes fade = 1.0f;
        if (lengthLimited)
        {
            const Doubles faded = Doubles (1.0) - Doubles (2.0) * (time - tapeLength);
            fade = toSamples (pick (time > tapeLength, pick (Doubles (0.0) < faded, faded, Doubles (0.0)),
                                    Doubles (1.0)));
        }

        fade.store (fades + numLanes * j);

        dropoutPhase = dropoutPhase + dropoutIncrement;
        const int dropoutWrapped = lanesNotBelow (dropoutPhase, 1.0);
        if (dropoutWrapped != 0) [[unlikely]]
            dropoutPhase = unwrap (dropoutWrapped, dropoutPhase);

        Lanes dropout = 0.0f;
        if (ageOn)
        {
            dropoutSine.step();
            dropoutRipple.step();

            if (dropoutWrapped != 0) [[unlikely]]
            {
                dropoutSine.resync (dropoutWrapped, dropoutPhase, offCycles);
                dropoutRipple.resync (dropoutWrapped, dropoutPhase, rippleCycles);
            }

            const Doubles product = dropoutSine.sine * dropoutRipple.sine;
            const Doubles dip = pick (Doubles (0.0) < product, product, Doubles (0.0));
            dropout = toSamples (dip * dip * dip);
        }

        dropout.store (dropouts + numLanes * j);

        time = time + sampleTime;
        startLag = startLag * startLagStep;
    }

    // A hiss draw of deck d: in the lanes of `draws` alone, or in all of them.
    const auto drawHiss = [&] (size_t d, int j, auto everyLane) {
        BitLanes next = random;
        const Lanes h = nextNoise (next);
        const Lanes state = hissStates[d] + (h - hissStates[d]) * 0.3f;

        if constexpr (decltype (everyLane)::value)
        {
            random = next;
            hissStates[d] = state;
        }
        else
        {
            const BitLanes draws = hissLengths[d] > BitLanes::all ((uint32_t) j);
            random = pick (draws, next, random);
            hissStates[d] = pick (draws, state, hissStates[d]);
        }

        ((h - state) * hissGain * 0.045f).store (hiss[d] + numLanes * j);
    };

    for (int j = 0; j < chunkLength; ++j)
    {
        pitchNow = pitchNow + (target - pitchNow) * glideFactor;

        const Lanes r = nextNoise (random);
        drift = drift + (r - 4.0f * drift) * 0.00002f;

        store (loadDoubles<Doubles> (motionCents + numLanes * j) + driftCents * toDoubles<Doubles> (drift)
                   - loadDoubles<Doubles> (lagCents + numLanes * j),
               cents + numLanes * j);

        // The base frequency, lane by lane where the pitch has moved.
        const Doubles pitch = pitchNow + bend + toDoubles<Doubles> (Lanes::load (lfo + numLanes * j) * vibratoDepth)
                            + speedSemitones;

        if (const int moved = lanesDiffering (pitch, f0Pitch); moved != 0)
        {
            alignas (32) double pitches[numLanes], f0Pitches[numLanes], f0Values[numLanes];
            store (pitch, pitches);
            store (f0Pitch, f0Pitches);
            store (f0, f0Values);

            for (int k = 0; k < numLanes; ++k)
            {
                if ((moved & (1 << k)) != 0)
                {
                    f0Pitches[k] = pitches[k];
                    f0Values[k] = 440.0 * std::exp2 ((pitches[k] - 69.0) / 12.0);
                }
            }

            f0Pitch = loadDoubles<Doubles> (f0Pitches);
            f0 = loadDoubles<Doubles> (f0Values);
        }

        store (f0, f0s + numLanes * j);

        // Each deck's hiss draw, in the decks' order.
        for (size_t d = 0; d < 3; ++d)
        {
            if (j < allDrawUntil[d])
                drawHiss (d, j, std::true_type {});
            else if (anyHiss[d])
                drawHiss (d, j, std::false_type {});
        }
    }

    // Back into each voice. A deck's hiss past its length, or without draws, is never read.
    alignas (16) float spare[chunkSize];
    float* fadeChannels[numLanes];
    float* dropoutChannels[numLanes];
    float* hissChannels[3][numLanes];
    double tapeCents[numLanes][chunkSize];
    float dropoutValues[numLanes][chunkSize];

    for (int k = 0; k < numLanes; ++k)
    {
        Voice& voice = *lane[(size_t) k];
        const bool used = k < numVoices;
        fadeChannels[k] = used ? voice.shared.fades : spare;
        dropoutChannels[k] = used ? dropoutValues[k] : spare;

        for (size_t d = 0; d < 3; ++d)
            hissChannels[d][k] = used && anyHiss[d] ? voice.chunk[d].hissShare : spare;
    }

    deinterleave<4> (fades, fadeChannels, chunkLength);
    deinterleave<4> (dropouts, dropoutChannels, chunkLength);
    for (size_t d = 0; d < 3; ++d)
        if (anyHiss[d])
            deinterleave<4> (hiss[d], hissChannels[d], chunkLength);

    alignas (32) double values[16][numLanes];
    const auto scatter = [&values] (Doubles x, int slot) { store (x, values[slot]); };
    scatter (pitchNow, 0);
    scatter (f0Pitch, 1);
    scatter (f0, 2);
    scatter (wowPhase, 3);
    scatter (flutterPhase, 4);
    scatter (dropoutPhase, 5);
    scatter (startLag, 6);
    scatter (time, 7);
    int slot = 8;
    for (auto* rotor : { &wow, &flutter, &dropoutSine, &dropoutRipple })
    {
        scatter (rotor->sine, slot++);
        scatter (rotor->cosine, slot++);
    }

    for (int k = 0; k < numVoices; ++k)
    {
        Voice& voice = *voices[k];
        CallState& c = voice.call;

        for (int j = 0; j < chunkLength; ++j)
        {
            tapeCents[k][j] = cents[numLanes * j + k];
            voice.modulation.f0[j] = f0s[numLanes * j + k];
        }

        for (size_t d = 0; d < 3; ++d)
            voice.decks[d].hissState = hissStates[d][k];

        TapeMotion motion = c.motion;
        motion.wowPhase = values[3][k];
        motion.flutterPhase = values[4][k];
        motion.dropoutPhase = values[5][k];
        motion.startLag = values[6][k];
        motion.time = values[7][k];
        slot = 8;
        for (auto* rotor : { &motion.wow, &motion.flutter, &motion.dropoutSine, &motion.dropoutRipple })
        {
            rotor->sine = values[slot++][k];
            rotor->cosine = values[slot++][k];
        }

        motion.drift = drift[k];
        motion.random = random[k];
        c.f0Pitch = values[1][k];
        c.f0 = values[2][k];

        voice.finishSharedModulation (c, voice.modulation, motion, values[0][k], tapeCents[k], dropoutValues[k],
                                      chunkLength);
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
    {
        for (; j + 4 <= chunkLength; j += 4)
        {
            Lanes leftSum = 0.0f, rightSum = 0.0f;

            for (size_t d = 0; d < decks.size(); ++d)
            {
                if (chunk[d].length == 0)
                    continue;

                const auto g = Lanes::load (chunk[d].output + j);
                leftSum = leftSum + g * call.block[d].leftGain;
                rightSum = rightSum + g * call.block[d].rightGain;
            }

            (Lanes::load (left + j) + leftSum).store (left + j);
            (Lanes::load (right + j) + rightSum).store (right + j);
        }
    }

    for (; j < chunkLength; ++j)
    {
        float leftSum = 0.0f, rightSum = 0.0f;

        for (size_t d = 0; d < decks.size(); ++d)
        {
            if (j >= chunk[d].length)
                continue;

            const float g = chunk[d].output[j];
            leftSum += g * call.block[d].leftGain;
            rightSum += g * call.block[d].rightGain;
        }

        left[j] += leftSum;
        right[j] += rightSum;
    }
}
