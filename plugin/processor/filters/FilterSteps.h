#pragma once

#include <array>

#include "processor/Choices.h"
#include "processor/vector/SoftClip.h"

// The deck filter's per-sample steps, written once for any sample type: a float for one
// filter, or a type that holds several filters side by side (one per vector lane). The
// sample type needs +, -, * and / that act as the float operations, and an overload of
// clampSample (x, low, high) (SoftClip.h, Lanes.h). The coefficients are read as members of `c`
// (g, k, drive, compensation, oneMinusG, g2, g3, ladderNorm, svfF, svfR, svfH), each
// convertible to the sample type.

/** One sample of the four-pole ladder: trapezoidal one-pole stages with the feedback loop
    solved in closed form, a saturating input and, for "Juno 24", saturation between stages. */
template <typename Sample, typename Coefficients>
[[gnu::always_inline]] inline Sample ladderStep (const Coefficients& c, std::array<Sample, 4>& state, Sample x, bool saturateEveryStage) noexcept
{
    const Sample g = c.g, k = c.k, drive = c.drive, oneMinusG = c.oneMinusG;

    const Sample s1 = oneMinusG * state[0];
    const Sample s2 = oneMinusG * state[1];
    const Sample s3 = oneMinusG * state[2];
    const Sample s4 = oneMinusG * state[3];

    const Sample g2 = c.g2, g3 = c.g3, compensation = c.compensation, ladderNorm = c.ladderNorm;
    const Sample sum = g3 * s1 + g2 * s2 + g * s3 + s4;
    const Sample u = (drive * x * (1.0f + k * compensation) - k * sum) * ladderNorm;

    const Sample y1 = g * softClip (u) + s1;
    state[0] = 2.0f * y1 - state[0];

    const Sample y2 = g * (saturateEveryStage ? softClip (y1) : y1) + s2;
    state[1] = 2.0f * y2 - state[1];

    const Sample y3 = g * (saturateEveryStage ? softClip (y2) : y2) + s3;
    state[2] = 2.0f * y3 - state[2];

    const Sample y4 = g * (saturateEveryStage ? softClip (y3) : y3) + s4;
    state[3] = 2.0f * y4 - state[3];

    return y4 / drive;
}

/** One sample of the trapezoidal state-variable filter of any of its four types: state[0] is
    the band integrator, state[1] the low one. */
template <typename Sample, typename Coefficients>
[[gnu::always_inline]] inline Sample stateVariableStep (const Coefficients& c, std::array<Sample, 4>& state, Sample x, int type) noexcept
{
    const Sample svfF = c.svfF, svfR = c.svfR, svfH = c.svfH;

    if (type == FilterType::synthex12)
    {
        const Sample drive = c.drive;
        x = softClip (drive * x) / drive;
    }

    const Sample hp = (x - (2.0f * svfR + svfF) * state[0] - state[1]) * svfH;

    const Sample t1 = svfF * hp;
    const Sample bp = t1 + state[0];
    state[0] = bp + t1;

    const Sample t2 = svfF * bp;
    const Sample lp = t2 + state[1];
    state[1] = lp + t2;

    // However hard it is driven, the band integrator stays within +-4.
    state[0] = clampSample (state[0], -4.0f, 4.0f);

    if (type == FilterType::highPass12)
        return hp;

    if (type == FilterType::bandPass12)
        return 2.0f * svfR * bp;

    return lp;
}
