#pragma once

/** The four-stage envelope of a deck voice: one drives the amplitude, one the cutoff.

    Stages: 0 idle, 1 attack, 2 decay, 3 sustain, 4 release. The attack aims at 1.3 and ends
    when it reaches 1; the decay falls toward the sustain level; the release falls toward 0 and
    ends below 0.0001. The voice sets `stage` and `level` directly to start and release it. */
struct Envelope
{
    static constexpr int idle = 0;
    static constexpr int attackStage = 1;
    static constexpr int decayStage = 2;
    static constexpr int sustainStage = 3;
    static constexpr int releaseStage = 4;

    /** Recomputes the three coefficients from attack, decay, release and sampleRate. */
    void updateCoefficients() noexcept;

    /** True when a step would leave level and stage as they are, so that every further step
        would too: a sustain being held, or a decay whose steps have become smaller than the
        rounding of its level. */
    bool holdsItsLevel() const noexcept
    {
        auto next = *this;
        next.process();
        return next.stage == stage && next.level == level;
    }

    /** Advances level and stage by one sample. */
    void process() noexcept
    {
        switch (stage)
        {
            case attackStage:
                level += (1.3f - level) * attackCoef;
                if (level >= 1.0f)
                {
                    level = 1.0f;
                    stage = decayStage;
                }
                break;

            case decayStage:
                level = sustain + (level - sustain) * decayCoef;
                if (level - sustain < 0.0001f)
                {
                    level = sustain;
                    stage = sustainStage;
                }
                break;

            case sustainStage:
                level = sustain;
                break;

            case releaseStage:
                level *= releaseCoef;
                if (level < 0.0001f)
                {
                    level = 0.0f;
                    stage = idle;
                }
                break;

            default:
                break;
        }
    }

    double sampleRate = 44100.0;
    float attack = 0.01f;
    float decay = 0.2f;
    float sustain = 0.8f;
    float release = 0.3f;
    float level = 0.0f;
    float attackCoef = 0.01f;
    float decayCoef = 0.99f;
    float releaseCoef = 0.99f;
    int stage = idle;
};
