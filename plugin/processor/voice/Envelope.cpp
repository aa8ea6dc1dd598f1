#include "processor/voice/Envelope.h"

#include <algorithm>
#include <cmath>

namespace
{
// Times shorter than half a millisecond act as half a millisecond.
float limitTime (float seconds) noexcept
{
    return std::max (seconds, 0.0005f);
}

// A falling exponential factor per sample for a time constant in samples (at least one).
// It is formed as 1 - (1 - e) with the inner difference rounded to single precision first.
float fallingFactor (double timeConstantInSamples) noexcept
{
    const double e = std::exp (-1.0 / std::max (timeConstantInSamples, 1.0));
    return 1.0f - (float) (1.0 - e);
}
} // namespace

void Envelope::updateCoefficients() noexcept
{
    // From level 0 an attack aiming at 1.3 crosses 1 after exactly `attack` seconds.
    const double attackShape = std::log (1.3 / 0.3);

    const double attackSamples = limitTime (attack) / attackShape * sampleRate;
    attackCoef = (float) (1.0 - std::exp (-1.0 / std::max (attackSamples, 1.0)));

    // The decay's time constant is a quarter of `decay`, the release's a fifth of `release`.
    decayCoef = fallingFactor (limitTime (decay) * 0.25 * sampleRate);
    releaseCoef = fallingFactor (limitTime (release) / 5.0 * sampleRate);
}
