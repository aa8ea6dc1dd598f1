#include "Voice.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <juce_core/juce_core.h>

#include "FastMath.h"
#include "FilterRun.h"
#include "Lanes.h"

std::atomic<int32_t> voiceAgeCounter { 0 };

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr int numSources = (int) sourceLevels.size();
constexpr int lastTapeSource = 7;
constexpr double dropoutOffset = 1.0 / twoPi;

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

/** Steps a slow phase (cycles) and wraps it once it reaches 1; true when it wrapped. */
bool advance (double& phase, double increment) noexcept
{
    phase += increment;
    if (phase < 1.0) [[likely]]
        return false;

    phase -= 1.0;
    return true;
}

/** A value uniform over [0, 1.74) from one noise draw. */
float noiseOffset (uint32_t& state) noexcept
{
    return nextNoise (state) + 0.87f;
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
    wowPhase = 0.57 * (double) noiseOffset (randomState);
    flutterPhase = 0.57 * (double) noiseOffset (randomState);
    dropoutPhase = (double) noiseOffset (randomState);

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

        const auto source = juce::jlimit (0, numSources - 1, (int) settings.source);
        deck.source.setSource (source, 131u * (uint32_t) d + 7u * noteCounter + 5u, settings.pulseWidth);

        // The formants move with the tape speed and with the deck's formant shift.
        deck.source.setFormantRatio (std::exp2 ((global.tapeSpeed / 100.0 + settings.formant) / 12.0));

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

        for (int v = 0; v < numVoices; ++v)
            group[v]->prepareChunk (chunkStart, chunkLength);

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
        b.tape = deck.source.type <= lastTapeSource;

        // Envelope changes reach a sounding note at its next segment.
        if (deck.ampEnvelope.stage != Envelope::idle)
            applyEnvelopeSettings (deck, settings);
    }

    c.wowIncrement = (0.5 * global.tapeWow + 0.55) / sampleRate;
    c.flutterIncrement = 9.0 / sampleRate;
    c.dropoutIncrement = 0.9 / sampleRate;

    // The slow sines run as rotations, restarted on every call and wherever their phase wraps.
    // The dropout's second sine, sin (2.37 q + 1), jumps when the dropout phase wraps.
    c.wow.start (wowPhase, c.wowIncrement);
    c.flutter.start (flutterPhase, c.flutterIncrement);
    c.vibratoDepth = modWheel * modWheelVibrato + global.lfoPitch;

    // The start lag's sag, exp (-timeSinceNoteOn / 0.075), runs as a recurrence over the call.
    c.startLag = std::exp (-timeSinceNoteOn / 0.075);
    c.startLagStep = std::exp (-1.0 / (0.075 * sampleRate));

    // The base frequency is recomputed only when the pitch moves.
    c.f0Pitch = std::numeric_limits<double>::quiet_NaN();
    c.f0 = 0.0;

    c.ageOn = global.tapeAge > 0.001f;

    if (c.ageOn)
    {
        c.dropoutSine.start (dropoutPhase, c.dropoutIncrement);
        c.dropoutRipple.start (2.37 * dropoutPhase + dropoutOffset, 2.37 * c.dropoutIncrement);
    }
    c.hissOn = global.tapeHiss > 0.001f;
    c.lengthLimited = global.tapeLength < 8.95f;

    // The age low-pass runs at 16 kHz for a new tape and closes to 3 kHz for an old one.
    c.ageCoef = c.ageOn ? (float) (1.0 - std::exp (-twoPi * 16000.0 * std::pow (0.1875, (double) global.tapeAge)
                                                   / sampleRate))
                        : 0.0f;
    c.ageDrive = global.tapeAge + 1.0f;
    c.ageNormaliser = 1.0f / (0.5f * global.tapeAge + 1.0f);

    c.flutterCents = 4.0 * global.tapeFlutter;
    c.wowCents = 14.0 * global.tapeWow;
    c.driftCents = 8.0 * global.tapeWow;
    c.startLagCents = 90.0 * global.tapeStartLag;
    c.speedSemitones = global.tapeSpeed / 100.0;
    c.sampleTime = 1.0 / sampleRate;
    c.halfLfoAmp = 0.5f * global.lfoAmp;
    c.halfAge = 0.5f * global.tapeAge;
}

void Voice::prepareChunk (int chunkStart, int chunkLength) noexcept
{
    // A local copy keeps the rotations and recurrences in registers rather than in the voice.
    auto c = call;
    const auto& deckSettings = *c.deckSettings;
    const auto& global = *c.global;
    const float* chunkLfo = c.lfo != nullptr ? c.lfo + chunkStart : nullptr;
    const uint32_t chunkCounter = (uint32_t) sampleCounter;

    // First the per-sample values every deck shares (pitch, tape modulation, fade, tremolo),
    // the amplitude envelopes and the decks' hiss, drawn in the order the samples and decks
    // take it from the voice's random state.
    double f0s[chunkSize], tapeCents[chunkSize], tapeRatios[chunkSize];
    float lfoValues[chunkSize], tremolos[chunkSize], dropouts[chunkSize];
    float* fades = shared.fades;
    float* ageDips = shared.ageDips;
    float ampLevels[3][chunkSize];

    if (chunkLfo != nullptr)
        std::copy (chunkLfo, chunkLfo + chunkLength, lfoValues);
    else
        std::fill (lfoValues, lfoValues + chunkLength, 0.0f);

    // Everything with a chain from sample to sample runs in one pass, its state in locals,
    // so that the chains overlap.
    auto wow = c.wow, flutter = c.flutter, dropoutSine = c.dropoutSine, dropoutRipple = c.dropoutRipple;
    double wowAt = wowPhase, flutterAt = flutterPhase, dropoutAt = dropoutPhase;
    double pitchNow = currentPitch, startLag = c.startLag, time = timeSinceNoteOn;
    float driftValue = drift;
    uint32_t random = randomState;
    std::array<Envelope, 3> envelopes { decks[0].ampEnvelope, decks[1].ampEnvelope, decks[2].ampEnvelope };
    std::array<int, 3> lengths { 0, 0, 0 };
    std::array<bool, 3> hissDraws;

    std::array<float, 3> hissStates { decks[0].hissState, decks[1].hissState, decks[2].hissState };
    const float hissGain = global.tapeHiss;

    // An envelope that holds its level holds it through the chunk.
    std::array<bool, 3> steady;

    for (size_t d = 0; d < decks.size(); ++d)
    {
        hissDraws[d] = c.block[d].tape && c.hissOn;
        steady[d] = envelopes[d].stage != Envelope::idle && envelopes[d].holdsItsLevel();

        if (steady[d])
        {
            std::fill (ampLevels[d], ampLevels[d] + chunkLength, envelopes[d].level);
            lengths[d] = chunkLength;
        }
    }

    for (int j = 0; j < chunkLength; ++j)
    {
        pitchNow += (targetPitch - pitchNow) * c.glideFactor;

        const double wowSine = advance (wowAt, c.wowIncrement) ? wow.resync (wowAt) : wow.step();
        const double flutterSine = advance (flutterAt, c.flutterIncrement) ? flutter.resync (flutterAt)
                                                                           : flutter.step();

        const float r = nextNoise (random);
        driftValue += (r - 4.0f * driftValue) * 0.00002f;

        // Tape pitch deviation in cents; the start lag sags the pitch at note start and
        // recovers with a time constant of 75 ms.
        tapeCents[j] = c.flutterCents * flutterSine + c.wowCents * wowSine + c.driftCents * driftValue
                     - c.startLagCents * startLag;

        const float lfoValue = lfoValues[j];
        const double pitch = pitchNow + c.bendSemitones + lfoValue * c.vibratoDepth + c.speedSemitones;

        if (! (pitch == c.f0Pitch))
        {
            c.f0Pitch = pitch;
            c.f0 = 440.0 * std::exp2 ((pitch - 69.0) / 12.0);
        }

        f0s[j] = c.f0;

        // Once the tape has run out the sound fades to silence over half a second.
        double fade = 1.0;
        if (c.lengthLimited && time > global.tapeLength)
            fade = std::max (0.0, 1.0 - 2.0 * (time - global.tapeLength));

        fades[j] = (float) fade;

        const bool dropoutWrapped = advance (dropoutAt, c.dropoutIncrement);
        if (c.ageOn)
        {
            // sin (q) sin (2.37 q + 1) with q = 2 pi dropoutPhase, the second as a phase in
            // cycles; it jumps when the dropout phase wraps. Its positive part, cubed, dips the level.
            const double product = dropoutWrapped
                                     ? dropoutSine.resync (dropoutAt)
                                           * dropoutRipple.resync (2.37 * dropoutAt + dropoutOffset)
                                     : dropoutSine.step() * dropoutRipple.step();
            const double dip = std::max (0.0, product);
            dropouts[j] = (float) (dip * dip * dip);
        }

        // A deck whose envelope ends stays idle for the rest of the chunk: it sounds up to there.
        for (size_t d = 0; d < decks.size(); ++d)
        {
            auto& envelope = envelopes[d];
            if (envelope.stage == Envelope::idle)
                continue;

            if (hissDraws[d])
            {
                // White noise less its low-passed part.
                const float h = nextNoise (random);
                hissStates[d] += (h - hissStates[d]) * 0.3f;
                chunk[d].hissShare[j] = (h - hissStates[d]) * hissGain * 0.045f;
            }

            if (steady[d])
                continue;

            envelope.process();
            ampLevels[d][j] = envelope.level;
            lengths[d] = j + 1;
        }

        time += c.sampleTime;
        startLag *= c.startLagStep;
    }

    for (size_t d = 0; d < decks.size(); ++d)
    {
        decks[d].ampEnvelope = envelopes[d];
        decks[d].hissState = hissStates[d];
        chunk[d].length = lengths[d];
    }

    c.wow = wow;
    c.flutter = flutter;
    c.dropoutSine = dropoutSine;
    c.dropoutRipple = dropoutRipple;
    c.startLag = startLag;
    wowPhase = wowAt;
    flutterPhase = flutterAt;
    dropoutPhase = dropoutAt;
    randomState = random;
    drift = driftValue;
    currentPitch = pitchNow;
    timeSinceNoteOn = time;
    sampleCounter = (int) ((uint32_t) sampleCounter + (uint32_t) chunkLength);

    for (int j = 0; j < chunkLength; ++j)
        tremolos[j] = 1.0f - c.halfLfoAmp * (1.0f - lfoValues[j]);

    if (c.ageOn)
        for (int j = 0; j < chunkLength; ++j)
            ageDips[j] = 1.0f - c.halfAge * dropouts[j];

    double tapeOctaves[chunkSize];
    for (int j = 0; j < chunkLength; ++j)
        tapeOctaves[j] = tapeCents[j] / 1200.0;

    exp2SmallChunk (tapeOctaves, tapeRatios, chunkLength);

    // An idle deck stays idle for the rest of the call, so each deck runs over a prefix: its
    // oscillators, and beside them its filter envelope and the cutoff updates, which do not
    // depend on what the filter puts out. A tape source's filters and tape stage follow
    // in finishSources, side by side with the same source in other voices.
    for (size_t d = 0; d < decks.size(); ++d)
    {
        auto& deck = decks[d];
        auto& deckChunk = chunk[d];
        const int length = deckChunk.length;
        const auto& settings = deckSettings[d];
        const auto& b = c.block[d];
        double* frequencies = deckChunk.frequencies;

        for (int j = 0; j < length; ++j)
            frequencies[j] = f0s[j] * b.tuning;

        if (b.tape)
            for (int j = 0; j < length; ++j)
                frequencies[j] *= tapeRatios[j];

        deckChunk.sourcePending = deck.source.renderOscillators (frequencies, sourceLevels[(size_t) deck.source.type],
                                                                 deckChunk.input, length);

        // The decks update their cutoffs every eighth sample, each on its own sample.
        deckChunk.firstUpdate = (int) ((0u - chunkCounter - (uint32_t) d) & 7u);
        deckChunk.coefficients[0] = deck.filter.getCoefficients();
        int updates = 0;

        // The cutoff at sample j from the filter envelope's level then.
        const auto updateCutoff = [&] (int j)
        {
            const double octaves = 6.0 * b.velocityScale * deck.filterEnvelope.level * settings.filterEnvAmount
                                 + b.keyOctaves + lfoValues[j] * global.lfoFilter;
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

        for (int j = 0; j < length; ++j)
            deckChunk.gain[j] = b.velocityScale * (ampLevels[d][j] * settings.level) * tremolos[j];
    }

    call = c;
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
             call.ageOn ? shared.ageDips : nullptr,
             call.ageCoef,
             call.ageDrive,
             call.ageNormaliser,
             call.hissOn ? deckChunk.hissShare : nullptr,
             call.lengthLimited ? shared.fades : nullptr };
}

void Voice::finishSources (Voice* const* group, int numVoices, int chunkLength) noexcept
{
    // Decks sounding through the whole chunk with the same tape source go four at a time, and
    // those left over together; a deck that stops within the chunk goes on its own.
    constexpr int numLanes = 4;
    std::array<std::array<SourceLane, numLanes>, lastTapeSource + 1> waiting;
    std::array<int, lastTapeSource + 1> numWaiting {};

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
    // The filters sounding through the whole chunk go four at a time; one that stops within it
    // goes on its own.
    constexpr int maxRuns = 4;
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
