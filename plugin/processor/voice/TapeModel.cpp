#include "processor/voice/TapeModel.h"

#include <cmath>

#include "processor/sources/SourceModel.h"

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

/** A value uniform over [0, 1.74) from one noise draw. */
float noiseOffset (uint32_t& state) noexcept
{
    return nextNoise (state) + 0.87f;
}
} // namespace

void drawTapePhases (uint32_t& randomState, double& wowPhase, double& flutterPhase, double& dropoutPhase) noexcept
{
    wowPhase = 0.57 * (double) noiseOffset (randomState);
    flutterPhase = 0.57 * (double) noiseOffset (randomState);
    dropoutPhase = (double) noiseOffset (randomState);
}

double tapeFormantRatio (float tapeSpeed, float formant) noexcept
{
    return std::exp2 ((tapeSpeed / 100.0 + formant) / 12.0);
}

void TapeModel::begin (const GlobalVoiceSettings& global, double sampleRate, TapeMotion& m) noexcept
{
    wowIncrement = (0.5 * global.tapeWow + 0.55) / sampleRate;
    flutterIncrement = 9.0 / sampleRate;
    dropoutIncrement = 0.9 / sampleRate;
    sampleTime = 1.0 / sampleRate;

    ageOn = global.tapeAge > 0.001f;
    hissOn = global.tapeHiss > 0.001f;
    lengthLimited = global.tapeLength < 8.95f;
    tapeLength = global.tapeLength;
    hissGain = global.tapeHiss;

    // The age low-pass runs at 16 kHz for a new tape and closes to 3 kHz for an old one.
    ageCoef = ageOn ? (float) (1.0 - std::exp (-twoPi * 16000.0 * std::pow (0.1875, (double) global.tapeAge) / sampleRate))
                    : 0.0f;
    ageDrive = global.tapeAge + 1.0f;
    ageNormaliser = 1.0f / (0.5f * global.tapeAge + 1.0f);
    halfAge = 0.5f * global.tapeAge;

    // The factors of the per-sample sums, worked out once as the sums would work them out.
    flutterCents = 4.0 * global.tapeFlutter;
    wowCents = 14.0 * global.tapeWow;
    driftCents = 8.0 * global.tapeWow;
    startLagCents = 90.0 * global.tapeStartLag;
    speedSemitones = global.tapeSpeed / 100.0;

    // The slow sines run as rotations, restarted on every call and wherever their phase wraps.
    // The dropout's second sine, sin (2.37 q + 1), jumps when the dropout phase wraps.
    m.wow.start (m.wowPhase, wowIncrement);
    m.flutter.start (m.flutterPhase, flutterIncrement);

    if (ageOn)
    {
        m.dropoutSine.start (m.dropoutPhase, dropoutIncrement);
        m.dropoutRipple.start (ripplePhase (m.dropoutPhase), rippleRatio * dropoutIncrement);
    }

    // The start lag's sag, exp (-time / 0.075), runs as a recurrence over the call.
    m.startLag = std::exp (-m.time / 0.075);
    startLagStep = std::exp (-1.0 / (0.075 * sampleRate));
}

void TapeModel::ratiosFromCents (const double* cents, double* ratios, int numSamples) noexcept
{
    jassert (numSamples <= SourceModel::maxChunk);

    double octaves[SourceModel::maxChunk];
    for (int j = 0; j < numSamples; ++j)
        octaves[j] = cents[j] / 1200.0;

    exp2SmallChunk (octaves, ratios, numSamples);
}

void TapeModel::ageDips (const float* dropouts, float* dips, int numSamples) const noexcept
{
    for (int j = 0; j < numSamples; ++j)
        dips[j] = 1.0f - halfAge * dropouts[j];
}
