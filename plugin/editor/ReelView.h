#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A pair of tape reels joined by two tape lines, turned by one angle. It draws only; the
    editor's timer turns it with `advance`. */
class ReelView : public juce::Component
{
public:
    ReelView() = default;

    /** Turns the reels by `step` radians (callers pass 0 or more) and repaints them; a step
        of 0 leaves them as they are, unpainted. */
    void advance (float step);

    float getAngle() const noexcept { return angle; }

    void paint (juce::Graphics&) override;

    /** One reel centred on (cx, cy); at rotation 0 one of its three spokes points straight up.
        `pack` is the tape pack's radius as a fraction of the reel's. */
    static void drawReel (juce::Graphics&, float cx, float cy, float radius, float rotation, float pack);

private:
    float angle = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReelView)
};
