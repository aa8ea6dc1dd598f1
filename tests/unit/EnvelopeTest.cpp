#include <cmath>

#include <gtest/gtest.h>

#include "processor/voice/Envelope.h"

namespace
{
Envelope makeEnvelope (double sampleRate, float attack, float decay, float sustain, float release)
{
    Envelope e;
    e.sampleRate = sampleRate;
    e.attack = attack;
    e.decay = decay;
    e.sustain = sustain;
    e.release = release;
    e.updateCoefficients();
    e.stage = Envelope::attackStage;
    e.level = 0.0f;
    return e;
}

/** Samples processed until the attack reaches 1 (the sample on which it does included). */
int attackLengthInSamples (Envelope e)
{
    int n = 0;
    while (e.stage == Envelope::attackStage && n < 10000000)
    {
        e.process();
        ++n;
    }
    return n;
}

void runUntilStage (Envelope& e, int stage)
{
    for (int n = 0; e.stage != stage && n < 10000000; ++n)
        e.process();
}
} // namespace

TEST (Envelope, AttackCrossesOneAfterItsTime)
{
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const float attack : { 0.001f, 0.0123f, 0.05f, 0.3f })
        {
            const auto e = makeEnvelope (sampleRate, attack, 0.2f, 0.5f, 0.3f);
            const double expected = attack * sampleRate;
            EXPECT_NEAR (attackLengthInSamples (e), expected, 1.0) << attack << " s at " << sampleRate << " Hz";
        }
    }
}

TEST (Envelope, AttacksBelowHalfAMillisecondActAsHalfAMillisecond)
{
    const auto reference = makeEnvelope (48000.0, 0.0005f, 0.2f, 0.5f, 0.3f);
    EXPECT_NEAR (attackLengthInSamples (reference), 24, 1);

    for (const float attack : { 0.0004f, 0.0001f, 0.0f, -1.0f })
    {
        const auto e = makeEnvelope (48000.0, attack, 0.2f, 0.5f, 0.3f);
        EXPECT_EQ (e.attackCoef, reference.attackCoef) << attack;
        EXPECT_EQ (attackLengthInSamples (e), attackLengthInSamples (reference)) << attack;
    }

    // Negative decay and release times act as half a millisecond too.
    const auto negative = makeEnvelope (48000.0, 0.01f, -2.0f, 0.5f, -3.0f);
    const auto shortest = makeEnvelope (48000.0, 0.01f, 0.0005f, 0.5f, 0.0005f);
    EXPECT_EQ (negative.decayCoef, shortest.decayCoef);
    EXPECT_EQ (negative.releaseCoef, shortest.releaseCoef);
}

TEST (Envelope, DecayAndReleaseFollowTheirTimeConstants)
{
    constexpr double sampleRate = 48000.0;

    // The decay closes the gap to the sustain level with a time constant of a quarter of its time.
    auto e = makeEnvelope (sampleRate, 0.001f, 0.4f, 0.25f, 0.5f);
    runUntilStage (e, Envelope::decayStage);
    ASSERT_EQ (e.level, 1.0f);
    for (int i = 0; i < (int) (0.1 * sampleRate); ++i)
        e.process();
    EXPECT_NEAR ((e.level - 0.25) / 0.75, std::exp (-1.0), 1e-3);

    // The release falls with a time constant of a fifth of its time.
    runUntilStage (e, Envelope::sustainStage);
    e.stage = Envelope::releaseStage;
    for (int i = 0; i < (int) (0.1 * sampleRate); ++i)
        e.process();
    EXPECT_NEAR (e.level / 0.25, std::exp (-1.0), 1e-3);
}

TEST (Envelope, SustainAtOneEndsTheDecayOnItsFirstSample)
{
    auto e = makeEnvelope (44100.0, 0.001f, 0.5f, 1.0f, 0.3f);
    runUntilStage (e, Envelope::decayStage);

    e.process();
    EXPECT_EQ (e.stage, Envelope::sustainStage);
    EXPECT_EQ (e.level, 1.0f);

    for (int i = 0; i < 1000; ++i)
        e.process();
    EXPECT_EQ (e.stage, Envelope::sustainStage);
    EXPECT_EQ (e.level, 1.0f);
}

TEST (Envelope, SustainAtZeroHoldsASilentButRunningStage)
{
    auto e = makeEnvelope (44100.0, 0.001f, 0.05f, 0.0f, 0.3f);
    runUntilStage (e, Envelope::sustainStage);

    EXPECT_EQ (e.level, 0.0f);
    for (int i = 0; i < 44100; ++i)
        e.process();
    EXPECT_EQ (e.stage, Envelope::sustainStage);
    EXPECT_EQ (e.level, 0.0f);

    // Released, it ends at once.
    e.stage = Envelope::releaseStage;
    e.process();
    EXPECT_EQ (e.stage, Envelope::idle);
}

TEST (Envelope, SustainChangesReachTheRunningEnvelope)
{
    auto e = makeEnvelope (44100.0, 0.001f, 1.0f, 0.2f, 0.3f);
    runUntilStage (e, Envelope::decayStage);
    for (int i = 0; i < 100; ++i)
        e.process();
    ASSERT_EQ (e.stage, Envelope::decayStage);

    // A sustain raised above the decaying level ends the decay on the next sample.
    e.sustain = 0.99999f;
    e.process();
    EXPECT_EQ (e.stage, Envelope::sustainStage);
    EXPECT_EQ (e.level, 0.99999f);

    e.sustain = 0.4f;
    e.process();
    EXPECT_EQ (e.level, 0.4f);
}

TEST (Envelope, ReleaseFallsFromTheLevelReached)
{
    auto e = makeEnvelope (48000.0, 1.0f, 0.2f, 0.5f, 0.5f);
    for (int i = 0; i < 12000; ++i)
        e.process();
    ASSERT_EQ (e.stage, Envelope::attackStage);

    const float reached = e.level;
    ASSERT_GT (reached, 0.2f);
    ASSERT_LT (reached, 0.8f);

    e.stage = Envelope::releaseStage;
    e.process();
    EXPECT_EQ (e.level, reached * e.releaseCoef);

    for (int i = 1; i < 4800; ++i)
        e.process();
    EXPECT_NEAR (e.level / reached, std::exp (-1.0), 1e-3);
}

TEST (Envelope, ReleaseFromBelowTheThresholdEndsAtOnce)
{
    auto e = makeEnvelope (44100.0, 0.01f, 0.2f, 0.5f, 5.0f);
    e.level = 0.00009f;
    e.stage = Envelope::releaseStage;
    e.process();
    EXPECT_EQ (e.stage, Envelope::idle);
    EXPECT_EQ (e.level, 0.0f);

    // Idle changes nothing.
    e.process();
    EXPECT_EQ (e.stage, Envelope::idle);
    EXPECT_EQ (e.level, 0.0f);
}

TEST (Envelope, HoldsItsLevelOnlyWhereEveryFurtherStepWouldKeepIt)
{
    // The renderer skips the steps of an envelope that holds its level, so a hold must mean
    // that steps keep level and stage for good. At 48 kHz a decay can end with steps smaller
    // than the level's rounding, a little above the sustain level (0.4 s toward 0.85 stops
    // about 1.4e-4 above it): it holds there while its stage stays the decay.
    struct Case
    {
        float attack, decay, sustain;
    };
    const Case cases[] = { { 0.01f, 0.4f, 0.85f }, { 0.12f, 0.4f, 0.5f }, { 0.01f, 3.0f, 0.3f }, { 0.01f, 0.05f, 0.0f } };

    for (const auto& c : cases)
    {
        auto e = makeEnvelope (48000.0, c.attack, c.decay, c.sustain, 0.5f);
        EXPECT_FALSE (e.holdsItsLevel());

        int held = 0;
        for (int n = 0; n < 48000 * 40 && ! e.holdsItsLevel(); ++n)
        {
            EXPECT_FALSE (e.stage == Envelope::sustainStage && e.level == e.sustain);
            e.process();
            ++held;
        }

        ASSERT_TRUE (e.holdsItsLevel()) << "decay " << c.decay << ", sustain " << c.sustain;
        EXPECT_GE (e.level, c.sustain);
        EXPECT_LT (e.level - c.sustain, 1.0e-3f);

        const auto heldLevel = e.level;
        const auto heldStage = e.stage;
        for (int n = 0; n < 100000; ++n)
        {
            e.process();
            ASSERT_EQ (e.level, heldLevel);
            ASSERT_EQ (e.stage, heldStage);
        }

        e.stage = Envelope::releaseStage;
        EXPECT_FALSE (e.holdsItsLevel());
    }

    Envelope idle;
    EXPECT_TRUE (idle.holdsItsLevel());
}
