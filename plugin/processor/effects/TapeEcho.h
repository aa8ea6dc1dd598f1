#pragma once

#include <array>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

/** The tape echo: a stereo delay whose time glides towards its setting (so repeats bend in
    pitch while it moves) and wobbles like a worn transport. The feedback path saturates
    through the soft clipper and is darkened by a tone low-pass and thinned by a 110 Hz low
    cut on every pass. Ping-pong sends the input, in mono, into the left line and crosses
    the two lines' feedback, so the repeats alternate between the sides. */
class TapeEcho
{
public:
    /** Sizes and clears the delay lines for the given rate (long enough for the longest
        echo time plus the full wobble swing) and restarts the echo time at 380 ms. */
    void prepare (double newSampleRate);

    /** Silences the delay lines and filters and restarts the echo time at 380 ms, keeping
        the lines' size. */
    void clear() noexcept;

    /** Adds the echo in place over numSamples of both channels. timeMs is clamped to
        5..3000 ms and feedback to 0..0.97; a mix below 0.0005 leaves the block and the
        echo untouched. */
    void process (float* left, float* right, int numSamples,
                  float timeMs, float feedback, float tone, float wobble, float mix,
                  bool pingPong) noexcept;

    /** The echo time in ms for the delay parameters: the free time, or, when synced, the
        note value of the division index (0 "1/2" .. 7 "1/16") at the given tempo, where a
        tempo not above 30 bpm counts as 30. */
    static float getEchoTimeMs (bool synced, float division, float freeTimeMs, double bpm) noexcept;

    /** The host's tempo from its play head, or 120 bpm when there is no play head, no
        position or no tempo. */
    static double getHostTempo (juce::AudioPlayHead* playHead);

private:
    double sampleRate = 44100.0;
    double wobblePhase = 0.0;
    double currentDelay = 18000.0;
    std::array<std::vector<float>, 2> rings;
    float toneLeft = 0.0f, toneRight = 0.0f;
    float lowCutLeft = 0.0f, lowCutRight = 0.0f;
    int ringSize = 262144;
    int writeIndex = 0;
};
