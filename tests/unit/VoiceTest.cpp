/*
 * Exercises single synthesizer voices, then groups of them, by starting notes, rendering samples
 * and comparing the sound or the internal state with values worked out by hand. Most tests go
 * through a rig that owns one voice with its deck and global settings, appends each rendered
 * stretch to two growing buffers and measures them by time in seconds. Settings are plain data
 * handed to the voice at note on and again at each render, so a test can change them between calls
 * and watch what the sounding note picks up. The last tests render twin sets of voices, one alone
 * and one as a group, and demand equal samples under both the baseline and the wide kernels. That
 * kernel choice is shared state, so the tests that switch it turn the wide kernels on again when
 * they finish.
 */
#include <cmath>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ProcessorProbe.h"
#include "SignalMeasure.h"
#include "processor/vector/WideKernels.h"
#include "processor/voice/Voice.h"

namespace
{
using namespace Source;

// Looks at the amp envelopes alone, so a filter envelope that is still moving does not count as
// sounding.
bool isIdle (const Voice& voice)
{
    for (const auto& deck : voice.decks)
        if (deck.ampEnvelope.stage != Envelope::idle)
            return false;
    return true;
}

/** A voice with deck 0 playing a plain sine through an open filter at full level, the other
    two decks off, and a tape with no wow, flutter, start lag, age or hiss. */
struct VoiceRig
{
    // The sample rate must reach the voice before the first note. The rig keeps its own copy
    // because the measuring methods turn seconds into sample positions with it.
    explicit VoiceRig (double rate = 48000.0) : sampleRate (rate)
    {
        voice.setSampleRate (sampleRate);

        for (auto& d : decks)
        {
            d.on = false;
            d.source = sine;
            d.filterType = FilterType::moog24;
            d.cutoff = 20000.0f;
            d.resonance = 0.0f;
            d.keyTracking = 0.0f;
            d.filterEnvAmount = 0.0f;
            d.velocitySensitivity = 0.0f;
            d.level = 1.0f;
            d.ampAttack = 0.001f;
            d.ampSustain = 1.0f;
        }
        // Set after the loop, which switches all decks off. Tests that copy deck 0 into another
        // deck therefore switch that deck on as well.
        decks[0].on = true;

        global.tapeWow = global.tapeFlutter = global.tapeHiss = global.tapeAge = global.tapeStartLag = 0.0f;
    }

    // A negative glideFrom means there is no previous note to glide from. The counter seeds the
    // voice's random numbers, so two rigs started with the same default counter draw the same
    // sequence.
    void start (int note = 69, float velocity = 1.0f, double glideFrom = -1.0, uint32_t counter = 1)
    {
        voice.startNote (note, velocity, decks, global, glideFrom, counter);
    }

    /** Renders numSamples more in blocks of 512 and appends them to left and right. */
    void render (int numSamples, float lfoValue = 0.0f, float bend = 0.0f, float modWheel = 0.0f, float modWheelVibrato = 0.0f)
    {
        // The new stretch must start at zero because a voice adds to what the buffer already
        // holds. The start offset is taken before the resize, so repeated calls form one
        // continuous recording.
        const size_t start = left.size();
        left.resize (start + (size_t) numSamples, 0.0f);
        right.resize (start + (size_t) numSamples, 0.0f);
        // One constant LFO block serves every chunk, so its 512 entries must cover the largest
        // chunk rendered below.
        std::vector<float> lfo (512, lfoValue);

        for (int done = 0; done < numSamples;)
        {
            const int n = std::min (512, numSamples - done);
            // An LFO value of exactly zero is passed as a null pointer, which also runs the
            // voice's path without an LFO.
            voice.render (left.data() + start + done, right.data() + start + done, n, decks, global,
                          lfoValue != 0.0f ? lfo.data() : nullptr, bend, modWheel, modWheelVibrato);
            done += n;
        }
    }

    // Rounds to the nearest sample, so 2.5 s at 44.1 kHz gives 110250 samples.
    void renderSeconds (double seconds) { render ((int) std::lround (seconds * sampleRate)); }

    double leftRms (double from, double to) const { return rmsOf (left, from, to); }
    double rightRms (double from, double to) const { return rmsOf (right, from, to); }

    // The times count from the first sample kept in the buffer, not from the latest note, and the
    // window must lie within what has been rendered. At 48 kHz the window from 0.05 to 0.2 covers
    // samples 2400 up to 9600.
    double rmsOf (const std::vector<float>& x, double from, double to) const
    {
        const auto a = (int) (from * sampleRate), b = (int) (to * sampleRate);
        return measure::rms (x.data() + a, b - a);
    }

    // Measures the left channel only, so the deck must not be panned hard right. Counting zero
    // crossings suits the plain sine of the rig; richer waves can cross zero more than twice in a
    // cycle.
    double frequencyBetween (double from, double to) const
    {
        const auto a = (int) (from * sampleRate), b = (int) (to * sampleRate);
        return measure::zeroCrossingFrequency (left.data() + a, b - a, sampleRate);
    }

    double sampleRate;
    Voice voice;
    Voice::Decks decks;
    GlobalVoiceSettings global;
    std::vector<float> left, right;
};

/** The played frequency of a Flute deck, read from the phase step of its first partial. */
double fluteFrequencyOfNextSample (VoiceRig& rig)
{
    // Phase runs from 0 to 1 per cycle, so a fall across the sample means it wrapped, and adding 1
    // restores the true step. From 0.995 to 0.004 the step is -0.991 + 1 = 0.009, which is 432 Hz
    // at 48 kHz. The call renders one sample and so moves the rig on. It reads deck 0, which must
    // hold a source that runs partials.
    const double before = rig.voice.decks[0].source.partials[0].phase;
    rig.render (1);
    double step = rig.voice.decks[0].source.partials[0].phase - before;
    if (step < 0.0)
        step += 1.0;
    return step * rig.sampleRate;
}

// Mirrors the seed that the voice derives from its note counter, wrapping modulo 2^32. Zero has to
// be replaced because an xorshift generator started at zero stays there. Counter 5 gives
// 387276934.
uint32_t voiceSeed (uint32_t noteCounter)
{
    const uint32_t seed = 17u + 2654435761u * noteCounter;
    return seed != 0 ? seed : 0x9E3779B9u;
}
} // namespace

//==============================================================================
TEST (Voice, PlaysThePitchOfItsNoteTuningAndControllers)
{
    struct Case
    {
        int note;
        float semitones, fine, tapeSpeed, tapeAmount, lfo, lfoPitch, bend, modWheel, modWheelVibrato;
        double expectedCents; // from 440 Hz
    };

    // Expected cents are the sum of all pitch offsets. Row five is -1200 + 50 - 200 = -1350. Row
    // six starts an octave below 440 Hz, so -1200 + 2400 + 100 + 200 = 1500. In the last row the
    // wheel adds 1 x 0.5 to the LFO depth of 1, and -0.5 x 1.5 semitones is -75 cents.
    const Case cases[] {
        // clang-format off
        { 69,   0,    0,    0, 0,    0, 0,    0, 0,   0,    0 },
        { 69,   7,    0,    0, 0,    0, 0,    0, 0,   0,  700 },
        { 69,   0,  -33,    0, 0,    0, 0,    0, 0,   0,  -33 },
        { 69,   0,    0,  150, 0,    0, 0,    0, 0,   0,  150 },
        { 69, -12,   50, -200, 0,    0, 0,    0, 0,   0, -1350 },
        { 57,  24,  100,  200, 0,    0, 0,    0, 0,   0, 1500 },
        // Plain waveforms ignore wow, flutter, drift and the start lag.
        { 69,   0,    0,    0, 1,    0, 0,    0, 0,   0,    0 },
        // Bend, LFO vibrato and the mod wheel's vibrato.
        { 69,   0,    0,    0, 0,    0, 0,    2, 0,   0,  200 },
        { 69,   0,    0,    0, 0,    1, 2,    0, 0,   0,  200 },
        { 69,   0,    0,    0, 0, -0.5f, 1,   0, 1, 0.5f, -75 },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        VoiceRig rig;
        rig.decks[0].semitones = c.semitones;
        rig.decks[0].fine = c.fine;
        rig.global.tapeSpeed = c.tapeSpeed;
        // One amount drives all three tape settings, so the row that sets it to 1 shows that a
        // sine source ignores every one of them.
        rig.global.tapeWow = rig.global.tapeFlutter = rig.global.tapeStartLag = c.tapeAmount;
        rig.global.lfoPitch = c.lfoPitch;
        rig.start (c.note);
        rig.render (48000, c.lfo, c.bend, c.modWheel, c.modWheelVibrato);

        // Skips the first 50 ms, which keeps the 1 ms attack out of the measurement, and uses the
        // rest of the second to resolve 0.02 cents.
        const double measured = rig.frequencyBetween (0.05, 1.0);
        EXPECT_NEAR (measure::cents (measured, 440.0), c.expectedCents, 0.02)
            << "semitones " << c.semitones << ", fine " << c.fine << ", speed " << c.tapeSpeed;
    }
}

TEST (Voice, StartLagSagsATapeSourceAndRecoversIn75Milliseconds)
{
    struct Case
    {
        float startLag;
        int sample;
        double expectedCents;
    };
    // The sag is -90 cents times the start lag, shrinking by a factor of e every 75 ms. Sample
    // 7200 lies at 150 ms, two time constants in, so half lag leaves -45 / e^2, about -6.1 cents.
    const Case cases[] {
        { 1.0f, 0, -90.0 },
        { 1.0f, 3600, -90.0 / std::exp (1.0) }, // 75 ms at 48 kHz
        { 0.5f, 0, -45.0 },
        { 0.5f, 7200, -45.0 / std::exp (2.0) },
        { 0.0f, 0, 0.0 },
    };

    for (const auto& c : cases)
    {
        VoiceRig rig;
        // The lag acts on tape sources only, so the rig's sine would show no sag here.
        rig.decks[0].source = flute;
        rig.global.tapeStartLag = c.startLag;
        rig.start (69);
        // Rendering zero samples leaves the voice untouched, so the rows for sample 0 measure the
        // very first phase step of the note.
        rig.render (c.sample);
        EXPECT_NEAR (measure::cents (fluteFrequencyOfNextSample (rig), 440.0), c.expectedCents, 1e-6)
            << c.startLag << " at sample " << c.sample;
    }
}

TEST (Voice, GlidesFromThePreviousNoteOnlyWithAGlideTimeAndSource)
{
    {
        VoiceRig rig;
        rig.global.glide = 0.1f;
        rig.start (69, 1.0f, 57.0);
        // Checked before any rendering: the note starts exactly on the old pitch, and the glide
        // moves only while samples are rendered.
        EXPECT_EQ (rig.voice.currentPitch, 57.0);
        EXPECT_EQ (rig.voice.targetPitch, 69.0);

        // One time constant later, 1/e of the distance remains.
        rig.render (4800);
        // 4800 samples are 0.1 s, the glide time, so of the 12 semitones 12 / e are left and the
        // pitch stands near 64.59.
        EXPECT_NEAR (rig.voice.currentPitch, 69.0 - 12.0 / std::exp (1.0), 1e-6);

        // The recording is now 2.1 s long and its last half second is measured. At 1.6 s, 16 time
        // constants have passed and about 0.0000014 semitones of the glide remain, far below the
        // tolerance.
        rig.render (96000);
        EXPECT_NEAR (measure::cents (rig.frequencyBetween (1.6, 2.1), 440.0), 0.0, 0.02);
    }

    struct NoGlide
    {
        float glide;
        double from;
    };
    // Covers both reasons not to glide: a time of 0.001 s or less, even with a previous note, and
    // a usable time without a previous note.
    for (const auto& c : { NoGlide { 0.001f, 57.0 }, NoGlide { 0.0f, 57.0 }, NoGlide { 0.5f, -1.0 } })
    {
        VoiceRig rig;
        rig.global.glide = c.glide;
        rig.start (69, 1.0f, c.from);
        EXPECT_EQ (rig.voice.currentPitch, 69.0) << c.glide;
        rig.render (4800);
        // The window includes the attack from the first sample on, since a glide would show most
        // at the start. The tolerance is wider than in the other pitch checks.
        EXPECT_NEAR (measure::cents (rig.frequencyBetween (0.0, 0.1), 440.0), 0.0, 0.05) << c.glide;
    }
}

TEST (Voice, TapeLengthFadesTapeSourcesOnly)
{
    VoiceRig rig (44100.0);
    // The flute is panned hard left and the sine hard right, so each channel measures one deck by
    // itself.
    rig.decks[0].source = flute;
    rig.decks[0].pan = -1.0f;
    // The copy must come before the source and pan are changed, as it also carries over the switch
    // that makes deck 1 sound.
    rig.decks[1] = rig.decks[0];
    rig.decks[1].source = sine;
    rig.decks[1].pan = 1.0f;
    rig.global.tapeLength = 1.0f;
    // With hiss on, the silence expected on the left after 1.5 s shows that the hiss fades out
    // together with the tape source.
    rig.global.tapeHiss = 0.5f;
    rig.start (60);
    rig.renderSeconds (2.5);

    EXPECT_GT (rig.leftRms (0.5, 1.0), 0.05);
    EXPECT_LT (rig.leftRms (1.25, 1.3), 0.75 * rig.leftRms (0.5, 1.0));   // fading
    EXPECT_LT (rig.leftRms (1.55, 2.5), 1e-6);                            // silent from 1.5 s
    EXPECT_NEAR (rig.rightRms (1.6, 2.5), rig.rightRms (0.5, 1.0), 1e-3); // the sine keeps sounding

    // The faded deck keeps its voice busy until it is released.
    EXPECT_EQ (rig.voice.decks[0].ampEnvelope.stage, Envelope::sustainStage);
}

TEST (Voice, TapeLengthFromEightPointNineFiveIsEndless)
{
    struct Case
    {
        float length;
        bool fades;
    };
    // The rows sit on both sides of the limit: 8.95 itself already counts as endless, while 8.9
    // still runs out.
    for (const auto& c : { Case { 9.0f, false }, Case { 8.95f, false }, Case { 8.9f, true } })
    {
        VoiceRig rig (44100.0);
        rig.decks[0].source = flute;
        rig.global.tapeLength = c.length;
        rig.start (60);
        rig.renderSeconds (10.0);

        // The early level is the reference for an endless tape. The late window opens 0.6 s after
        // the 8.9 s tape has run out, when its fade must be complete.
        const double early = rig.leftRms (2.0, 2.5);
        const double late = rig.leftRms (9.5, 10.0);
        if (c.fades)
        {
            EXPECT_LT (late, 1e-6) << c.length;
        }
        else
        {
            EXPECT_NEAR (late / early, 1.0, 0.02) << c.length;
        }
    }
}

TEST (Voice, AgeAndHissAtOrBelowTheirThresholdAreBypassed)
{
    // Decks 0 and 1 play a tape source and deck 2 a plain saw, all switched on through the copies.
    // The random state is handed back beside the sound because it reveals how many numbers were
    // drawn, even where the samples would not.
    const auto renderWith = [] (float age, float hiss, uint32_t& stateAfter) {
        VoiceRig rig;
        rig.decks[0].source = strings;
        rig.decks[1] = rig.decks[0];
        rig.decks[2] = rig.decks[0];
        rig.decks[2].source = saw;
        rig.global.tapeAge = age;
        rig.global.tapeHiss = hiss;
        rig.start (60, 1.0f, -1.0, 5);
        rig.render (4800);
        stateAfter = rig.voice.randomState;
        return rig.left;
    };

    // The voice's random state after the start and `draws` further draws.
    const auto stateAfterDraws = [] (int draws) {
        // Must use the same counter as the note started in renderWith, or the two sequences have
        // nothing in common.
        uint32_t s = voiceSeed (5);
        // The first three draws belong to the note start, which sets the wow, flutter and dropout
        // phases with them.
        for (int i = 0; i < 3 + draws; ++i)
            s = measure::xorshift (s);
        return s;
    };

    uint32_t off, atThreshold, ageOnly, hissOn;
    const auto clean = renderWith (0.0f, 0.0f, off);
    const auto threshold = renderWith (0.001f, 0.001f, atThreshold);
    const auto aged = renderWith (0.3f, 0.0f, ageOnly);
    const auto hissy = renderWith (0.0f, 0.3f, hissOn);

    // Compares bytes instead of values, so even a zero of the other sign would count as a
    // difference. A setting of 0.001 must take exactly the same path as zero.
    EXPECT_EQ (std::memcmp (clean.data(), threshold.data(), clean.size() * sizeof (float)), 0);
    EXPECT_NE (std::memcmp (clean.data(), aged.data(), clean.size() * sizeof (float)), 0);
    EXPECT_NE (std::memcmp (clean.data(), hissy.data(), clean.size() * sizeof (float)), 0);

    // One drift draw per sample, plus one hiss draw per sounding tape deck when hiss is on.
    EXPECT_EQ (off, stateAfterDraws (4800));
    EXPECT_EQ (atThreshold, stateAfterDraws (4800));
    // Ageing changes the sound without drawing from the voice's generator, so the count stays the
    // same as with everything off.
    EXPECT_EQ (ageOnly, stateAfterDraws (4800));
    // Each sample costs one drift draw and two hiss draws, one for each strings deck; the saw deck
    // draws none. That makes 3 x 4800 after the start.
    EXPECT_EQ (hissOn, stateAfterDraws (3 * 4800));
}

TEST (Voice, DecksFollowTheirSwitchOnlyAtNoteOn)
{
    VoiceRig withSwitch, reference;
    // Both rigs start with the same counter and settings, so any later difference in their samples
    // can only come from the switches changed on one of them.
    for (auto* rig : { &withSwitch, &reference })
    {
        rig->decks[0].on = false;
        rig->decks[0].source = violins;
        rig->decks[1].on = true;
        rig->decks[1].source = triangle;
        rig->start (64);
    }

    EXPECT_EQ (withSwitch.voice.decks[0].ampEnvelope.stage, Envelope::idle);

    // Switching deck 0 on during the note does not start it; switching deck 1 off does not stop it.
    withSwitch.decks[0].on = true;
    withSwitch.decks[1].on = false;
    withSwitch.render (24000);
    reference.render (24000);

    EXPECT_EQ (withSwitch.voice.decks[0].ampEnvelope.stage, Envelope::idle);
    EXPECT_EQ (withSwitch.left, reference.left);
    // Guards the equality above, which two silent recordings would pass as well.
    EXPECT_GT (withSwitch.leftRms (0.1, 0.5), 0.1);

    // A deck that is off at a new note goes silent at once, even on a sounding voice.
    withSwitch.decks[0].on = false;
    withSwitch.decks[1].on = false;
    // No release comes first: the note on itself has to silence deck 1, which is still in its
    // sustain.
    withSwitch.start (64);
    EXPECT_TRUE (isIdle (withSwitch.voice));
}

TEST (Voice, PansWithEqualPower)
{
    // A negative total marks that no reference has been taken yet. The first pan, hard left, sets
    // it and the others are compared with it.
    double total = -1.0;
    for (const float pan : { -1.0f, -0.5f, 0.0f, 0.3f, 1.0f })
    {
        VoiceRig rig;
        rig.decks[0].pan = pan;
        rig.start (69);
        rig.render (9600);

        const double l = rig.leftRms (0.05, 0.2), r = rig.rightRms (0.05, 0.2);
        const double power = l * l + r * r;
        if (total < 0.0)
            total = power;

        // Maps pan from -1 to 1 onto 0 to 90 degrees. The centre gives 45 degrees and about 0.707
        // on both sides, and 0.3 gives 58.5 degrees. Squared cosine and sine add up to 1, so the
        // power stays constant.
        const double angle = (pan + 1.0) * measure::twoPi / 8.0;
        EXPECT_NEAR (power / total, 1.0, 1e-5) << pan;
        EXPECT_NEAR (l / std::sqrt (total), std::cos (angle), 1e-5) << pan;
        EXPECT_NEAR (r / std::sqrt (total), std::sin (angle), 1e-5) << pan;
    }
}

TEST (Voice, NoteCounterSeedsTheTapePhasesAndSources)
{
    // 2654435761 x 146922399 + 17 is 0 modulo 2^32.
    ASSERT_EQ (17u + 2654435761u * 146922399u, 0u);

    // The last counter is the one that would give a seed of zero, so it exercises the replacement
    // seed; the others take the ordinary path.
    for (const uint32_t counter : { 1u, 2u, 12345u, 146922399u })
    {
        VoiceRig rig;
        rig.decks[1].on = true;
        rig.decks[1].source = strings;
        rig.start (60, 1.0f, -1.0, counter);

        uint32_t s = counter == 146922399u ? 0x9E3779B9u : 17u + 2654435761u * counter;
        float draws[3];
        for (auto& d : draws)
        {
            s = measure::xorshift (s);
            d = measure::noiseValue (s);
        }

        // Equality shows that the note start took exactly three draws from the voice's generator.
        // An additional draw would shift every random value that follows.
        EXPECT_EQ (rig.voice.randomState, s) << counter;
        // The sum is formed in float and only then widened, as the comparison is exact. Adding in
        // double could give other last bits.
        EXPECT_EQ (rig.voice.wowPhase, 0.57 * (double) (draws[0] + 0.87f)) << counter;
        EXPECT_EQ (rig.voice.flutterPhase, 0.57 * (double) (draws[1] + 0.87f)) << counter;
        EXPECT_EQ (rig.voice.dropoutPhase, (double) (draws[2] + 0.87f)) << counter;

        // Deck d's source is seeded with 131 d + 7 x counter + 5.
        uint32_t deckState = 131u + 7u * counter + 5u;
        // Starting the strings source moves its generator five steps on from the seed. Nothing has
        // been rendered yet, so no further draws are mixed in. For counter 1 the seed is 131 + 7 +
        // 5 = 143.
        for (int i = 0; i < 5; ++i)
            deckState = measure::xorshift (deckState);
        EXPECT_EQ (rig.voice.decks[1].source.noiseState, deckState) << counter;
    }
}

TEST (Voice, SameNoteCounterSoundsTheSameInAnyVoice)
{
    VoiceRig fresh, used;
    for (auto* rig : { &fresh, &used })
    {
        rig->decks[0].source = vibes;
        rig->decks[1] = rig->decks[0];
        rig->decks[1].source = saw;
        rig->decks[1].filterType = FilterType::synthex12;
        rig->decks[1].cutoff = 3000.0f;
        rig->decks[2] = rig->decks[0];
        rig->decks[2].source = pulse;
        rig->global = GlobalVoiceSettings {}; // wow, flutter, start lag, age and hiss all on
    }

    // The used voice has played something else first.
    used.decks[0].source = choir;
    // Uses another source, pitch, velocity and counter, so that envelopes, filters, phases and the
    // generator all hold foreign values when the common note begins.
    used.start (40, 0.3f, -1.0, 991);
    used.render (7000);
    used.decks[0].source = vibes;

    // Drops only the recording of the first note, so that the two buffers line up. The voice keeps
    // its state and is still sounding when the next note starts.
    used.left.clear();
    used.right.clear();
    fresh.start (62, 0.8f, -1.0, 4711);
    used.start (62, 0.8f, -1.0, 4711);
    fresh.render (24000);
    used.render (24000);

    // Exact equality means that nothing from the earlier note survives the note on, be it filter
    // memory, envelope level, drift or random state.
    EXPECT_EQ (fresh.left, used.left);
    EXPECT_EQ (fresh.right, used.right);
    EXPECT_EQ (fresh.voice.randomState, used.voice.randomState);
    EXPECT_EQ (fresh.voice.drift, used.voice.drift);
}

TEST (Voice, AgeStampsComeFromOneSharedAtomicCounter)
{
    // Two processors are used because their voices must draw age stamps from the same counter, not
    // from one per processor.
    QuenlorAudioProcessor first, second;
    ProcessorProbe a (first), b (second);
    const Voice::Decks decks {};
    const GlobalVoiceSettings global {};

    // Other tests may have started notes already, so all expectations are relative to this value.
    const int before = voiceAgeCounter.load();
    constexpr int startsPerVoice = 200;

    std::vector<std::thread> threads;
    // Eight threads each drive a voice of their own, so the counter is the only thing they write
    // in common. The capture binds the voice itself when the thread is created, so the loop
    // variables may move on afterwards.
    for (auto* probe : { &a, &b })
        for (size_t v = 0; v < 4; ++v)
            threads.emplace_back ([&voice = probe->voices()[v], &decks, &global] {
                for (int i = 0; i < startsPerVoice; ++i)
                    voice.startNote (60, 1.0f, decks, global, -1.0, (uint32_t) i);
            });

    for (auto& t : threads)
        t.join();

    // 8 x 200 = 1600 starts must raise the counter by exactly 1600. A plain increment without
    // atomicity could lose some of them.
    EXPECT_EQ (voiceAgeCounter.load(), before + 8 * startsPerVoice);

    // Each start took its own stamp: the last one per voice is distinct and within the range.
    std::set<int> stamps;
    for (auto* probe : { &a, &b })
        for (size_t v = 0; v < 4; ++v)
        {
            const int stamp = probe->voices()[v].ageStamp;
            // The lower bound is strict because a stamp is the counter's value after its own
            // increment: the first start gets before + 1, the last before + 1600.
            EXPECT_GT (stamp, before);
            EXPECT_LE (stamp, before + 8 * startsPerVoice);
            stamps.insert (stamp);
        }
    EXPECT_EQ (stamps.size(), 8u);

    // A later start anywhere is newer than all of them.
    a.voices()[15].startNote (60, 1.0f, decks, global, -1.0, 1);
    EXPECT_EQ (a.voices()[15].ageStamp, before + 8 * startsPerVoice + 1);
}

TEST (Voice, EnvelopeCoefficientsAreRecomputedOnlyWhenTheSettingsChange)
{
    VoiceRig rig;
    rig.decks[0].ampSustain = 0.7f;
    rig.start (60);

    // Mark the coefficients: unchanged settings leave the marks in place.
    auto& amp = rig.voice.decks[0].ampEnvelope;
    auto& filter = rig.voice.decks[0].filterEnvelope;
    // Any recalculation would overwrite these marks, so finding 0.5 later proves that none took
    // place. The default release must not itself give a coefficient of 0.5.
    amp.releaseCoef = 0.5f;
    filter.releaseCoef = 0.5f;
    rig.render (100);
    // A new note with the same settings must not trigger a recalculation either.
    rig.start (60);
    EXPECT_EQ (amp.releaseCoef, 0.5f);
    EXPECT_EQ (filter.releaseCoef, 0.5f);

    // A change of one amp setting reaches the sounding note at the next segment.
    rig.decks[0].ampRelease = 1.25f;
    rig.render (1);
    EXPECT_EQ (amp.release, 1.25f);
    // The copy takes over the sample rate and times of the live envelope, so recalculating it
    // shows what the coefficients must be without repeating the formula here.
    Envelope expected = amp;
    expected.updateCoefficients();
    EXPECT_EQ (amp.releaseCoef, expected.releaseCoef);
    EXPECT_NE (amp.releaseCoef, 0.5f);
    // The two envelopes of a deck are checked for changes separately, so an amp setting leaves the
    // filter envelope's mark alone.
    EXPECT_EQ (filter.releaseCoef, 0.5f);

    // The sustain applies at once too.
    rig.decks[0].ampSustain = 0.2f;
    // One second is long enough for the level to settle on the new sustain, which it then holds
    // exactly.
    rig.render (48000);
    EXPECT_EQ (amp.stage, Envelope::sustainStage);
    EXPECT_EQ (amp.level, 0.2f);
}

TEST (Voice, CutoffFollowsEnvelopeKeyAndVelocityEveryEighthSampleWithDecksStaggered)
{
    VoiceRig rig;
    for (auto& d : rig.decks)
    {
        d.on = true;
        d.source = saw;
        d.filterType = FilterType::jupiter12;
        d.cutoff = 200.0f;
        d.filterEnvAmount = 0.5f;
        d.keyTracking = 1.0f;
        d.velocitySensitivity = 0.5f;
        // A 0.2 s attack lasts 9600 samples, so the envelope is still rising throughout the 64
        // samples below and every update yields a new coefficient.
        d.filterAttack = 0.2f;
    }
    rig.start (72, 0.6f);

    // Velocity scaling is sensitivity x velocity + (1 - sensitivity), here 0.8.
    const double vs = 0.5 * 0.6 + 0.5;
    std::array<float, 3> previous {};
    for (size_t d = 0; d < 3; ++d)
        previous[d] = rig.voice.decks[d].filter.svfF;

    for (int sample = 0; sample < 64; ++sample)
    {
        // Rendering single samples also shows that the count to eight carries on from one render
        // call to the next.
        rig.render (1);
        for (size_t d = 0; d < 3; ++d)
        {
            const auto& deck = rig.voice.decks[d];
            // Deck 0 updates at samples 0, 8 and 16, deck 1 at 7 and 15, deck 2 at 6 and 14. The
            // stagger keeps the decks from recomputing their filters on the same sample. Until its
            // first turn a deck runs on the coefficient set at note on.
            const bool updates = (sample + (int) d) % 8 == 0;
            if (updates)
            {
                // Key tracking 1 at note 72: one octave up; the filter envelope adds 6 x vs x 0.5 octaves.
                const double octaves = 6.0 * vs * deck.filterEnvelope.level * 0.5 + 1.0;
                const double cutoff = 200.0 * std::pow (2.0, octaves);
                // The state-variable coefficient is tan (pi x cutoff / sample rate); half of twoPi
                // supplies the pi.
                EXPECT_FLOAT_EQ (deck.filter.svfF, (float) std::tan (measure::twoPi / 2.0 * cutoff / rig.sampleRate))
                    << "deck " << d << ", sample " << sample;
                EXPECT_NE (deck.filter.svfF, previous[d]) << "deck " << d << ", sample " << sample;
            }
            else
            {
                EXPECT_EQ (deck.filter.svfF, previous[d]) << "deck " << d << ", sample " << sample;
            }
            previous[d] = deck.filter.svfF;
        }
    }
}

TEST (Voice, TremoloDipsTheLevelAtTheLfoBottom)
{
    struct Case
    {
        float lfo, lfoAmp;
        double gain;
    };
    // The gain is 1 - lfoAmp x (1 - lfo) / 2. For the last row that is 1 - 0.4 x 0.75 = 0.7. At
    // the top of the LFO the level is untouched whatever the amount.
    for (const auto& c : { Case { 1.0f, 1.0f, 1.0 }, Case { -1.0f, 1.0f, 0.0 }, Case { -1.0f, 0.5f, 0.5 }, Case { -0.5f, 0.4f, 0.7 } })
    {
        VoiceRig plain, trembling;
        trembling.global.lfoAmp = c.lfoAmp;
        plain.start (69);
        trembling.start (69);
        plain.render (4800);
        trembling.render (4800, c.lfo);

        // Only the pitch could differ, so compare levels with vibrato off (LFO_PITCH is 0).
        EXPECT_NEAR (trembling.leftRms (0.01, 0.1), c.gain * plain.leftRms (0.01, 0.1), 1e-4) << c.lfo;
    }
}

TEST (Voice, ReleaseLetsEveryDeckFallToIdle)
{
    VoiceRig rig;
    // The copy switches deck 1 on, and the release times are set apart afterwards. Deck 2 stays
    // off throughout.
    rig.decks[1] = rig.decks[0];
    rig.decks[0].ampRelease = 0.1f;
    rig.decks[1].ampRelease = 0.3f;
    rig.start (60);
    rig.render (4800);

    rig.voice.releaseNote();
    EXPECT_TRUE (rig.voice.released);
    EXPECT_EQ (rig.voice.decks[0].ampEnvelope.stage, Envelope::releaseStage);
    EXPECT_EQ (rig.voice.decks[0].filterEnvelope.stage, Envelope::releaseStage);
    // Releasing the voice must not wake a deck that never started: it stays idle instead of
    // entering the release stage.
    EXPECT_EQ (rig.voice.decks[2].ampEnvelope.stage, Envelope::idle);

    rig.render (14400); // 0.3 s: the short release has ended, the longer one has not
    EXPECT_EQ (rig.voice.decks[0].ampEnvelope.stage, Envelope::idle);
    EXPECT_FALSE (isIdle (rig.voice));

    // One more second lets the 0.3 s release reach idle, after which the whole voice counts as
    // silent.
    rig.render (48000);
    EXPECT_TRUE (isIdle (rig.voice));
}

TEST (Voice, OutOfRangeSettingsNeverProduceNanOrInfinity)
{
    struct Case
    {
        int source, filterType;
        float cutoff, resonance, time, semitones;
    };
    // The rows mix source and filter numbers below and above their ranges with huge or negative
    // cutoffs, resonance outside 0 to 1, and zero or negative envelope times. Some rows use valid
    // numbers, so that extreme cutoffs also meet the ordinary filters.
    const Case cases[] {
        { -5, -2, 1.0e9f, 7.0f, -1.0f, 0.0f },
        { 40, 99, -500.0f, -3.0f, -0.5f, 24.0f },
        { 2, 1, 96000.0f, 1.0f, 0.0f, 24.0f },
        { 11, 6, 1.0e30f, 1.0f, -10.0f, -24.0f },
        { 8, 4, 30000.0f, 2.0f, 0.0f, 24.0f },
    };

    for (const auto& c : cases)
    {
        VoiceRig rig (44100.0);
        rig.global = GlobalVoiceSettings {};
        // Speed, glide and tape length are set beyond their ranges in every row, on top of the
        // row's own values.
        rig.global.tapeSpeed = 200.0f;
        rig.global.glide = -1.0f;
        rig.global.tapeLength = -2.0f;
        for (auto& d : rig.decks)
        {
            d.on = true;
            d.source = c.source;
            d.filterType = c.filterType;
            d.cutoff = c.cutoff;
            d.resonance = c.resonance;
            d.semitones = c.semitones;
            d.filterEnvAmount = 1.0f;
            d.ampAttack = d.ampDecay = d.ampRelease = c.time;
            d.filterAttack = d.filterDecay = d.filterRelease = c.time;
        }
        // The highest note with a glide source of 0 gives the widest pitch span, and the full
        // velocity leaves the filter envelope its full reach.
        rig.start (127, 1.0f, 0.0);
        // The controllers are at their extremes too: LFO at 1, bend at 2 and a vibrato depth of 2
        // behind a full wheel.
        rig.render (44100, 1.0f, 2.0f, 1.0f, 2.0f);
        // Continuing into the release runs the out-of-range release times as well.
        rig.voice.releaseNote();
        rig.render (4410);

        float peak = 0.0f;
        for (size_t i = 0; i < rig.left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (rig.left[i]) && std::isfinite (rig.right[i])) << c.source << ", sample " << i;
            peak = std::max ({ peak, std::abs (rig.left[i]), std::abs (rig.right[i]) });
        }
        // Not a loudness limit: three decks at high resonance may well exceed 1. The bound catches
        // a filter that runs away while its values are still finite.
        EXPECT_LT (peak, 20.0f) << c.source;
    }
}

//==============================================================================
TEST (Processor, PrepareSetsEveryVoiceToTheRateAndSilencesIt)
{
    QuenlorAudioProcessor processor;
    ProcessorProbe probe (processor);
    processor.prepareToPlay (44100.0, 512);

    auto& voices = probe.voices();
    ASSERT_EQ (voices.size(), 16u);
    for (auto& v : voices)
        v.startNote (60, 1.0f, probe.deckSettings(), probe.globalSettings(), -1.0, 3);

    std::vector<float> l (64), r (64);
    // Leaves voice 3 with running envelopes and filled filters, so the reset below has something
    // to clear. The assertion after it makes sure of that.
    voices[3].render (l.data(), r.data(), 64, probe.deckSettings(), probe.globalSettings(), nullptr, 0.0f, 0.0f, 1.0f);
    ASSERT_FALSE (isIdle (voices[3]));

    processor.prepareToPlay (96000.0, 512);

    // A reference envelope at the new rate. The loop gives it each envelope's own times, so the
    // check holds for whatever settings were loaded and fails if coefficients from 44.1 kHz
    // remain.
    Envelope expected;
    expected.sampleRate = 96000.0;
    for (auto& v : voices)
    {
        EXPECT_EQ (v.sampleRate, 96000.0);
        EXPECT_TRUE (isIdle (v));
        for (auto& deck : v.decks)
        {
            EXPECT_EQ (deck.source.sampleRate, 96000.0);
            EXPECT_EQ (deck.filter.sampleRate, 96000.0);
            // Old filter memory would be heard as a click or a tail in the next note.
            for (const float s : deck.filter.state)
                EXPECT_EQ (s, 0.0f);

            for (auto* e : { &deck.ampEnvelope, &deck.filterEnvelope })
            {
                EXPECT_EQ (e->sampleRate, 96000.0);
                EXPECT_EQ (e->stage, Envelope::idle);
                EXPECT_EQ (e->level, 0.0f);
                expected.attack = e->attack;
                expected.decay = e->decay;
                expected.release = e->release;
                expected.updateCoefficients();
                EXPECT_EQ (e->attackCoef, expected.attackCoef);
                EXPECT_EQ (e->releaseCoef, expected.releaseCoef);
            }
        }
    }
}

/** Seven voices with every deck on: in the baseline kernels four of them run each source side
    by side and three on their own; in the wide kernels all seven run side by side, beside a
    spare copy. Ladders and state-variable filters of each kind side by side, cutoffs moving
    with the filter envelope and the LFO, block lengths that leave odd chunks, and half the
    voices released so that they fall idle within a chunk while the others sound on. */
void expectGroupToSoundAsItsVoicesAlone()
{
    constexpr double sampleRate = 48000.0;
    constexpr int numVoices = 7;
    constexpr int blockLength = 100;

    Voice::Decks decks;
    const int types[] = { FilterType::arp24, FilterType::synthex12, FilterType::juno24 };
    for (size_t d = 0; d < decks.size(); ++d)
    {
        decks[d].source = (int) d * 3 + 1;
        decks[d].filterType = types[d];
        decks[d].resonance = 0.6f;
        decks[d].cutoff = 900.0f;
        decks[d].filterEnvAmount = 0.7f;
        decks[d].filterAttack = 0.02f;
        // Releases of 4, 8 and 12 ms make the decks of one voice stop at different samples.
        decks[d].ampRelease = 0.004f * (float) (d + 1);
        decks[d].pan = 0.5f * (float) d - 0.5f;
    }

    GlobalVoiceSettings global;
    global.lfoFilter = 0.5f;
    global.tapeAge = 0.6f;
    global.tapeHiss = 0.4f;

    std::vector<float> lfo (blockLength);
    for (int i = 0; i < blockLength; ++i)
        lfo[(size_t) i] = std::sin (0.05f * (float) i);

    std::array<Voice, numVoices> alone, grouped;
    std::array<Voice*, numVoices> group;

    for (int v = 0; v < numVoices; ++v)
    {
        // Twins must get the same rate, note, velocity and counter, because every random value
        // follows from the counter.
        for (auto* voice : { &alone[(size_t) v], &grouped[(size_t) v] })
        {
            voice->setSampleRate (sampleRate);
            voice->startNote (48 + 5 * v, 0.3f + 0.1f * (float) v, decks, global, -1.0, (uint32_t) v + 3u);
        }
        group[(size_t) v] = &grouped[(size_t) v];
    }

    std::vector<float> aloneLeft (blockLength), aloneRight (blockLength), groupLeft (blockLength), groupRight (blockLength);

    for (int block = 0; block < 40; ++block)
    {
        // Every third block, starting with block 1, is 77 samples long, so chunk borders shift
        // against the blocks.
        const int length = block % 3 == 1 ? 77 : blockLength;

        // Voices 0, 2, 4 and 6 let go. The blocks from here to the end add up to 2770 samples,
        // about 58 ms, enough for the longest release of 12 ms to reach idle.
        if (block == 10)
            for (int v = 0; v < numVoices; v += 2)
            {
                alone[(size_t) v].releaseNote();
                grouped[(size_t) v].releaseNote();
            }

        // Each filter changes its kind at its next cutoff update, within a chunk.
        if (block == 20)
            for (auto& deck : decks)
                deck.filterType = (deck.filterType + 4) % DeckFilter::numTypes;

        std::fill (aloneLeft.begin(), aloneLeft.end(), 0.0f);
        std::fill (aloneRight.begin(), aloneRight.end(), 0.0f);
        std::fill (groupLeft.begin(), groupLeft.end(), 0.0f);
        std::fill (groupRight.begin(), groupRight.end(), 0.0f);

        int numActive = 0;
        for (int v = 0; v < numVoices; ++v)
        {
            // The lone twin decides for both, and it is asked before it renders: a voice that ends
            // within this block must still be part of the group.
            if (! alone[(size_t) v].isActive())
                continue;

            alone[(size_t) v].render (aloneLeft.data(), aloneRight.data(), length, decks, global, lfo.data(),
                                      0.0f, 0.0f, 0.0f);
            // Packs the active voices without gaps and in ascending order. The order matters
            // because float sums depend on it, and the two mixes are compared exactly.
            group[(size_t) numActive++] = &grouped[(size_t) v];
        }

        Voice::renderGroup (group.data(), numActive, groupLeft.data(), groupRight.data(), length, decks, global,
                            lfo.data(), 0.0f, 0.0f, 0.0f);

        for (int i = 0; i < length; ++i)
        {
            ASSERT_EQ (groupLeft[(size_t) i], aloneLeft[(size_t) i]) << "block " << block << ", sample " << i;
            ASSERT_EQ (groupRight[(size_t) i], aloneRight[(size_t) i]) << "block " << block << ", sample " << i;
        }
    }

    // The last block, number 39, is a full one, so all 100 samples are fresh. The check rules out
    // that two silent mixes passed as equal.
    EXPECT_GT (measure::rms (groupLeft.data(), blockLength), 0.01);
    for (int v = 0; v < numVoices; ++v)
        EXPECT_EQ (isIdle (grouped[(size_t) v]), v % 2 == 0) << v;
}

TEST (Voice, AGroupSoundsExactlyAsItsVoicesRenderedOneAfterAnother)
{
    for (const bool wide : { false, true })
    {
        setWideKernels (wide);
        SCOPED_TRACE (wide ? "wide kernels" : "baseline kernels");
        expectGroupToSoundAsItsVoicesAlone();
    }

    // A failed assertion inside the helper leaves only the helper, so this line is still reached
    // and later tests find the wide kernels requested.
    setWideKernels (true);
}

TEST (Voice, VoicesSideBySideRunTheirSharedModulationAsEachAlone)
{
    // A group runs the voices' shared modulation four at a time side by side, a voice alone
    // runs it on its own: the samples and every running value must agree to the bit. The voices
    // differ in which decks play, which play tape sources (and so draw hiss), when their decks
    // stop within a chunk, whether they glide, and where their wow, flutter and dropout phases
    // wrap; the blocks take every length from 1 to 64 samples and some longer ones.
    struct Case
    {
        const char* name;
        int numVoices;
        float hiss, age, tapeLength, glide, lfoPitch;
    };

    // A tape length of 9 counts as endless, so only the last row fades: its 0.04 s are 1920
    // samples, which run out within the 62nd block. Voice counts other than four leave partly
    // filled sets of four.
    const Case cases[] {
        // clang-format off
        { "hiss and age",                  4, 0.5f, 0.8f, 9.0f,  0.0f,  0.0f },
        { "two voices",                    2, 0.5f, 0.8f, 9.0f,  0.0f,  0.0f },
        { "three voices, glide, vibrato",  3, 0.3f, 0.4f, 9.0f,  0.05f, 0.7f },
        { "five voices, no hiss",          5, 0.0f, 0.8f, 9.0f,  0.0f,  0.3f },
        { "seven voices, no age",          7, 0.6f, 0.0f, 9.0f,  0.02f, 0.0f },
        { "short tape, fading",            6, 0.4f, 0.5f, 0.04f, 0.0f,  0.0f },
        // clang-format on
    };

    constexpr double sampleRate = 48000.0;
    constexpr int maxVoices = 7;
    constexpr int maxBlock = 200;

    std::vector<int> blockLengths;
    // The first round climbs from 1 to 64 samples and the second descends from 64 to 1, so each
    // length meets two different voice states. Together they make 128 blocks and 4160 samples.
    for (int round = 0; round < 2; ++round)
        for (int length = 1; length <= 64; ++length)
            blockLengths.push_back (round == 0 ? length : 65 - length);
    // The longest of these must not exceed maxBlock, which sizes the LFO and all four mix buffers.
    blockLengths.insert (blockLengths.end(), { 100, 200, 129, 64, 64, 7 });

    std::vector<float> lfo (maxBlock);
    for (int i = 0; i < maxBlock; ++i)
        lfo[(size_t) i] = std::sin (0.031f * (float) i);

    // Asks for the wide kernels and reads back whether they are really on. Where they are not, the
    // wide pass is skipped, as it would only repeat the baseline.
    setWideKernels (true);
    const bool wideToo = wideKernelsOn();

    for (const bool wide : { false, true })
    {
        if (wide && ! wideToo)
            continue;

        setWideKernels (wide);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + (wide ? ", wide kernels" : ", baseline kernels"));

            GlobalVoiceSettings global;
            global.tapeHiss = c.hiss;
            global.tapeAge = c.age;
            global.tapeLength = c.tapeLength;
            global.glide = c.glide;
            global.lfoPitch = c.lfoPitch;
            global.tapeWow = 0.7f;
            global.tapeFlutter = 0.6f;

            // One set of settings is shared by all voices while rendering. What each voice plays
            // was fixed at its own note on, which reads the deck switches once.
            Voice::Decks playing;
            for (auto& deck : playing)
                deck.ampRelease = 0.002f;

            std::array<Voice, maxVoices> alone, grouped;
            std::array<Voice*, maxVoices> group;

            for (int v = 0; v < c.numVoices; ++v)
            {
                // Each voice its own mix of tape sources, plain waveforms and silent decks.
                Voice::Decks decks = playing;
                for (size_t d = 0; d < decks.size(); ++d)
                {
                    decks[d].source = (int) (((size_t) v * 5 + d * 4) % Source::count);
                    // Voice 0 plays all three decks, voice 1 lacks deck 2, voice 2 lacks deck 1
                    // and voice 3 lacks deck 0; then the pattern repeats. Neighbouring voices in a
                    // set of four thus have different decks idle.
                    decks[d].on = ((size_t) v + d) % 4 != 3;
                    decks[d].ampRelease = 0.001f * (float) ((size_t) v + 2 * d + 1);
                }

                // Only even voices get a glide source, so in the rows with a glide time gliding
                // and steady voices run side by side.
                const double glideFrom = v % 2 == 0 ? 40.0 + v : -1.0;
                // These must match the phase steps inside the voice, or the wraps land elsewhere.
                // With wow at 0.7 the rates are 0.9, 9 and 0.9 Hz. A cycle takes 53333 or 5333
                // samples but only 4724 are rendered, so left to their seeded phases many voices
                // would never wrap.
                const double increments[] = { (0.5 * global.tapeWow + 0.55) / sampleRate, 9.0 / sampleRate,
                                              0.9 / sampleRate };

                for (auto* voice : { &alone[(size_t) v], &grouped[(size_t) v] })
                {
                    voice->setSampleRate (sampleRate);
                    voice->startNote (50 + 3 * v, 0.8f, decks, global, glideFrom, (uint32_t) (11 * v + 1));

                    // The phases wrap a few samples in, each voice at other samples.
                    voice->wowPhase = 1.0 - (3.5 + 7 * v) * increments[0];
                    // The extra half step puts the wrap between two samples, clear of rounding.
                    // Voice 0 wraps its flutter on step 21 and voice 1, at 31.5 steps, on step 32.
                    // The phases are set after the note on because that seeds them.
                    voice->flutterPhase = 1.0 - (20.5 + 11 * v) * increments[1];
                    voice->dropoutPhase = 1.0 - (40.5 + 13 * v) * increments[2];
                }
                group[(size_t) v] = &grouped[(size_t) v];
            }

            std::vector<float> aloneLeft (maxBlock), aloneRight (maxBlock), groupLeft (maxBlock), groupRight (maxBlock);
            // Counts the samples of all earlier blocks, so that a failure names its place in the
            // whole run.
            int position = 0;

            for (size_t block = 0; block < blockLengths.size(); ++block)
            {
                const int length = blockLengths[block];

                // Each voice lets go at its own block, so its decks stop within chunks.
                for (int v = 0; v < c.numVoices; ++v)
                {
                    // Voice 0 lets go at block 90 and voice 6 at block 114, which leaves 669
                    // samples for its decks to fall idle. More voices or longer releases would
                    // need more blocks.
                    if (block == 90 + 4 * (size_t) v)
                    {
                        alone[(size_t) v].releaseNote();
                        grouped[(size_t) v].releaseNote();
                    }
                }

                std::fill (aloneLeft.begin(), aloneLeft.end(), 0.0f);
                std::fill (aloneRight.begin(), aloneRight.end(), 0.0f);
                std::fill (groupLeft.begin(), groupLeft.end(), 0.0f);
                std::fill (groupRight.begin(), groupRight.end(), 0.0f);

                int numActive = 0;
                for (int v = 0; v < c.numVoices; ++v)
                {
                    if (! alone[(size_t) v].isActive())
                        continue;

                    alone[(size_t) v].render (aloneLeft.data(), aloneRight.data(), length, playing, global,
                                              lfo.data(), 0.3f, 0.5f, 0.4f);
                    group[(size_t) numActive++] = &grouped[(size_t) v];
                }

                // Late in the run the group can be empty. The call must then leave the cleared
                // buffers at zero, like the lone mix.
                Voice::renderGroup (group.data(), numActive, groupLeft.data(), groupRight.data(), length, playing,
                                    global, lfo.data(), 0.3f, 0.5f, 0.4f);

                for (int i = 0; i < length; ++i)
                {
                    ASSERT_EQ (groupLeft[(size_t) i], aloneLeft[(size_t) i]) << "sample " << position + i;
                    ASSERT_EQ (groupRight[(size_t) i], aloneRight[(size_t) i]) << "sample " << position + i;
                }

                // Compares the running values as well as the samples, because a difference in a
                // phase or random state may not be audible until many blocks later. Voices that
                // have already ended are included: neither twin may have moved on.
                for (int v = 0; v < c.numVoices; ++v)
                {
                    const auto& a = alone[(size_t) v];
                    const auto& g = grouped[(size_t) v];
                    const bool same = g.randomState == a.randomState && g.drift == a.drift
                                   && g.wowPhase == a.wowPhase && g.flutterPhase == a.flutterPhase
                                   && g.dropoutPhase == a.dropoutPhase && g.currentPitch == a.currentPitch
                                   && g.timeSinceNoteOn == a.timeSinceNoteOn && g.sampleCounter == a.sampleCounter
                                   && g.decks[0].hissState == a.decks[0].hissState
                                   && g.decks[1].hissState == a.decks[1].hissState
                                   && g.decks[2].hissState == a.decks[2].hissState;
                    ASSERT_TRUE (same) << "voice " << v << " after sample " << position + length;
                }

                position += length;
            }

            // The voices sounded, then fell silent with their releases.
            for (int v = 0; v < c.numVoices; ++v)
                EXPECT_TRUE (isIdle (grouped[(size_t) v])) << "voice " << v;
        }
    }

    setWideKernels (true);
}
