// The painted panel, rendered headless: a handful of pixels that only the right drawing gives.

#include <gtest/gtest.h>

#include "EditorProbe.h"
#include "PixelChecks.h"
#include "editor/Palette.h"
#include "editor/PanelDrawing.h"
#include "editor/VintageLook.h"
#include "processor/QuenlorAudioProcessor.h"

namespace
{
// Counts the pixels of the area that lie near the colour. getBottom() and getRight() are one past
// the last row and column, so both loops stop before them.
int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += near (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;
    return count;
}

// The editor holds a reference to the processor, so the processor must be declared first: it is
// then built before the editor and destroyed after it.
struct PaintingFixture : public ::testing::Test
{
    QuenlorAudioProcessor processor;
    QuenlorAudioProcessorEditor editor { processor };

    // The scale of 1 makes one image pixel equal one editor unit, so the tests can use layout
    // coordinates directly as pixel positions.
    juce::Image render() { return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f); }
};

// Centre of voice lamp i in the full-size window's voice area (1234, 536, 100, 34).
juce::Point<int> lampCentre (int i)
{
    // Eight lamps a row, 12.5 apart, with x cut down to a whole pixel: lamp 1 is at 1253.5, so
    // (1253, 540), and lamp 8 starts the second row at (1241, 556).
    return { (int) (1234.0f + 7.0f + 12.5f * (float) (i % 8)), 536 + 4 + 16 * (i / 8) };
}
} // namespace

TEST_F (PaintingFixture, BadgeAndSectionTabsShowTheirColours)
{
    const auto image = render();
    // The coordinates below hold only at this window size, so a different size stops the test here
    // instead of failing at each pixel.
    ASSERT_EQ (image.getWidth(), 1400);
    ASSERT_EQ (image.getHeight(), 846);

    EXPECT_TRUE (near (image.getPixelAt (250, 51), Palette::red)) << describe (image.getPixelAt (250, 51));

    // Each section's tab is 8 x 14 at (x + 10, y + 9).
    const std::tuple<int, int, juce::Colour> tabs[] = {
        // clang-format off
        { 48, 100, Palette::red }, { 486, 100, Palette::gold }, { 924, 100, Palette::teal },
        { 48, 480, Palette::tan }, { 534, 480, Palette::gold }, { 1138, 480, Palette::red },
        { 48, 592, Palette::teal }, { 230, 592, Palette::teal }, { 890, 592, Palette::gold },
        // clang-format on
    };
    for (const auto& [x, y, colour] : tabs)
    {
        // A point well inside the tab, away from blended edges: the tab of section (48, 100)
        // covers x 58 to 65 and y 109 to 122, and the sample is (61, 115).
        const auto pixel = image.getPixelAt (x + 13, y + 15);
        EXPECT_TRUE (near (pixel, colour)) << x << "," << y << ": " << describe (pixel);
    }

    // The dark strip above the keyboard (136, 708, 1216, 108).
    EXPECT_TRUE (near (image.getPixelAt (134, 704), juce::Colour (0xff2e180c)));
    // The keyboard's last column is 1351, so this point lies just to its right, as 134 lies just
    // to its left: the strip has to reach past both ends.
    EXPECT_TRUE (near (image.getPixelAt (1355, 704), juce::Colour (0xff2e180c)));

    // Dark wood outside the panel, the light panel inside it.
    EXPECT_LT (image.getPixelAt (10, 400).getBrightness(), 0.5f) << describe (image.getPixelAt (10, 400));
    EXPECT_GT (image.getPixelAt (40, 420).getBrightness(), 0.8f) << describe (image.getPixelAt (40, 420));
}

TEST_F (PaintingFixture, TextIsDrawnInTheSerifFace)
{
    EXPECT_GT (vintageFont (14.0f, false, false).getStringWidthFloat ("ORVANE"), 20.0f);

    const auto image = render();

    // The title in dark brown, the "42" in cream on the red badge, a knob caption under VOLUME.
    EXPECT_GT (countPixelsNear (image, { 52, 22, 190, 54 }, Palette::darkBrown, 24), 300);
    // The minimum counts are loose on purpose, because smoothed glyph edges blend with the
    // background and fall outside the tolerance.
    EXPECT_GT (countPixelsNear (image, { 246, 36, 60, 30 }, Palette::cream, 24), 60);
    // Small caption text is mostly blended edge, hence the wider tolerance of 40 and the low
    // minimum.
    EXPECT_GT (countPixelsNear (image, { 1153, 555, 74, 14 }, Palette::darkBrown, 40), 15);
}

TEST_F (PaintingFixture, VoiceLampsLightForTheActiveVoiceCount)
{
    const juce::Colour unlit (0xff4a3224);

    // No timer tick runs between storing a count and rendering, so painting itself has to pick up
    // the current count.
    processor.activeVoiceCount.store (0);
    const auto none = render();
    processor.activeVoiceCount.store (5);
    const auto five = render();
    processor.activeVoiceCount.store (16);
    const auto all = render();
    // More voices than the 16 lamps: the last lamp must look just as it does at 16.
    processor.activeVoiceCount.store (40);
    EXPECT_EQ (render().getPixelAt (lampCentre (15).x, lampCentre (15).y), all.getPixelAt (lampCentre (15).x, lampCentre (15).y));

    for (int i = 0; i < 16; ++i)
    {
        const auto c = lampCentre (i);
        EXPECT_TRUE (near (none.getPixelAt (c.x, c.y), unlit)) << "lamp " << i << " at 0: " << describe (none.getPixelAt (c.x, c.y));
        EXPECT_TRUE (near (five.getPixelAt (c.x, c.y), i < 5 ? Palette::brightRed : unlit))
            << "lamp " << i << " at 5: " << describe (five.getPixelAt (c.x, c.y));
        EXPECT_TRUE (near (all.getPixelAt (c.x, c.y), Palette::brightRed)) << "lamp " << i << " at 16";
    }

    // A lit lamp glows beyond its bezel; an unlit one does not.
    const auto below = lampCentre (8) + juce::Point<int> (0, 8);
    EXPECT_FALSE (near (all.getPixelAt (below.x, below.y), none.getPixelAt (below.x, below.y), 6));
    EXPECT_EQ (five.getPixelAt (below.x, below.y), none.getPixelAt (below.x, below.y));
}

TEST_F (PaintingFixture, DisabledSliderCaptionTurnsGreyAndHiddenOneDisappears)
{
    auto* volume = findControl<juce::Slider> (editor, "VOLUME");
    // The caption is 12 wider than the slider on each side and starts 3 above its bottom edge, so
    // the two overlap by three rows.
    const juce::Rectangle<int> caption (volume->getX() - 12, volume->getBottom() - 3, volume->getWidth() + 24, 14);

    const auto enabled = render();
    const int darkEnabled = countPixelsNear (enabled, caption, Palette::darkBrown, 40);
    ASSERT_GT (darkEnabled, 15);

    volume->setEnabled (false);
    const auto disabled = render();
    // No pixel may stay near dark brown, which alone would also pass if the caption had vanished;
    // the comparison with the hidden render below rules that out.
    EXPECT_EQ (countPixelsNear (disabled, caption, Palette::darkBrown, 40), 0);

    // Still a caption, in a lighter colour: the pixels differ from a render without it.
    volume->setVisible (false);
    const auto hidden = render();
    EXPECT_EQ (countPixelsNear (hidden, caption, Palette::darkBrown, 40), 0);

    int captionPixels = 0;
    // Hiding the slider also removes its knob. Leaving out the three overlapping rows keeps knob
    // pixels from being counted as caption.
    const auto knobFree = caption.withTrimmedTop (3);
    for (int y = knobFree.getY(); y < knobFree.getBottom(); ++y)
        for (int x = knobFree.getX(); x < knobFree.getRight(); ++x)
            captionPixels += disabled.getPixelAt (x, y) != hidden.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (captionPixels, 15);
}

TEST_F (PaintingFixture, KeptPanelImagePaintsTheSamePixelsAsPaintingStraight)
{
    // At the window's pixel scales, with lamps lit, after a caption changed its colour.
    processor.activeVoiceCount.store (11);
    auto* level = findControl (editor, "D2_LEVEL");

    for (const float scale : { 1.0f, 1.5f, 2.0f })
    {
        // Each call paints into a new, cleared image, so nothing from an earlier paint can hide a
        // difference. At scale 1.5 the image is 2100 x 1269.
        const auto paintAt = [&] (auto&& paint) {
            juce::Image image (juce::Image::ARGB, juce::roundToInt (1400 * scale), juce::roundToInt (846 * scale), true);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            paint (g);
            return image;
        };

        // This picture is thrown away. Painting once before the change means the next paint at
        // this scale has to notice the new caption colour rather than start fresh.
        paintAt ([&] (juce::Graphics& g) { editor.paint (g); });
        // Flipping the state at each scale tests the change in both directions over the three
        // rounds.
        level->setEnabled (! level->isEnabled());

        const auto kept = paintAt ([&] (juce::Graphics& g) { editor.paint (g); });
        const auto straight = paintAt ([&] (juce::Graphics& g) { EditorProbe (editor).paintWithoutPanelImage (g); });

        int differing = 0;
        for (int y = 0; y < straight.getHeight(); ++y)
            for (int x = 0; x < straight.getWidth(); ++x)
                differing += kept.getPixelAt (x, y) != straight.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << "scale " << scale;
    }
}

TEST (PanelDrawing, DeckColours)
{
    EXPECT_EQ (deckColour (0), Palette::red);
    EXPECT_EQ (deckColour (1), Palette::gold);
    // Every index other than 0 and 1 tried here, even a negative one, falls back to teal.
    for (const int index : { 2, 5, -1 })
        EXPECT_EQ (deckColour (index), Palette::teal) << index;
}

TEST (PanelDrawing, EmbossedTextHasACreamShadowOnePixelDownRight)
{
    juce::Image image (juce::Image::ARGB, 120, 40, true);
    {
        // The inner scope destroys the Graphics, which completes the drawing, before the pixels
        // are read.
        juce::Graphics g (image);
        drawEmbossedText (g, "MMMM", { 0, 0, 120, 40 }, vintageFont (30.0f, true, false),
                          juce::Justification::centred, Palette::black);
        // The function leaves its font set on the Graphics, and callers can see that.
        EXPECT_EQ (g.getCurrentFont().getHeight(), 30.0f);
    }

    int black = 0, cream = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
        {
            const auto p = image.getPixelAt (x, y);
            black += near (p, Palette::black, 10) ? 1 : 0;
            // On a cleared image the shadow keeps its own alpha of 0xe6, 230 of 255, so the
            // expected colour carries it too. Only the rim that the black text leaves uncovered
            // can match, hence the lower minimum.
            cream += near (p, Palette::cream.withAlpha ((juce::uint8) 0xe6), 10) ? 1 : 0;
        }
    EXPECT_GT (black, 100);
    EXPECT_GT (cream, 20);
}
