#pragma once

#include <algorithm>

/** std::clamp for one sample; Lanes.h gives the same for its lane types, four or eight side
    by side. */
inline float clampSample (float x, float low, float high) noexcept
{
    return std::clamp (x, low, high);
}

/** The shared saturator: odd, slope 1 at 0, reaching exactly +-1 at +-3 and flat beyond.
    For a float, or for several side by side in vector lanes (Lanes.h). */
template <typename Sample>
[[gnu::always_inline]] inline Sample softClip (Sample x) noexcept
{
    const Sample c = clampSample (x, -3.0f, 3.0f);
    const Sample y = c * (c * c + 27.0f) / (9.0f * c * c + 27.0f);
    return clampSample (y, -1.0f, 1.0f);
}
