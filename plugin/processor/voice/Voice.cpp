// How a voice renders (renderGroup), chunk by chunk of up to 64 samples:
//
//   shared modulation     glide, bend, LFO vibrato and the tape: speed offset, wow, flutter,
//   runSharedModulation   drift and start lag give each sample's base frequency; the tape's
//                         length fade and dropouts, and each deck's hiss draws
//          |
//   sources               each deck's oscillators at the deck's tuning, a tape source's also
//   runOscillators        bent by the tape; a plain waveform comes out finished
//          |
//   tape stage            a tape source's own filters (one-pole, low-pass, formants beside the
//   finishSources         dry path, breath noise), then the tape's age, hiss and fade: the same
//                         source of up to four voices side by side in vector lanes
//          |
//   filters               the deck filter, its cutoff set every eighth sample from the filter
//   runFilterEnvelope     envelope, key tracking and LFO; four filters side by side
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

    // Each voice prepares a chunk on its own, then the same tape sources finish side by side,
    // then all the filters run through the chunk together, then each voice adds its chunk in.
    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += chunkSize)
    {
        const int chunkLength = std::min (chunkSize, numSamples - chunkStart);

        runKernel ([=] (auto) {
            for (int v = 0; v < numVoices; ++v)
                group[v]->prepareChunk (chunkStart, chunkLength);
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

void Voice::prepareChunk (int chunkStart, int chunkLength) noexcept
{
    // A local copy keeps the rotations and recurrences in registers rather than in the voice.
    auto c = call;
    Modulation m;
    const auto chunkCounter = (uint32_t) sampleCounter;

    readLfo (c, m, chunkStart, chunkLength);

    // The amplitude envelopes come first: where one ends, its deck stops for the rest of the
    // call, and the decks' hiss draws stop with it.
    runAmpEnvelopes (c, m, chunkLength);
    runSharedModulation (c, m, chunkLength);

    for (size_t d = 0; d < decks.size(); ++d)
    {
        runOscillators (c, m, d);
        runFilterEnvelope (c, m, d, chunkCounter);
    }

    call = c;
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
    Everything with a chain from sample to sample runs in this one pass, its state in locals. */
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

    c.motion = motion;
    c.f0Pitch = f0Pitch;
    c.f0 = f0;
    wowPhase = motion.wowPhase;
    flutterPhase = motion.flutterPhase;
    dropoutPhase = motion.dropoutPhase;
    randomState = motion.random;
    drift = motion.drift;
    timeSinceNoteOn = motion.time;
    currentPitch = pitchNow;
    sampleCounter = (int) ((uint32_t) sampleCounter + (uint32_t) chunkLength);

    if (tape.ageOn)
        tape.ageDips (dropouts, shared.ageDips, chunkLength);

    TapeModel::ratiosFromCents (tapeCents, m.tapeRatio, chunkLength);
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
    // The filters sounding through the whole chunk go twelve at a time (three groups of four
    // side by side); one that stops within it goes on its own.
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
