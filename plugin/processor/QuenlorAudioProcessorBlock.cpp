/*
 * Builds the sound of one block in stages that lean on each other's state. The parameter snapshot
 * and the LFO curve come first, because note starts read the snapshot and every voice slice reads
 * the LFO at its own offset. The voices are then rendered in slices cut at the MIDI events, so an
 * event changes only the samples after it. Effects, the finite check and the volume stage work on
 * the whole block. Phase, held LFO value, smoothed bend and volume ramp carry over to the next
 * block.
 */
#include "QuenlorAudioProcessor.h"

#include <cstring>

#include "processor/vector/FastMath.h"
#include "processor/vector/Lanes.h"
#include "processor/vector/SoftClip.h"

// The audio block: parameter snapshot, wheels, LFO, the walk over the MIDI events with the
// voices rendered up to each one, the effects in series, the output stage and the meters.

namespace
{
// The cast drops the fraction and the clamp keeps the result usable as an index: with highest 11,
// 2.9 gives 2 and 12.0 gives 11.
int truncatedIndex (float rawValue, int highest) noexcept
{
    return juce::jlimit (0, highest, (int) rawValue);
}

/** True when no sample is NaN or infinite (all exponent bits set); a branch-free pass that
    the compiler runs in vector lanes. */
bool isFinite (const float* samples, int numSamples) noexcept
{
    // Collects a 1 from any offending sample and never leaves early, which keeps the loop free of
    // branches. An empty range counts as finite.
    uint32_t nonFinite = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        nonFinite |= (uint32_t) ((bits & 0x7f800000u) == 0x7f800000u);
    }

    return nonFinite == 0;
}
} // namespace

void QuenlorAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    buffer.clear();

    // The last argument adds the on-screen keyboard's notes to midi, so this has to come before
    // the walk over the events.
    keyboardState.processNextMidiBuffer (midi, 0, n, true);

    readParameters();
    updateControllers();

    // The buffer only grows; a shorter block uses its front part. The zeros are placeholders that
    // fillLfo overwrites.
    if (lfoBuffer.size() < n)
    {
        lfoBuffer.clearQuick();
        lfoBuffer.insertMultiple (0, 0.0f, n);
    }

    const double bpm = TapeEcho::getHostTempo (getPlayHead());

    fillLfo (n);

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    int position = 0;

    for (const auto metadata : midi)
    {
        // An event at or past the end is handled after the last sample. With n = 256 and events at
        // 0, 100 and 100, the slices are 0, 100, 0 and 156 samples long, and renderVoices skips
        // the empty ones.
        const int p = juce::jlimit (0, n, metadata.samplePosition);
        renderVoices (left, right, position, p - position);
        position = p;
        handleMidiMessage (metadata.getMessage());
    }

    renderVoices (left, right, position, n - position);

    chorus.process (left, right, n, (int) raw.chorusMode->load());

    const float timeMs = TapeEcho::getEchoTimeMs (raw.delaySync->load() > 0.5f, raw.delayDivision->load(),
                                                  raw.delayMs->load(), bpm);
    tapeEcho.process (left, right, n, timeMs, raw.delayFeedback->load(), raw.delayTone->load(),
                      raw.delayWobble->load(), raw.delayMix->load(), raw.delayPingPong->load() > 0.5f);

    reverbSection.process (left, right, n, raw.reverbSize->load(), raw.reverbDamping->load(),
                           raw.reverbPreDelay->load(), raw.reverbTone->load(), raw.reverbWidth->load(),
                           raw.reverbMix->load());

    // This check precedes the volume target below: the recovery may restart the ramp at 0, which
    // would wipe out a target set earlier.
    if (! isFinite (left, n) || ! isFinite (right, n))
        recoverFromNonFiniteSound (buffer);

    volume.setTargetValue (volumeGain (raw.volume->load()));

    applyVolume (left, right, n);

    publishMeters();
}

void QuenlorAudioProcessor::recoverFromNonFiniteSound (juce::AudioBuffer<float>& buffer) noexcept
{
    // Once a NaN or an infinity is in the sound it would circulate in the echo and reverb
    // (and in any voice still sounding) for ever, whatever the parameters later become. The
    // block is dropped and every state that carries sound from one block to the next starts
    // clean, without touching the sizes of the buffers.
    buffer.clear();
    // This also forgets held and sustained keys, so a key still down sounds again only after a new
    // note-on.
    allNotesOff (true);
    chorus.clear();
    tapeEcho.clear();
    reverbSection.clear();
    lfoPhase = 0.0;
    lfoHeldValue = 0.0f;

    // The smoothing adds to its own last value, so a NaN here would stay for good. A finite bend
    // is kept, which avoids a jump in pitch.
    if (! std::isfinite (smoothedBend))
        smoothedBend = 0.0f;

    if (! std::isfinite (volume.getCurrentValue()))
        volume.setCurrentAndTargetValue (0.0f);
}

void QuenlorAudioProcessor::applyVolume (float* left, float* right, int numSamples) noexcept
{
    // The ramp's gains a stretch at a time, then the gain and the clipper four samples at a time.
    constexpr int stretch = 64;
    alignas (16) float gains[stretch];

    // For 150 samples the stretches are 64, 64 and 22; the last one runs as five groups of four
    // and two single samples.
    for (int start = 0; start < numSamples; start += stretch)
    {
        const int length = std::min (stretch, numSamples - start);
        float* l = left + start;
        float* r = right + start;

        // The ramp moves one step per call, so each gain is drawn once and used for both channels.
        // Drawing it per channel would double the ramp's speed and give left and right different
        // gains.
        for (int i = 0; i < length; ++i)
            gains[i] = volume.getNextValue();

        int i = 0;

        for (; i + 4 <= length; i += 4)
        {
            const auto g = Lanes::load (gains + i);
            softClip (g * Lanes::load (l + i)).store (l + i);
            softClip (g * Lanes::load (r + i)).store (r + i);
        }

        for (; i < length; ++i)
        {
            l[i] = softClip (gains[i] * l[i]);
            r[i] = softClip (gains[i] * r[i]);
        }
    }
}

// Decibels to linear gain: 0 gives 1 and -6 gives about 0.5. From -100 downwards the gain is
// exactly 0, so the bottom of the range is true silence.
float QuenlorAudioProcessor::volumeGain (float decibels) noexcept
{
    return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

void QuenlorAudioProcessor::publishMeters() noexcept
{
    // The tally is made in locals and stored at the end, so a reader on another thread never sees
    // a half-counted value. Each meter is the highest envelope level among the active voices, not
    // their sum: 0.2 and 0.7 show as 0.7.
    int count = 0;
    float meters[3] = {};
    for (const auto& voice : voices)
    {
        if (! voice.isActive())
            continue;

        ++count;
        for (size_t d = 0; d < 3; ++d)
            meters[d] = std::max (meters[d], voice.decks[d].ampEnvelope.level);
    }

    activeVoiceCount.store (count);
    for (size_t d = 0; d < 3; ++d)
        deckMeters[d].store (meters[d]);
}

void QuenlorAudioProcessor::readParameters() noexcept
{
    // Voices work from these plain copies, so a parameter moved during the block reaches them in
    // the next one. Switches count as on above 0.5, and the two choices are clamped to their last
    // index.
    for (size_t d = 0; d < 3; ++d)
    {
        const auto& r = raw.decks[d];
        auto& s = deckSettings[d];
        s.on = r.on->load() > 0.5f;
        s.source = truncatedIndex (r.source->load(), 11);
        s.filterType = truncatedIndex (r.filterType->load(), 6);
        s.semitones = r.semitones->load();
        s.fine = r.fine->load();
        s.level = r.level->load();
        s.pan = r.pan->load();
        s.pulseWidth = r.pulseWidth->load();
        s.formant = r.formant->load();
        s.cutoff = r.cutoff->load();
        s.resonance = r.resonance->load();
        s.filterEnvAmount = r.filterEnvAmount->load();
        s.keyTracking = r.keyTracking->load();
        s.velocitySensitivity = r.velocitySensitivity->load();
        s.filterAttack = r.filterAttack->load();
        s.filterDecay = r.filterDecay->load();
        s.filterSustain = r.filterSustain->load();
        s.filterRelease = r.filterRelease->load();
        s.ampAttack = r.ampAttack->load();
        s.ampDecay = r.ampDecay->load();
        s.ampSustain = r.ampSustain->load();
        s.ampRelease = r.ampRelease->load();
    }

    globalSettings.glide = raw.glide->load();
    globalSettings.lfoPitch = raw.lfoPitch->load();
    globalSettings.lfoFilter = raw.lfoFilter->load();
    globalSettings.lfoAmp = raw.lfoAmp->load();
    globalSettings.tapeWow = raw.tapeWow->load();
    globalSettings.tapeFlutter = raw.tapeFlutter->load();
    globalSettings.tapeHiss = raw.tapeHiss->load();
    globalSettings.tapeAge = raw.tapeAge->load();
    globalSettings.tapeStartLag = raw.tapeStartLag->load();
    globalSettings.tapeLength = raw.tapeLength->load();
    globalSettings.tapeSpeed = raw.tapeSpeed->load();

    bendRange = raw.bend->load();
    modWheelVibrato = raw.lfoModWheel->load();
}

// Runs once per block for the on-screen wheels and again at each MIDI wheel event. The bends add
// up and are clamped, so 0.8 and 0.5 give 1; for the mod wheel the larger wins, so one resting at
// 0 does not cancel the other.
void QuenlorAudioProcessor::updateControllers() noexcept
{
    bendTarget = juce::jlimit (-1.0f, 1.0f, uiPitchBend.load() + midiPitchBend);
    modWheel = std::max (uiModWheel.load(), midiModWheel);
}

void QuenlorAudioProcessor::fillLfo (int numSamples) noexcept
{
    const int shape = (int) raw.lfoShape->load();
    // Cycles per sample: 5 Hz at 48000 samples a second advances the phase by about 0.0001.
    double increment = (double) raw.lfoRate->load() / currentSampleRate;
    auto* out = lfoBuffer.getRawDataPointer();

    // A phase that went non-finite would never come back: the LFO holds still instead of
    // running at a rate that is not a number, and starts again from 0.
    if (! std::isfinite (increment))
        increment = 0.0;

    if (! std::isfinite (lfoPhase))
        lfoPhase = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const double previous = lfoPhase;
        lfoPhase += increment;
        if (lfoPhase >= 1.0)
            lfoPhase -= 1.0;

        double value;
        switch (shape)
        {
            case 0: value = sinCycles (lfoPhase); break;
            // Triangle: phase 0 gives 1, 0.25 gives 0 and 0.5 gives -1.
            case 1: value = std::abs (lfoPhase - 0.5) * 4.0 - 1.0; break;
            case 2: value = 1.0 - 2.0 * lfoPhase; break;
            case 3: value = lfoPhase < 0.5 ? 1.0 : -1.0; break;
            default:
                // The phase falls only when it wraps, for example from 0.99 to 0.01, so a new
                // random level is drawn once per cycle. It is kept in a member so that it holds
                // across blocks.
                if (previous > lfoPhase)
                    lfoHeldValue = random.nextFloat() * 2.0f - 1.0f;
                value = lfoHeldValue;
                break;
        }

        out[i] = (float) value;
    }
}

void QuenlorAudioProcessor::renderVoices (float* left, float* right, int startSample, int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    // Moves 35% of the remaining way once per non-empty slice, not per sample: from 0 towards 1 it
    // goes 0.35, 0.58, 0.73.
    smoothedBend += (bendTarget - smoothedBend) * 0.35f;
    const float bendSemitones = bendRange * smoothedBend;
    const float* lfo = lfoBuffer.getRawDataPointer() + startSample;

    // As long as the voice array itself, so it cannot overflow; only the first numActive entries
    // are set.
    std::array<Voice*, std::tuple_size_v<decltype (voices)>> active;
    int numActive = 0;

    for (auto& voice : voices)
        if (voice.isActive())
            active[(size_t) numActive++] = &voice;

    Voice::renderGroup (active.data(), numActive, left + startSample, right + startSample, numSamples,
                        deckSettings, globalSettings, lfo, bendSemitones, modWheel, modWheelVibrato);
}
