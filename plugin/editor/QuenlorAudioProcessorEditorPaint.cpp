// The editor's own surface: wood, the cream panel, the title, the sections that the layout
// recorded, the captions, the voice lamps and the strip above the keyboard. The random
// patterns use fixed seeds, so every paint draws the same pixels, and a part painted again
// fits seamlessly into the rest.
//
// Only the lamps change while the editor runs; the rest is kept in an image, so a reel
// turning costs a copy of the pixels behind it instead of the whole panel's paths.

#include <cmath>

#include "editor/QuenlorAudioProcessorEditor.h"

#include "editor/Palette.h"
#include "editor/PanelDrawing.h"
#include "processor/QuenlorAudioProcessor.h"

namespace
{
// clang-format off
const juce::Colour woodTop          { 0xff7a4a28 };
const juce::Colour woodBottom       { 0xff2e180c };
// The alpha byte is zero, so this colour and the next draw nothing as they stand; paintPanel gives
// each grain line its own alpha with withAlpha. The speckle colour works the same way.
const juce::Colour grainLight       { 0x009a6a3a };
const juce::Colour grainDark        { 0x001c0e06 };
const juce::Colour panelFaceBottom  { 0xffe9dec0 };
const juce::Colour speckleColour    { 0x008a7048 };
const juce::Colour unlitLamp        { 0xff4a3224 };
const juce::Colour keyboardStrip    { 0xff2e180c };
// clang-format on
} // namespace

// Brings the panel image up to date, copies it, then draws the lamps on top. The lamps must come
// last, since the image covers the whole editor.
void QuenlorAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The image is kept in physical pixels so that text and edges stay sharp. At a scale of 2, a
    // 900 x 600 editor gets an 1800 x 1200 image, drawn back at half size.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    updatePanelImage (scale);

    if (panelImage.isValid())
    {
        g.setOpacity (1.0f);
        if (scale == 1.0f)
            g.drawImageAt (panelImage, 0, 0);
        else
            g.drawImageTransformed (panelImage, juce::AffineTransform::scale (1.0f / scale));
    }

    // A repaint elsewhere, such as behind a turning reel, skips the lamps.
    if (g.clipRegionIntersects (voiceLampArea()))
        paintVoiceLamps (g);
}

// Rebuilds the image only when it is missing or no longer fits the editor's size or the display's
// scale. refreshPanelArea forces a rebuild by dropping the image.
void QuenlorAudioProcessorEditor::updatePanelImage (float scale)
{
    const auto width = juce::roundToInt ((float) getWidth() * scale);
    const auto height = juce::roundToInt ((float) getHeight() * scale);

    // An editor without area has nothing to paint. The image is left invalid, and paint then skips
    // the copy.
    if (width <= 0 || height <= 0)
    {
        panelImage = {};
        return;
    }

    // The scale is compared as well as the size, because two close scales can round to the same
    // pixel size but place the drawing differently.
    if (panelImage.isValid() && panelImageScale == scale
        && panelImage.getWidth() == width && panelImage.getHeight() == height)
        return;

    // Always the whole panel: painted under a clip, the edges of the clip can come out a
    // shade different from a whole paint.
    panelImage = juce::Image (juce::Image::ARGB, width, height, true);
    panelImageScale = scale;

    juce::Graphics g (panelImage);
    // Lets paintPanel work in the editor's own coordinates whatever the image's pixel size.
    g.addTransform (juce::AffineTransform::scale (scale));
    paintPanel (g);
}

// Drops the whole image but repaints only the given area. The next paint rebuilds everything, so
// the area must cover all that has changed on screen.
void QuenlorAudioProcessorEditor::refreshPanelArea (juce::Rectangle<int> area)
{
    panelImage = {};
    repaint (area);
}

// Both the drawing in paintPanel and the repaint in refreshCaptionOf use this rectangle, so they
// cannot drift apart. A fader at x 100, 30 wide, with its bottom at 200, gives x 88, y 200, width
// 54; any other slider starts its caption at 197, over its own last three pixels.
juce::Rectangle<int> QuenlorAudioProcessorEditor::captionArea (const juce::Slider& slider, bool isFader)
{
    const auto b = slider.getBounds();
    const int drop = isFader ? 0 : 3;
    return { b.getX() - 12, b.getBottom() - drop, b.getWidth() + 24, 14 };
}

// A component that is not one of the sliders matches nothing and leaves the image alone.
void QuenlorAudioProcessorEditor::refreshCaptionOf (juce::Component& component)
{
    for (const auto& control : sliders)
        if (control.slider.get() == &component)
            refreshPanelArea (captionArea (*control.slider, control.isFader));
}

// The caption's colour is part of the image and depends on the enabled state. timerCallback calls
// setEnabled on every tick, but JUCE reports only real changes, so the image is not rebuilt each
// time.
void QuenlorAudioProcessorEditor::componentEnablementChanged (juce::Component& component)
{
    refreshCaptionOf (component);
}

// paintPanel leaves out the caption of a hidden slider, so showing or hiding one changes the
// image.
void QuenlorAudioProcessorEditor::componentVisibilityChanged (juce::Component& component)
{
    refreshCaptionOf (component);
}

// A layout that moves many sliders calls this many times, yet costs one rebuild, because the image
// is only dropped here and made again at the next paint.
void QuenlorAudioProcessorEditor::componentMovedOrResized (juce::Component&, bool, bool)
{
    // Where the caption stood before is not known here.
    refreshPanelArea (getLocalBounds());
}

//==============================================================================
void QuenlorAudioProcessorEditor::paintPanel (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setGradientFill (juce::ColourGradient (woodTop, 0.0f, 0.0f, woodBottom, 0.0f, h, false));
    g.fillAll();

    {
        juce::Random random (99);
        for (int i = 0; i < 160; ++i)
        {
            // Each grain line takes three random numbers in a fixed order: position, alpha,
            // thickness. Adding or swapping a draw changes the pattern from there on.
            const auto x = w * random.nextFloat();
            const auto colour = (i % 3 == 0 ? grainLight : grainDark).withAlpha (0.12f + 0.2f * random.nextFloat());

            juce::Path grain;
            grain.startNewSubPath (x, 0.0f);
            // The line index is the phase of the sine, so neighbouring lines do not sway together.
            for (int y = 0; (float) y <= h; y += 30)
                grain.lineTo (x + 3.0f * std::sin (0.011f * (float) y + (float) i), (float) y);

            const auto thickness = 0.6f + 1.4f * random.nextFloat();
            g.setColour (colour);
            g.strokePath (grain, juce::PathStrokeType (thickness));
        }
    }

    // The shadow has the face's size but sits 3 pixels lower, so only a thin rim shows below once
    // the face covers it.
    g.setColour (Palette::black.withAlpha ((juce::uint8) 0x66));
    g.fillRoundedRectangle (30.0f, 19.0f, w - 60.0f, h - 32.0f, 8.0f);

    g.setGradientFill (juce::ColourGradient (Palette::cream, 0.0f, 16.0f, panelFaceBottom, 0.0f, h - 16.0f, false));
    g.fillRoundedRectangle (30.0f, 16.0f, w - 60.0f, h - 32.0f, 8.0f);

    {
        // A generator of its own keeps the speckles unchanged when the grain loop is edited.
        juce::Random random (3);
        for (int i = 0; i < 900; ++i)
        {
            const auto alpha = 0.05f + 0.1f * random.nextFloat();
            const auto y = 16.0f + (h - 32.0f) * random.nextFloat();
            const auto x = 30.0f + (w - 60.0f) * random.nextFloat();
            g.setColour (speckleColour.withAlpha (alpha));
            g.fillRect (juce::Rectangle<float> (x, y, 1.0f, 1.0f));
        }
    }

    g.setColour (Palette::olive);
    // The 2 pixel stroke is centred 1 pixel inside the face, so its outer edge meets the face's
    // edge. The jmax calls keep a very small editor from giving negative sizes.
    g.drawRoundedRectangle (31.0f, 17.0f, juce::jmax (0.0f, w - 62.0f), juce::jmax (0.0f, h - 34.0f), 8.0f, 2.0f);

    //==============================================================================
    drawEmbossedText (g, "ORVANE", { 52, 22, 330, 54 }, vintageFont (46.0f, true, true),
                      juce::Justification::centredLeft, Palette::darkBrown);

    // The badge lies within the title's text box, so it is drawn after the title.
    const juce::Rectangle<int> badge (244, 34, 64, 34);
    g.setColour (Palette::red);
    g.fillRoundedRectangle (badge.toFloat(), 6.0f);
    g.setColour (Palette::olive);
    g.drawRoundedRectangle (badge.toFloat(), 6.0f, 1.6f);
    g.setColour (Palette::cream);
    g.setFont (vintageFont (26.0f, true, true));
    g.drawText ("42", badge, juce::Justification::centred, true);

    drawEmbossedText (g, "TAPE-REPLAY POLYPHONIC SYNTHESIZER", { 56, 76, 420, 16 }, vintageFont (11.5f, true, false),
                      juce::Justification::centredLeft, Palette::greyBrown);

    g.setColour (Palette::darkBrown.withAlpha ((juce::uint8) 0x73));
    g.fillRect (juce::Rectangle<int> (48, 92, getWidth() - 96, 1));

    //==============================================================================
    const auto sectionFont = vintageFont (14.0f, true, false);
    for (const auto& section : sections)
    {
        const auto b = section.bounds.toFloat();

        g.setColour (Palette::beige.withAlpha ((juce::uint8) 0x8c));
        g.fillRoundedRectangle (b, 6.0f);

        g.setColour (Palette::olive);
        g.drawRoundedRectangle (b.getX() + 0.5f, b.getY() + 0.5f,
                                juce::jmax (0.0f, b.getWidth() - 1.0f), juce::jmax (0.0f, b.getHeight() - 1.0f), 6.0f, 1.3f);

        g.setColour (Palette::cream.withAlpha ((juce::uint8) 0xcc));
        g.drawRoundedRectangle (b.getX() + 3.0f, b.getY() + 3.0f,
                                juce::jmax (0.0f, b.getWidth() - 6.0f), juce::jmax (0.0f, b.getHeight() - 6.0f), 4.0f, 0.7f);

        g.setColour (section.colour);
        // The colour tab ends 18 pixels in and the title starts at 24; both are centred 16 pixels
        // below the section's top.
        g.fillRoundedRectangle (b.getX() + 10.0f, b.getY() + 9.0f, 8.0f, 14.0f, 2.0f);

        const auto& s = section.bounds;
        drawEmbossedText (g, section.title, { s.getX() + 24, s.getY() + 6, s.getWidth() - 34, 20 }, sectionFont,
                          juce::Justification::centredLeft, Palette::darkBrown);
    }

    const auto captionFont = vintageFont (10.5f, true, false);
    for (const auto& label : subLabels)
        drawEmbossedText (g, label.text, label.bounds, captionFont, juce::Justification::centred, Palette::greyBrown);

    for (const auto& control : sliders)
    {
        const auto& slider = *control.slider;
        if (! slider.isVisible())
            continue;

        // A disabled slider's caption is drawn at about half strength.
        const auto colour = slider.isEnabled() ? Palette::darkBrown : Palette::greyBrown.withAlpha ((juce::uint8) 0x80);
        drawEmbossedText (g, control.label, captionArea (slider, control.isFader),
                          captionFont, juce::Justification::centred, colour);
    }

    if (! voicesArea.isEmpty())
        drawEmbossedText (g, "VOICES", voicesArea.withY (voicesArea.getY() - 16).withHeight (14), captionFont,
                          juce::Justification::centred, Palette::greyBrown);

    g.setColour (keyboardStrip);
    g.fillRect (juce::Rectangle<int> (keyboard.getX() - 4, keyboard.getY() - 6, keyboard.getWidth() + 8, 6));
}

//==============================================================================
namespace
{
// Used for drawing the glow and for the repaint area, so a larger glow is still cleared fully.
constexpr float lampGlowRadius = 9.0f;

// Lamps run left to right, then down. With the area at (600, 20) and 160 wide, lamp 9 is column 1
// of row 1: x is 600 + 7 + 20 = 627, y is 20 + 4 + 16 = 40.
juce::Point<float> lampCentre (juce::Rectangle<int> voicesArea, int lamp)
{
    return { (float) voicesArea.getX() + 7.0f + ((float) voicesArea.getWidth() * 0.125f) * (float) (lamp % 8),
             (float) voicesArea.getY() + 4.0f + 16.0f * (float) (lamp / 8) };
}
} // namespace

// The area that timerCallback repaints when the voice count changes. The first glow reaches 2
// pixels left of voicesArea and 5 above it.
juce::Rectangle<int> QuenlorAudioProcessorEditor::voiceLampArea() const
{
    if (voicesArea.isEmpty())
        return {};

    // The glows reach past the lamp area: above the first row, left of the first column
    // and right of the last.
    const juce::Rectangle<float> glow (2.0f * lampGlowRadius, 2.0f * lampGlowRadius);
    // Lamps 0 and 15 are opposite corners of the grid, so the union of their glows encloses all
    // the others.
    const auto first = glow.withCentre (lampCentre (voicesArea, 0));
    const auto last = glow.withCentre (lampCentre (voicesArea, 15));
    return voicesArea.getUnion (first.getUnion (last).getSmallestIntegerContainer());
}

void QuenlorAudioProcessorEditor::paintVoiceLamps (juce::Graphics& g)
{
    if (voicesArea.isEmpty())
        return;

    // Read once, so that all lamps in one paint agree even if the count changes meanwhile. A count
    // above 16 simply lights every lamp.
    const int lit = audioProcessor.activeVoiceCount.load();

    // Two rows of eight; each lamp is finished before the next, whose bezel covers the
    // edge of the previous glow.
    for (int i = 0; i < 16; ++i)
    {
        const auto centre = lampCentre (voicesArea, i);
        const auto cx = centre.x;
        const auto cy = centre.y;

        g.setColour (Palette::olive);
        g.fillEllipse (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f);

        g.setColour (i < lit ? Palette::brightRed : unlitLamp);
        g.fillEllipse (cx - 4.5f, cy - 4.5f, 9.0f, 9.0f);

        if (i < lit)
        {
            // The translucent glow goes over the finished lamp and bezel, tinting both.
            g.setColour (Palette::brightRed.withAlpha ((juce::uint8) 0x4c));
            g.fillEllipse (cx - lampGlowRadius, cy - lampGlowRadius, 2.0f * lampGlowRadius, 2.0f * lampGlowRadius);
        }
    }
}
