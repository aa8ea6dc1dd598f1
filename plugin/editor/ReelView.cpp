/*
 * Draws two tape reels and the straight tape lines between them from one shared angle. `advance`
 * changes that angle and asks for a repaint; when JUCE then calls `paint`, the layout is worked
 * out afresh from the component's size and `drawReel` runs once for each side.
 */
#include "editor/ReelView.h"

#include <cmath>

#include "editor/Palette.h"

namespace
{
const juce::Colour flangeColour { 0xff1a0f08 };
const juce::Colour packEdgeColour { 0xff4a3020 };

// One full turn, as the reels count it.
constexpr float fullTurn = 6.2832f;
constexpr float spokeSpacing = 2.0944f;
} // namespace

void ReelView::advance (float step)
{
    // Reels standing still need no painting.
    if (step == 0.0f)
        return;

    angle += step;
    // One subtraction is enough for steps of up to one turn: 6.2 plus 0.2 gives 6.4, kept as about
    // 0.117.
    if (angle > fullTurn)
        angle -= fullTurn;

    repaint();
}

void ReelView::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // The tighter side sets the radius: 200 by 80 gives min (52, 38) = 38, with centres at x 42
    // and 158.
    const auto r = juce::jmin (0.26f * w, 0.5f * h - 2.0f);
    const auto cy = 0.5f * h;
    const auto xl = r + 4.0f;
    const auto xr = w - r - 4.0f;

    g.setColour (flangeColour);
    // Painted before the reels, which then cover the line ends.
    g.drawLine (xl, cy - 0.94f * r, xr, cy - 0.94f * r, 1.6f);
    g.drawLine (xl, cy + 0.94f * r, xr, cy + 0.94f * r, 1.6f);

    drawReel (g, xl, cy, r, angle, 0.88f);
    drawReel (g, xr, cy, r, -0.85f * angle, 0.72f);
}

void ReelView::drawReel (juce::Graphics& g, float cx, float cy, float radius, float rotation, float pack)
{
    g.setColour (flangeColour);
    g.fillEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);

    const auto packRadius = radius * pack;
    g.setColour (packEdgeColour);
    g.drawEllipse (cx - packRadius, cy - packRadius, 2.0f * packRadius, 2.0f * packRadius, 0.8f);

    const auto hub = 0.5f * radius;
    const juce::Rectangle<float> hubCircle (cx - hub, cy - hub, 2.0f * hub, 2.0f * hub);
    g.setGradientFill (juce::ColourGradient (Palette::cream, cx - hub, cy - hub,
                                             Palette::beige, cx + hub, cy + hub, false));
    g.fillEllipse (hubCircle);

    g.setColour (Palette::olive);
    g.drawEllipse (hubCircle, 1.2f);

    g.setColour (Palette::darkBrown);
    for (int k = 0; k < 3; ++k)
    {
        // Sine for x and minus cosine for y make growing angles turn clockwise, as y grows
        // downwards.
        const auto a = rotation + (float) k * spokeSpacing;
        const auto sinA = std::sin (a);
        const auto cosA = std::cos (a);
        g.drawLine (cx + 0.25f * hub * sinA, cy - 0.25f * hub * cosA,
                    cx + 0.9f * hub * sinA, cy - 0.9f * hub * cosA, 2.4f);
    }

    g.setColour (Palette::tan);
    g.fillEllipse (cx - 2.5f, cy - 2.5f, 5.0f, 5.0f);
}
