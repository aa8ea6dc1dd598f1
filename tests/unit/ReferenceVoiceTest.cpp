#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ReferenceVoice.h"
#include "processor/vector/WideKernels.h"
#include "processor/voice/Voice.h"

// The engine's voices against the plain reference voice of ReferenceVoice.h, sample by
// sample, played the way the processor plays them: a few voices rendered together stretch by
// stretch between the events (notes, releases, re-triggers, wheels and settings), the bend
// smoothed once per stretch, the LFO handed over as a buffer. Every tape control is away from
// zero, so wow, flutter, drift, start lag, age with its dropouts, hiss, the tape length's fade,
// the speed offset and the formant shift all reach the sound.
//
// Tolerance. The two voices do the same arithmetic, but not always in the same order or with
// the same evaluation of a function: the engine sums some products in another order, takes a
// reciprocal where the reference divides, runs its slow sines as rotations and its start lag as
// a recurrence, and has its own sine and 2^x polynomials. Each of these differs from the
// reference by a rounding step of the single-precision samples, 2^-24 (6e-8) of the value,
// now and then. The recursive filters carry such steps on and add them up over their memory
// (the formant band-passes of Q up to 14, the resonant ladders and state-variable filters,
// the age low-pass, the breath noise's band), which grows with the sample rate, and the
// saturating stages can pass them on with more than unit gain. So the voices are allowed 256
// such steps of the loudest sample, 1.5e-5 of the peak: measured, they stay below 20 steps
// (about 1e-6, printed by the test for each rate). Real faults land far above it: doubling the
// slow drift, which moves the pitch by thousandths of a cent, already changes the sound by 2e-3
// of the peak, since over a second a frequency error becomes a phase error of the whole signal.

namespace
{
constexpr double tolerance = 256.0 / 16777216.0;

using namespace Source; // the deck sources by name
enum Filter
{
    moog,
    arp,
    jupiter,
    juno,
    synthex,
    highPass,
    bandPass
};

using Decks = Voice::Decks;

/** What one comparison plays: the settings, the LFO, and changes made during the run. */
struct Scenario
{
    using Settings = std::function<void (Decks&, GlobalVoiceSettings&)>;

    Scenario (std::string scenarioName, Settings settings, int shape = 0, float rate = 5.0f,
              uint32_t counter = 1000, Settings changeDuringNotes = {}, double length = 1.6)
        : name (std::move (scenarioName)), setUp (std::move (settings)), lfoShape (shape), lfoRate (rate),
          firstNoteCounter (counter), change (std::move (changeDuringNotes)), seconds (length)
    {
    }

    std::string name;
    Settings setUp;
    int lfoShape;
    float lfoRate;
    uint32_t firstNoteCounter;
    Settings change; // applied at 0.7 s, while notes sound
    double seconds;  // of sound after the first note-on
};

/** The settings every scenario starts from: three decks with their own sources, filters,
    tunings, pans and envelopes, and every tape control away from zero. */
void defaultSettings (Decks& decks, GlobalVoiceSettings& global)
{
    const float pans[] { -0.6f, 0.25f, 0.9f };
    const float semitones[] { 0.0f, 7.0f, -12.0f };
    const float fines[] { 0.0f, -13.0f, 21.0f };
    const float formants[] { 2.5f, -3.0f, 0.0f };

    for (size_t d = 0; d < 3; ++d)
    {
        auto& s = decks[d];
        s.on = true;
        s.semitones = semitones[d];
        s.fine = fines[d];
        s.level = 0.9f - 0.15f * (float) d;
        s.pan = pans[d];
        s.pulseWidth = 0.3f;
        s.formant = formants[d];
        s.cutoff = 2500.0f + 3000.0f * (float) d;
        s.resonance = 0.35f + 0.2f * (float) d;
        s.filterEnvAmount = d == 1 ? -0.4f : 0.6f;
        s.keyTracking = 0.5f;
        s.velocitySensitivity = 0.7f;
        s.filterAttack = 0.02f;
        s.filterDecay = 0.4f;
        s.filterSustain = 0.3f;
        s.filterRelease = 0.3f;
        s.ampAttack = 0.004f + 0.01f * (float) d;
        s.ampDecay = 0.3f;
        s.ampSustain = 0.7f;
        s.ampRelease = 0.25f;
    }

    global.glide = 0.06f;
    global.lfoPitch = 0.3f;
    global.lfoFilter = 0.8f;
    global.lfoAmp = 0.4f;
    global.tapeWow = 0.8f;
    global.tapeFlutter = 0.9f;
    global.tapeHiss = 0.6f;
    global.tapeAge = 0.7f;
    global.tapeStartLag = 0.8f;
    global.tapeLength = 9.0f;
    global.tapeSpeed = 35.0f;
}

void useSources (Decks& decks, int a, int b, int c)
{
    decks[0].source = a;
    decks[1].source = b;
    decks[2].source = c;
}

void useFilters (Decks& decks, Filter a, Filter b, Filter c)
{
    decks[0].filterType = a;
    decks[1].filterType = b;
    decks[2].filterType = c;
}

/** The note counter for which the voice seed 17 + 2654435761 n comes out as 0. */
uint32_t counterWithZeroSeed()
{
    // The inverse of the odd multiplier modulo 2^32, by Newton's iteration.
    const uint32_t a = 2654435761u;
    uint32_t inverse = a;
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - a * inverse;
    return (0u - 17u) * inverse;
}

std::vector<Scenario> scenarios()
{
    return {
        { "tape sources on ladder and state-variable filters",
          [] (Decks& d, GlobalVoiceSettings&) { useSources (d, flute, strings, violins); useFilters (d, moog, arp, jupiter); } },
        { "more tape sources, more filters",
          [] (Decks& d, GlobalVoiceSettings&) { useSources (d, cello, choir, maleChoir); useFilters (d, juno, synthex, highPass); },
          1, 3.0f },
        { "brass, vibes and a saw",
          [] (Decks& d, GlobalVoiceSettings&) { useSources (d, brass, vibes, saw); useFilters (d, bandPass, moog, arp); },
          2, 7.0f },
        { "plain waveforms",
          [] (Decks& d, GlobalVoiceSettings&) {
              useSources (d, pulse, triangle, sine);
              useFilters (d, jupiter, juno, synthex);
              d[0].pulseWidth = 0.5f;
          },
          3, 2.0f },
        { "a short tape that runs out and fades beside a plain waveform",
          [] (Decks& d, GlobalVoiceSettings& g) {
              useSources (d, strings, sine, choir);
              useFilters (d, highPass, bandPass, moog);
              g.tapeLength = 1.0f;
          },
          0,
          5.0f,
          1000,
          {},
          1.8 },
        { "old tape at full hiss, start lag and wobble, no glide",
          [] (Decks& d, GlobalVoiceSettings& g) {
              useSources (d, violins, cello, vibes);
              useFilters (d, arp, jupiter, bandPass);
              g.tapeAge = g.tapeHiss = g.tapeStartLag = g.tapeWow = g.tapeFlutter = 1.0f;
              g.glide = 0.0f;
              g.tapeSpeed = -200.0f;
          } },
        { "age and hiss just below their thresholds, fast tape",
          [] (Decks& d, GlobalVoiceSettings& g) {
              useSources (d, maleChoir, brass, flute);
              useFilters (d, synthex, juno, highPass);
              g.tapeAge = 0.001f;
              g.tapeHiss = 0.0009f;
              g.tapeSpeed = 200.0f;
          },
          1, 11.0f },
        { "resonant sweeps: full filter envelope, key tracking, LFO on the cutoff",
          [] (Decks& d, GlobalVoiceSettings& g) {
              useSources (d, saw, strings, pulse);
              useFilters (d, moog, juno, jupiter);
              for (auto& s : d)
              {
                  s.resonance = 0.95f;
                  s.keyTracking = 1.0f;
                  s.cutoff = 300.0f;
              }
              d[0].filterEnvAmount = 1.0f;
              d[1].filterEnvAmount = -1.0f;
              d[2].filterEnvAmount = 0.8f;
              g.lfoFilter = 3.0f;
          },
          0, 0.7f },
        { "settings move while notes sound",
          [] (Decks& d, GlobalVoiceSettings&) { useSources (d, choir, triangle, brass); useFilters (d, moog, highPass, synthex); },
          4, 4.0f, 1000,
          [] (Decks& d, GlobalVoiceSettings& g) {
              d[0].filterType = arp;
              d[0].cutoff = 900.0f;
              d[1].resonance = 0.9f;
              d[2].ampSustain = 0.2f;
              d[2].ampDecay = 0.05f;
              d[1].ampRelease = 0.6f;
              d[0].filterSustain = 0.9f;
              d[2].pan = -1.0f;
              d[1].level = 0.3f;
              g.tapeWow = 0.2f;
              g.tapeAge = 0.3f;
              g.tapeHiss = 0.9f;
              g.lfoAmp = 1.0f;
              g.glide = 0.3f;
          } },
        { "a deck off, the seed that comes out as zero",
          [] (Decks& d, GlobalVoiceSettings& g) {
              useSources (d, flute, violins, saw);
              useFilters (d, bandPass, moog, juno);
              d[1].on = false;
              g.glide = 0.5f;
          },
          2, 1.5f, counterWithZeroSeed() - 2 },
        { "one source in every deck of every voice",
          [] (Decks& d, GlobalVoiceSettings&) { useSources (d, violins, violins, violins); useFilters (d, arp, arp, jupiter); },
          0, 6.0f },
    };
}

/** One event of the performance: at `time` seconds after the start. */
struct Event
{
    enum Kind
    {
        noteOn,
        release,
        bend,
        modWheel,
        change
    };

    double time;
    Kind kind;
    size_t voice = 0;
    int note = 0;
    float value = 0.0f;
};

/** Notes in five voices: a chord, a note gliding in, releases, re-triggers of a sounding and
    of a releasing voice, the wheels moving, and a settings change. */
std::vector<Event> performance()
{
    return {
        { 0.0, Event::noteOn, 0, 60, 0.8f },
        { 0.0, Event::noteOn, 1, 64, 0.55f },
        { 0.0, Event::noteOn, 2, 67, 1.0f },
        { 0.12, Event::modWheel, 0, 0, 0.7f },
        { 0.2, Event::bend, 0, 0, 0.6f },
        { 0.25, Event::noteOn, 3, 72, 0.6f },
        { 0.3, Event::noteOn, 4, 48, 0.9f },
        { 0.42, Event::release, 1 },
        { 0.5, Event::bend, 0, 0, -1.0f },
        { 0.55, Event::noteOn, 2, 65, 0.7f }, // re-triggered while it sounds
        { 0.6, Event::release, 3 },
        { 0.7, Event::change },
        { 0.75, Event::noteOn, 1, 79, 0.4f }, // re-triggered in its release
        { 0.9, Event::bend, 0, 0, 0.0f },
        { 0.95, Event::modWheel, 0, 0, 0.0f },
        { 1.1, Event::release, 2 },
        { 1.2, Event::release, 4 },
        { 1.35, Event::release, 1 },
        { 1.45, Event::release, 0 },
    };
}

/** The lengths of the stretches rendered between events, in turn: from one sample to more
    than ten chunks. */
constexpr size_t stretchLengths[] { 1, 700, 64, 37, 128, 3, 511, 65, 250, 8, 63, 400, 2, 129 };

/** The processor's LFO for `numSamples` samples. */
struct Lfo
{
    void fill (float* out, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const double previous = phase;
            phase += increment;
            if (phase >= 1.0)
                phase -= 1.0;

            switch (shape)
            {
                case 0: out[i] = (float) std::sin (reference::twoPi * phase); break;
                case 1: out[i] = (float) (std::abs (phase - 0.5) * 4.0 - 1.0); break;
                case 2: out[i] = (float) (1.0 - 2.0 * phase); break;
                case 3: out[i] = phase < 0.5 ? 1.0f : -1.0f; break;
                default:
                    if (previous > phase)
                        held = nextHeld();
                    out[i] = held;
                    break;
            }
        }
    }

    float nextHeld()
    {
        randomState = randomState * 1664525u + 1013904223u;
        return (float) (randomState >> 8) / 8388608.0f - 1.0f;
    }

    int shape = 0;
    double increment = 0.0, phase = 0.0;
    float held = 0.0f;
    uint32_t randomState = 12345u;
};

size_t sampleOf (double seconds, double sampleRate)
{
    return (size_t) std::lround (seconds * sampleRate);
}

struct Comparison
{
    double largestDifference = 0.0; // relative to the peak
    double peak = 0.0;
    size_t worstSample = 0;
    std::vector<float> engineLeft, engineRight;
};

/** Plays the performance on five engine voices and five reference voices at `sampleRate`. */
Comparison compare (const Scenario& scenario, double sampleRate)
{
    constexpr size_t numVoices = 5;
    Decks decks;
    GlobalVoiceSettings global;
    defaultSettings (decks, global);
    scenario.setUp (decks, global);

    std::vector<Voice> voices (numVoices);
    std::vector<reference::Voice> references (numVoices);
    for (size_t v = 0; v < numVoices; ++v)
    {
        voices[v].setSampleRate (sampleRate);
        references[v].setSampleRate (sampleRate);
    }

    Lfo lfo;
    lfo.shape = scenario.lfoShape;
    lfo.increment = scenario.lfoRate / sampleRate;

    const auto total = (size_t) std::lround (scenario.seconds * sampleRate);
    std::vector<float> left (total), right (total), referenceLeft (total), referenceRight (total);
    std::vector<float> lfoBuffer (1024);

    const float bendRange = 2.0f, modWheelVibrato = 0.5f;
    float bendTarget = 0.0f, smoothedBend = 0.0f, modWheel = 0.0f;
    uint32_t noteCounter = scenario.firstNoteCounter;
    double lastNote = -1.0;

    const auto events = performance();
    size_t nextEvent = 0;
    size_t nextLength = 0;
    size_t position = 0;

    while (position < total)
    {
        // The events due now, in order.
        while (nextEvent < events.size() && sampleOf (events[nextEvent].time, sampleRate) <= position)
        {
            const auto& e = events[nextEvent++];
            switch (e.kind)
            {
                case Event::noteOn:
                {
                    const double glideFrom = global.glide > 0.001f ? lastNote : -1.0;
                    voices[e.voice].startNote (e.note, e.value, decks, global, glideFrom, noteCounter);
                    references[e.voice].startNote (e.note, e.value, decks, global, glideFrom, noteCounter);
                    ++noteCounter;
                    lastNote = e.note;
                    break;
                }
                case Event::release:
                    voices[e.voice].releaseNote();
                    references[e.voice].releaseNote();
                    break;
                case Event::bend: bendTarget = e.value; break;
                case Event::modWheel: modWheel = e.value; break;
                case Event::change:
                    if (scenario.change)
                        scenario.change (decks, global);
                    break;
            }
        }

        size_t until = total;
        if (nextEvent < events.size())
            until = std::min (until, sampleOf (events[nextEvent].time, sampleRate));

        const auto length = std::min (stretchLengths[nextLength++ % std::size (stretchLengths)], until - position);
        if (length == 0)
            continue;

        lfo.fill (lfoBuffer.data(), (int) length);
        smoothedBend += (bendTarget - smoothedBend) * 0.35f;
        const float bendSemitones = bendRange * smoothedBend;

        // The engine renders its active voices as a group, as the processor does.
        std::array<Voice*, numVoices> active;
        size_t numActive = 0;
        for (auto& voice : voices)
            if (voice.isActive())
                active[numActive++] = &voice;

        Voice::renderGroup (active.data(), (int) numActive, left.data() + position, right.data() + position,
                            (int) length, decks, global, lfoBuffer.data(), bendSemitones, modWheel, modWheelVibrato);

        for (auto& voice : references)
            if (voice.isActive())
                voice.render (referenceLeft.data() + position, referenceRight.data() + position, (int) length,
                              decks, global, lfoBuffer.data(), bendSemitones, modWheel, modWheelVibrato);

        position += length;
    }

    Comparison result;
    double largest = 0.0;
    for (size_t i = 0; i < total; ++i)
    {
        result.peak = std::max ({ result.peak, (double) std::abs (referenceLeft[i]), (double) std::abs (referenceRight[i]) });
        const double difference = std::max (std::abs ((double) left[i] - referenceLeft[i]),
                                            std::abs ((double) right[i] - referenceRight[i]));
        if (difference > largest)
        {
            largest = difference;
            result.worstSample = i;
        }
    }

    result.largestDifference = result.peak > 0.0 ? largest / result.peak : largest;
    result.engineLeft = std::move (left);
    result.engineRight = std::move (right);
    return result;
}
} // namespace

// The engine's baseline kernels follow the reference; where the processor runs the wide
// kernels (AVX2), they must render the very same samples as the baseline.
class ReferenceVoice : public ::testing::TestWithParam<double>
{
protected:
    void TearDown() override { setWideKernels (true); }
};

TEST_P (ReferenceVoice, EngineVoicesFollowItSampleBySample)
{
    const double sampleRate = GetParam();
    double largest = 0.0;

    setWideKernels (true);
    const bool wideToo = wideKernelsOn();
    if (! wideToo)
        std::cout << "this processor runs the baseline kernels alone\n";

    for (const auto& scenario : scenarios())
    {
        setWideKernels (false);
        const auto result = compare (scenario, sampleRate);

        if (wideToo)
        {
            setWideKernels (true);
            const auto wide = compare (scenario, sampleRate);
            EXPECT_TRUE (wide.engineLeft == result.engineLeft && wide.engineRight == result.engineRight)
                << scenario.name << ": the wide kernels render other samples than the baseline";
        }

        EXPECT_GT (result.peak, 0.05) << scenario.name << " plays nothing";
        EXPECT_LE (result.largestDifference, tolerance)
            << scenario.name << ": sample " << result.worstSample << " differs by " << result.largestDifference
            << " of the peak " << result.peak;

        largest = std::max (largest, result.largestDifference);
    }

    std::cout << "largest difference at " << sampleRate << " Hz: " << largest << " of the peak\n";
}

INSTANTIATE_TEST_SUITE_P (SampleRates, ReferenceVoice, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const ::testing::TestParamInfo<double>& param) {
                              return "At" + std::to_string ((int) param.param) + "Hz";
                          });
