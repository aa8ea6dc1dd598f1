/*
 * Designs the coefficients that FilterCoefficients::process runs on, for either the state-variable
 * filter or the ladder. Both start from the same prewarped cutoff f, and each branch fills only
 * its own fields plus drive, leaving the other structure's values as they were.
 */
#include "processor/filters/DeckFilter.h"

#include <cmath>

#include <juce_core/juce_core.h>

void DeckFilter::setParameters (int newType, double cutoffHz, double resonance) noexcept
{
    const int limitedType = juce::jlimit (0, FilterType::count - 1, newType);

    // The coefficients need a tangent: skip it when nothing they depend on has changed.
    if (limitedType == type && cutoffHz == designedCutoffHz && resonance == designedResonance
        && sampleRate == designedSampleRate)
        return;

    type = limitedType;
    // Stored as passed in, before limiting, so the check above compares like with like on the next
    // call.
    designedCutoffHz = cutoffHz;
    designedResonance = resonance;
    designedSampleRate = sampleRate;
    const double r = juce::jlimit (0.0, 1.0, resonance);

    const double highest = std::min (0.45 * sampleRate, 20000.0);
    const double cutoff = cutoffHz < 20.0 ? 20.0 : std::min (cutoffHz, highest);

    // The cutoff limit keeps the tangent's argument below pi / 2, where it would blow up.
    const double f = std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);

    if (! isLadder())
    {
        // Jupiter 12 has its own, softer resonance law.
        const double R = type == FilterType::jupiter12 ? 1.0 / (2.0 * (16.0 * r * r + 0.55))
                                                       : 1.0 / (2.0 * (28.0 * r * r + 0.6));
        // R is the damping, so it falls as resonance rises: from about 0.83 to 0.017 in the common
        // law.
        svfF = (float) f;
        svfR = (float) R;
        svfH = (float) (1.0 / (1.0 + 2.0 * R * f + f * f));
        drive = type == FilterType::synthex12 ? 1.5f : 1.0f;
        return;
    }

    // clang-format off
    struct LadderVoicing { float drive, compensation; double feedback; };

    static constexpr LadderVoicing moog { 1.0f,  0.45f, 4.0 };
    static constexpr LadderVoicing arp  { 1.7f,  0.12f, 4.15 };
    static constexpr LadderVoicing juno { 1.25f, 0.3f,  3.7 };
    // clang-format on

    const auto& voicing = type == FilterType::arp24 ? arp : (type == FilterType::juno24 ? juno : moog);

    g = (float) (f / (1.0 + f));
    drive = voicing.drive;
    compensation = voicing.compensation;
    k = (float) (voicing.feedback * r);

    oneMinusG = 1.0f - g;
    g2 = g * g;
    g3 = g2 * g;
    g4 = g3 * g;
    // Solves the feedback loop in closed form. With moog at full resonance and a cutoff of a
    // quarter of the sample rate, f = 1, g = 0.5, g4 = 0.0625 and k = 4, giving 0.8.
    ladderNorm = 1.0f / (1.0f + k * g4);
}
