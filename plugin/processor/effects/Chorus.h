#pragma once

#include <array>
#include <vector>

/** The stereo chorus: one modulated delay line per side, the two delays swinging in
    opposite directions around a centre time. Modes 1 "I", 2 "II" and 3 "I + II" differ in
    rate, depth and centre; mode 0 bypasses it. Works in place on a block. */
class Chorus
{
public:
    /** Sizes and clears the delay lines for the given rate and restarts the modulation. */
    void prepare (double newSampleRate);

    /** Silences the delay lines and restarts the modulation, keeping their size. */
    void clear() noexcept;

    /** Runs the chorus in place over numSamples of both channels. mode is the chorus mode
        index: 0 leaves the block and the chorus untouched, above 3 plays as mode 1. */
    void process (float* left, float* right, int numSamples, int mode) noexcept;

private:
    static constexpr int ringLength = 4096;
    static constexpr int ringMask = ringLength - 1;

    double sampleRate = 44100.0;
    double phase = 0.0;
    std::array<std::vector<float>, 2> rings;
    int writeIndex = 0;
};
