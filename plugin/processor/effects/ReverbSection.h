#pragma once

#include <array>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

/** The reverb section: a pre-delay, the framework's reverberator running fully wet, and a
    tone low-pass on its output, mixed over the dry signal (the dry part dips by 0.35 * mix
    while the wet part comes in at 1.4 * mix). */
class ReverbSection
{
public:
    /** Sizes and clears the pre-delay lines and work buffers for the given rate and resets
        the reverberator. */
    void prepare (double newSampleRate);

    /** Silences the reverberator, the pre-delay lines and the tone filters, keeping their
        size. */
    void clear() noexcept;

    /** Adds the reverb in place over numSamples of both channels. A mix below 0.0005
        leaves the block and the section untouched. The work buffers grow here only when
        a block is longer than any before it. */
    void process (float* left, float* right, int numSamples,
                  float size, float damping, float preDelayMs, float tone, float width, float mix);

private:
    static constexpr int preDelaySize = 16384;

    double sampleRate = 44100.0;
    juce::Reverb reverb;
    std::array<std::vector<float>, 2> preDelayRings;
    std::vector<float> wetLeft, wetRight;
    int preDelayWriteIndex = 0;
    float toneLeft = 0.0f, toneRight = 0.0f;
};
