#pragma once

#include <algorithm>

/** The shared saturator: odd, slope 1 at 0, reaching exactly +-1 at +-3 and flat beyond. */
inline float softClip (float x) noexcept
{
    const float c = std::clamp (x, -3.0f, 3.0f);
    const float y = c * (c * c + 27.0f) / (9.0f * c * c + 27.0f);
    return std::clamp (y, -1.0f, 1.0f);
}
