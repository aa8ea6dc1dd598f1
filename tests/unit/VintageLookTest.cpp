// The look's drawing of single controls and the reels, rendered into images.

#include <cmath>

#include <gtest/gtest.h>

#include "EditorProbe.h"
#include "PixelChecks.h"
#include "editor/Palette.h"
#include "editor/ReelView.h"
#include "editor/VintageLook.h"
#include "processor/QuenlorAudioProcessor.h"

namespace
{
bool isEmpty (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

struct LookFixture : public ::testing::Test
{
    VintageLook look;

    template <typename Draw>
    juce::Image draw (int width, int height, Draw&& drawing)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        drawing (g);
        return image;
    }

    // A 50 x 50 knob with a rotary range of -2.35 to 2.35, so position 0.5 points straight up.
    juce::Image knob (juce::Slider& slider, float position)
    {
        return draw (50, 50, [&] (juce::Graphics& g) { look.drawRotarySlider (g, 0, 0, 50, 50, position, -2.35f, 2.35f, slider); });
    }

    juce::Image linear (juce::Slider& slider, int width, int height, float position, juce::Slider::SliderStyle style)
    {
        return draw (width, height, [&] (juce::Graphics& g) { look.drawLinearSlider (g, 0, 0, width, height, position, 0.0f, 0.0f, style, slider); });
    }
};
} // namespace

TEST_F (LookFixture, DisabledKnobDimsItsRingScaleAndPointerButNotItsBody)
{
    juce::Slider slider;
    slider.setColour (juce::Slider::rotarySliderFillColourId, Palette::red);

    const auto enabled = knob (slider, 0.5f);
    slider.setEnabled (false);
    const auto disabled = knob (slider, 0.5f);
    const auto disabledPointerDown = knob (slider, 0.0f);

    // R = 24, body radius 16.8: (8, 25) lies on the ring, clear of the shadow.
    EXPECT_TRUE (near (enabled.getPixelAt (8, 25), Palette::red)) << describe (enabled.getPixelAt (8, 25));
    EXPECT_TRUE (near (disabled.getPixelAt (8, 25), Palette::red.withAlpha ((juce::uint8) 115), 1))
        << describe (disabled.getPixelAt (8, 25));

    // The body gradient is the same either way.
    EXPECT_EQ (enabled.getPixelAt (30, 33), disabled.getPixelAt (30, 33));

    // The pointer, straight up at position 0.5, is cream when enabled and cream at 0.45 over
    // the body when disabled.
    EXPECT_TRUE (near (enabled.getPixelAt (24, 16), Palette::cream)) << describe (enabled.getPixelAt (24, 16));
    const auto body = disabledPointerDown.getPixelAt (24, 16);
    EXPECT_TRUE (near (disabled.getPixelAt (24, 16), body.interpolatedWith (Palette::cream, 115.0f / 255.0f)))
        << describe (disabled.getPixelAt (24, 16)) << " over " << describe (body);

    // The middle scale mark, straight up, at alpha 0.65 and 0.65 x 0.45.
    const auto markEnabled = (float) enabled.getPixelAt (24, 4).getAlpha();
    const auto markDisabled = (float) disabled.getPixelAt (24, 4).getAlpha();
    ASSERT_GT (markEnabled, 60.0f);
    EXPECT_NEAR (markDisabled / markEnabled, 0.45f, 0.04f);
    EXPECT_TRUE (near (enabled.getPixelAt (24, 4).withAlpha ((juce::uint8) 255), Palette::darkBrown, 3));
}

TEST_F (LookFixture, OnlyAVerticalSliderNamedWheelDrawsTheWheel)
{
    // Ridges lie at fmod(400 x position, 9) below the inner top (y + 2): position 0.00125
    // puts them at 2.5, 11.5, 20.5 ..., and 4/400 more shifts them 4.5 pixels down.
    const juce::Colour middle (0xff5a3a28);
    const auto ridge = middle.interpolatedWith (Palette::black, (float) 0x8c / 255.0f);

    juce::Slider wheel;
    wheel.setName ("wheel");
    const auto first = linear (wheel, 30, 108, 0.00125f, juce::Slider::LinearVertical);
    EXPECT_TRUE (near (first.getPixelAt (20, 11), ridge, 3)) << describe (first.getPixelAt (20, 11));
    EXPECT_TRUE (near (first.getPixelAt (20, 15), middle)) << describe (first.getPixelAt (20, 15));

    const auto moved = linear (wheel, 30, 108, 0.00125f + 4.0f / 400.0f, juce::Slider::LinearVertical);
    EXPECT_TRUE (near (moved.getPixelAt (20, 11), middle)) << describe (moved.getPixelAt (20, 11));
    EXPECT_TRUE (near (moved.getPixelAt (20, 15), ridge, 3)) << describe (moved.getPixelAt (20, 15));

    // The left edge is darker than the middle.
    EXPECT_LT (first.getPixelAt (4, 60).getBrightness(), first.getPixelAt (20, 60).getBrightness());

    // Any other name, however close, is a fader: a narrow slot, the wheel's body is gone.
    for (const auto* name : { "Wheel", "wheel ", "" })
    {
        juce::Slider fader;
        fader.setName (name);
        fader.setColour (juce::Slider::thumbColourId, Palette::teal);
        const auto image = linear (fader, 30, 108, 54.0f, juce::Slider::LinearVertical);
        EXPECT_EQ (image.getPixelAt (25, 20).getAlpha(), 0) << name;
        EXPECT_TRUE (near (image.getPixelAt (15, 20), juce::Colour (0xff3a2a1c))) << name << describe (image.getPixelAt (15, 20));
        // The grip line across the cap in the section colour, the cap at position - 8.
        EXPECT_TRUE (near (image.getPixelAt (10, 54), Palette::teal)) << name << describe (image.getPixelAt (10, 54));
    }
}

TEST_F (LookFixture, HorizontalSliderDrawsTrackAndThumbAndOtherStylesNothing)
{
    juce::Slider slider;
    const auto horizontal = linear (slider, 200, 20, 60.0f, juce::Slider::LinearHorizontal);
    EXPECT_TRUE (near (horizontal.getPixelAt (30, 10), Palette::tan)) << describe (horizontal.getPixelAt (30, 10));
    EXPECT_TRUE (near (horizontal.getPixelAt (150, 10), juce::Colour (0xff3a2a1c)));
    EXPECT_TRUE (near (horizontal.getPixelAt (60, 10), Palette::cream));

    for (const auto style : { juce::Slider::TwoValueVertical, juce::Slider::ThreeValueHorizontal,
                              juce::Slider::LinearBar, juce::Slider::LinearBarVertical })
        EXPECT_TRUE (isEmpty (linear (slider, 40, 100, 50.0f, style))) << (int) style;
}

TEST_F (LookFixture, ToggleLampLightsInItsTickColour)
{
    juce::ToggleButton button ("");
    button.setSize (100, 40);
    button.setColour (juce::ToggleButton::tickColourId, Palette::teal);
    const auto drawToggle = [&] { return draw (100, 40, [&] (juce::Graphics& g) { look.drawToggleButton (g, button, false, false); }); };

    const auto off = drawToggle();
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = drawToggle();

    // The lamp (centre 11.5, 20) is the unlit shade when off and teal-ish when on.
    EXPECT_TRUE (near (off.getPixelAt (14, 22), juce::Colour (0xff4a3224))) << describe (off.getPixelAt (14, 22));
    const auto lamp = on.getPixelAt (14, 22);
    EXPECT_GT (lamp.getGreen(), lamp.getRed() + 40) << describe (lamp);

    // Only a lit lamp glows beyond the bezel.
    EXPECT_EQ (off.getPixelAt (1, 20).getAlpha(), 0);
    EXPECT_TRUE (near (on.getPixelAt (1, 20), Palette::teal.withAlpha ((juce::uint8) 0x59))) << describe (on.getPixelAt (1, 20));

    // The bezel and disc are drawn even without a caption.
    EXPECT_TRUE (near (off.getPixelAt (2, 20).withAlpha ((juce::uint8) 0xff), Palette::olive, 3)) << describe (off.getPixelAt (2, 20));
}

TEST_F (LookFixture, ToggleGlowIsRoundAndInsideTheButton)
{
    // The editor's toggles: a deck's ON, the echo's SYNC and PING-PONG. A button clips its
    // painting to its bounds, so a glow reaching past them would show cut flat.
    const juce::Rectangle<int> sizes[] = { { 58, 24 }, { 108, 26 }, { 112, 26 }, { 100, 40 } };
    const auto glow = Palette::red.withAlpha ((juce::uint8) 0x59);

    for (const auto& size : sizes)
    {
        juce::ToggleButton button ("");
        button.setSize (size.getWidth(), size.getHeight());
        button.setColour (juce::ToggleButton::tickColourId, Palette::red);
        button.setToggleState (true, juce::dontSendNotification);
        const auto on = draw (size.getWidth(), size.getHeight(), [&] (juce::Graphics& g) { look.drawToggleButton (g, button, false, false); });

        int strongestAtTheEdge = 0;
        for (int y = 0; y < size.getHeight(); ++y)
            for (int x = 0; x < size.getWidth(); ++x)
                if (x == 0 || y == 0 || x == size.getWidth() - 1 || y == size.getHeight() - 1)
                    strongestAtTheEdge = juce::jmax (strongestAtTheEdge, (int) on.getPixelAt (x, y).getAlpha());

        SCOPED_TRACE (size.toString());
        EXPECT_LT (strongestAtTheEdge, 0x59 * 3 / 4);

        // Still a glow in the lamp's colour, as far left as right of the lamp's centre
        // (11.5, height / 2), just outside the bezel.
        const int cy = size.getHeight() / 2;
        EXPECT_TRUE (near (on.getPixelAt (1, cy), glow, 3)) << describe (on.getPixelAt (1, cy));
        EXPECT_TRUE (near (on.getPixelAt (21, cy), glow, 3)) << describe (on.getPixelAt (21, cy));
    }
}

TEST_F (LookFixture, TextButtonFaceFollowsItsToggleState)
{
    juce::TextButton button ("x");
    button.setSize (60, 30);
    const auto face = [&] (bool on) {
        button.setToggleState (on, juce::dontSendNotification);
        return draw (60, 30, [&] (juce::Graphics& g) { look.drawButtonBackground (g, button, juce::Colours::blue, false, false); })
            .getPixelAt (30, 15);
    };

    // Half-way down the face, between brighter(0.35) and darker(0.25) of the base colour.
    const auto expected = [] (juce::Colour base) { return base.brighter (0.35f).interpolatedWith (base.darker (0.25f), 0.5f); };
    EXPECT_TRUE (near (face (true), expected (Palette::amber), 4)) << describe (face (true));
    EXPECT_TRUE (near (face (false), expected (Palette::tan), 4)) << describe (face (false));

    // A button one pixel wide draws without complaint.
    button.setSize (1, 1);
    draw (1, 1, [&] (juce::Graphics& g) { look.drawButtonBackground (g, button, juce::Colours::blue, true, true); });
}

TEST_F (LookFixture, FontsAreTheSerifFaceAtTheirSizes)
{
    juce::TextButton button;
    juce::ComboBox box;
    juce::Label label;

    const auto serif = juce::Font::getDefaultSerifFontName();
    EXPECT_EQ (look.getTextButtonFont (button, 80).getHeight(), 12.0f);
    EXPECT_TRUE (look.getTextButtonFont (button, 80).isBold());
    EXPECT_EQ (look.getPopupMenuFont().getHeight(), 14.0f);
    EXPECT_EQ (look.getComboBoxFont (box).getHeight(), 13.5f);
    EXPECT_EQ (look.getLabelFont (label).getHeight(), 13.0f);
    EXPECT_EQ (look.getLabelFont (label).getTypefaceName(), serif);
    EXPECT_TRUE (vintageFont (46.0f, true, true).isItalic());

    box.setSize (120, 24);
    look.positionComboBoxText (box, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (5, 1, 100, 22));
    EXPECT_EQ (label.getFont().getHeight(), 13.5f);
}

TEST_F (LookFixture, ComboBoxMenuOpensInsideTheEditorOnly)
{
    juce::ComboBox loose;
    juce::Label label;
    EXPECT_EQ (look.getOptionsForComboBoxPopupMenu (loose, label).getParentComponent(), nullptr);
    EXPECT_EQ (look.getOptionsForComboBoxPopupMenu (loose, label).getTargetComponent(), &loose);

    QuenlorAudioProcessor processor;
    QuenlorAudioProcessorEditor editor (processor);
    auto* source = findControl<juce::ComboBox> (editor, "D1_SRC");
    ASSERT_NE (source, nullptr);
    EXPECT_EQ (look.getOptionsForComboBoxPopupMenu (*source, label).getParentComponent(), &editor);

    // Deeper inside the editor too.
    juce::Component panel;
    juce::ComboBox nested;
    editor.addAndMakeVisible (panel);
    panel.addAndMakeVisible (nested);
    EXPECT_EQ (look.getOptionsForComboBoxPopupMenu (nested, label).getParentComponent(), &editor);
    panel.removeChildComponent (&nested);
    editor.removeChildComponent (&panel);
}

//==============================================================================
TEST (ReelView, AdvanceWrapsOnceAboveTheFullTurn)
{
    ReelView reel;
    EXPECT_EQ (reel.getAngle(), 0.0f);

    reel.advance (0.0f);
    EXPECT_EQ (reel.getAngle(), 0.0f);

    reel.advance (6.2f);
    reel.advance (0.1f);
    EXPECT_NEAR (reel.getAngle(), 6.2f + 0.1f - 6.2832f, 1e-5f);

    ReelView exact;
    exact.advance (6.2832f);
    EXPECT_EQ (exact.getAngle(), 6.2832f); // not above it, so kept

    ReelView big;
    big.advance (20.0f); // one subtraction only
    EXPECT_NEAR (big.getAngle(), 20.0f - 6.2832f, 1e-5f);
}

TEST (ReelView, AtRotationZeroOneSpokePointsStraightUp)
{
    const auto render = [] (float rotation) {
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        juce::Graphics g (image);
        ReelView::drawReel (g, 50.0f, 50.0f, 40.0f, rotation, 0.88f);
        return image;
    };

    // Hub radius 20: the spokes run from 5 to 18 out from the centre.
    const auto up = render (0.0f);
    EXPECT_TRUE (near (up.getPixelAt (49, 38), Palette::darkBrown)) << describe (up.getPixelAt (49, 38));
    EXPECT_FALSE (near (up.getPixelAt (49, 61), Palette::darkBrown, 30)) << describe (up.getPixelAt (49, 61));

    const auto down = render (juce::MathConstants<float>::pi);
    EXPECT_TRUE (near (down.getPixelAt (49, 61), Palette::darkBrown)) << describe (down.getPixelAt (49, 61));
    EXPECT_FALSE (near (down.getPixelAt (49, 38), Palette::darkBrown, 30));

    // Spindle, flange.
    EXPECT_TRUE (near (up.getPixelAt (50, 50), Palette::tan));
    EXPECT_TRUE (near (up.getPixelAt (50, 12), juce::Colour (0xff1a0f08)));
}

TEST (ReelView, HeaderPairHasItsReelsAt33And197)
{
    ReelView reel;
    reel.setSize (230, 62);
    const auto image = reel.createComponentSnapshot (reel.getLocalBounds(), true, 1.0f);

    // r = min(59.8, 29) = 29; the spindles sit at the centres.
    EXPECT_TRUE (near (image.getPixelAt (33, 31), Palette::tan)) << describe (image.getPixelAt (33, 31));
    EXPECT_TRUE (near (image.getPixelAt (197, 31), Palette::tan)) << describe (image.getPixelAt (197, 31));
    // Between the reels only the two tape lines, at 31 -/+ 0.94 x 29.
    EXPECT_EQ (image.getPixelAt (115, 31).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (115, 3).getAlpha(), 100);
}
