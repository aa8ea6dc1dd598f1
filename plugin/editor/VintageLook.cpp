/*
 * Paints the editor's buttons, toggles, combo boxes and sliders as layered shapes, back to front,
 * so the order of the fills decides what stays visible. JUCE calls the overrides with a control's
 * size and state; the linear slider override sorts by style and component name and hands vertical
 * ones on to the wheel or fader routine. Most shades are fixed here or in the palette, but the
 * toggle lamp, the fader's cap line and the knob's ring are looked up through the control, so each
 * control can bring its own. The font overrides all go through `vintageFont`.
 */
#include "editor/VintageLook.h"

#include <cmath>

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/Palette.h"

namespace
{
// Shades that belong to single drawing routines rather than to the palette.
// clang-format off
const juce::Colour comboFaceBottom { 0xffe9dec0 };
const juce::Colour knobBodyLight   { 0xff5a3a28 };
const juce::Colour knobBodyDark    { 0xff2a1a12 };
const juce::Colour wheelEdge       { 0xff1c110a };
const juce::Colour wheelMiddle     { 0xff5a3a28 };
const juce::Colour sliderTrack     { 0xff3a2a1c };
const juce::Colour unlitLamp       { 0xff4a3224 };
// clang-format on

/** The point at radius rho and angle theta (0 up, clockwise) around (cx, cy). */
juce::Point<float> pointOnCircle (float cx, float cy, float rho, float theta)
{
    // Screen y grows downwards, hence the minus before the cosine: a quarter turn, theta about
    // 1.571, lands at (cx + rho, cy), to the right of the centre.
    return { cx + rho * std::sin (theta), cy - rho * std::cos (theta) };
}

juce::Rectangle<float> circle (float cx, float cy, float radius)
{
    return { cx - radius, cy - radius, 2.0f * radius, 2.0f * radius };
}
} // namespace

juce::Font vintageFont (float height, bool bold, bool italic)
{
    // The style flags are separate bits, so both together give bold italic, and 0 means plain.
    const int style = (bold ? juce::Font::bold : 0) | (italic ? juce::Font::italic : 0);
    return juce::Font (juce::Font::getDefaultSerifFontName(), height, style);
}

//==============================================================================
VintageLook::VintageLook()
{
    // These replace the defaults set by the LookAndFeel_V4 constructor, and JUCE uses them for
    // components that have no colour of their own under the same id. Ids not listed here, such as
    // the slider's thumb and rotary fill colours, keep the base class's values.
    setColour (juce::ComboBox::backgroundColourId, Palette::cream);
    setColour (juce::ComboBox::textColourId, Palette::darkBrown);
    setColour (juce::ComboBox::arrowColourId, Palette::olive);
    setColour (juce::PopupMenu::backgroundColourId, Palette::cream);
    setColour (juce::PopupMenu::textColourId, Palette::darkBrown);
    setColour (juce::PopupMenu::headerTextColourId, Palette::red);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::tan);
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::darkBrown);
    setColour (juce::TooltipWindow::backgroundColourId, Palette::cream);
    setColour (juce::TooltipWindow::textColourId, Palette::darkBrown);
    setColour (juce::TooltipWindow::outlineColourId, Palette::olive);
    setColour (juce::TextButton::buttonColourId, Palette::tan);
    setColour (juce::TextButton::buttonOnColourId, Palette::amber);
    setColour (juce::TextButton::textColourOffId, Palette::darkBrown);
    setColour (juce::TextButton::textColourOnId, Palette::darkBrown);
    setColour (juce::AlertWindow::backgroundColourId, Palette::cream);
    setColour (juce::AlertWindow::textColourId, Palette::darkBrown);
    setColour (juce::AlertWindow::outlineColourId, Palette::olive);
    setColour (juce::TextEditor::backgroundColourId, Palette::white);
    setColour (juce::TextEditor::textColourId, Palette::darkBrown);
    setColour (juce::TextEditor::outlineColourId, Palette::olive);
    setColour (juce::Label::textColourId, Palette::darkBrown);
    setColour (juce::BubbleComponent::backgroundColourId, Palette::cream);
    setColour (juce::BubbleComponent::outlineColourId, Palette::olive);
}

//==============================================================================
void VintageLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // One pixel less than the button, but not below 0 for an empty one. With the half-pixel offset
    // of the face, a button 80 wide gets a face from 0.5 to 79.5, which keeps the middle of the
    // outline inside the bounds.
    const auto w1 = (float) juce::jmax (button.getWidth() - 1, 0);
    const auto h1 = (float) juce::jmax (button.getHeight() - 1, 0);

    // The face colour depends on the toggle state alone. The colour JUCE passes in is ignored, so
    // giving a button another background colour id does not change what is painted here.
    const auto base = button.getToggleState() ? Palette::amber : Palette::tan;
    const auto bottom = base.darker (0.25f);
    // Pressed is tested before highlighted, because a button held down usually has the mouse over
    // it as well and must still look pushed in.
    const auto top = shouldDrawButtonAsDown        ? base.darker (0.2f)
                   : shouldDrawButtonAsHighlighted ? base.brighter (0.5f)
                                                   : base.brighter (0.35f);

    const juce::Rectangle<float> face (0.5f, 0.5f, w1, h1);
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.5f, bottom, 0.0f, h1 + 0.5f, false));
    g.fillRoundedRectangle (face, 3.5f);

    g.setColour (Palette::olive);
    g.drawRoundedRectangle (face, 3.5f, 1.3f);

    g.setColour (Palette::white.withAlpha ((juce::uint8) 0x40));
    // A light line just under the top edge, kept clear of the rounded corners: at width 80 it runs
    // from 4.5 to 75.5, the same gap on both sides.
    g.drawLine (4.5f, 2.0f, w1 - 3.5f, 2.0f, 1.0f);
}

juce::Font VintageLook::getTextButtonFont (juce::TextButton&, int)
{
    return vintageFont (12.0f, true, false);
}

void VintageLook::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                    bool shouldDrawButtonAsHighlighted, bool)
{
    const auto cy = (float) button.getHeight() * 0.5f;
    const bool on = button.getToggleState();

    g.setColour (Palette::olive);
    // The rim, the bevel and the lamp share the centre (11.5, cy): 2 + 9.5, 3 + 8.5 and 5.5 + 6.
    // Moving one of them means moving the others, and `lampCentre` too.
    g.fillEllipse (2.0f, cy - 9.5f, 19.0f, 19.0f);

    g.setGradientFill (juce::ColourGradient (Palette::tan.brighter (0.3f), 7.5f, cy - 4.0f,
                                             Palette::olive, 15.5f, cy + 4.0f, false));
    g.fillEllipse (3.0f, cy - 8.5f, 17.0f, 17.0f);

    if (on)
    {
        // The glow is round around the lamp's centre and stays inside the button, which
        // clips all painting to its bounds: at most 15 px, less half a pixel of edge.
        const auto lamp = button.findColour (juce::ToggleButton::tickColourId);
        const juce::Point<float> lampCentre (11.5f, cy);
        // With the centre at x 11.5 the left edge holds the radius to 11. Low buttons shrink it
        // further: at height 20, cy is 10 and the radius 9.5.
        const auto glowRadius = juce::jmin (15.0f, lampCentre.x - 0.5f, cy - 0.5f);
        g.setColour (lamp.withAlpha ((juce::uint8) 0x59));
        g.fillEllipse (juce::Rectangle<float> (2.0f * glowRadius, 2.0f * glowRadius).withCentre (lampCentre));
        // Radial, with its bright centre up and left of the lamp's. It only sets the fill here;
        // the lamp itself is painted after the branches.
        g.setGradientFill (juce::ColourGradient (lamp.brighter (0.6f), 9.5f, cy - 2.0f,
                                                 lamp, 15.5f, cy + 4.0f, true));
    }
    else
    {
        g.setColour (unlitLamp);
    }
    // Uses whichever fill the branch above left behind, the gradient when lit or the flat shade
    // when not, so no other colour may be set in between.
    g.fillEllipse (5.5f, cy - 6.0f, 12.0f, 12.0f);

    g.setColour (Palette::white.withAlpha (on ? 0.5f : 0.15f));
    g.fillEllipse (8.0f, cy - 5.0f, 4.0f, 3.0f);

    // A disabled toggle shows only in its text, at 0x66 of 0xff, which is 40 percent opacity.
    g.setColour (Palette::darkBrown.withAlpha ((juce::uint8) (button.isEnabled() ? 0xff : 0x66)));
    g.setFont (vintageFont (12.0f, true, false));
    // The text starts at 26, five pixels right of the rim's end at 21, and is cut with an ellipsis
    // when it does not fit.
    g.drawText (button.getButtonText(),
                juce::Rectangle<int> (26, 0, button.getWidth() - 26, button.getHeight()),
                juce::Justification::centredLeft, true);

    if (shouldDrawButtonAsHighlighted)
    {
        // Painted last, so the faint tint lies over the lamp and the text alike.
        g.setColour (Palette::tan.withAlpha ((juce::uint8) 0x33));
        g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 3.0f);
    }
}

//==============================================================================
juce::Font VintageLook::getPopupMenuFont()
{
    return vintageFont (14.0f, false, false);
}

void VintageLook::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                int, int, int, int, juce::ComboBox& box)
{
    const auto w1 = (float) juce::jmax (width - 1, 0);
    const auto h1 = (float) juce::jmax (height - 1, 0);
    const juce::Rectangle<float> face (0.5f, 0.5f, w1, h1);

    g.setGradientFill (juce::ColourGradient (Palette::cream, 0.0f, 0.0f,
                                             comboFaceBottom, 0.0f, (float) height, false));
    g.fillRoundedRectangle (face, 3.0f);

    g.setColour (Palette::olive);
    g.drawRoundedRectangle (face, 3.0f, 1.4f);

    g.setColour (Palette::tan.withAlpha ((juce::uint8) 0xb2));
    // Inset by 3 on each side: a box 100 wide has w1 = 99, so the line spans 3 to 97. The clamps
    // stop tiny boxes from getting a negative size.
    g.drawRoundedRectangle ({ 3.0f, 3.0f, juce::jmax (w1 - 5.0f, 0.0f), juce::jmax (h1 - 5.0f, 0.0f) }, 2.0f, 0.6f);

    // The arrow is placed from the box's right edge, not from the button area JUCE passes in. At
    // width 100 it spans x 85 to 93 and points down.
    const auto ax = (float) width - 11.0f;
    const auto ay = (float) height * 0.5f;
    juce::Path arrow;
    arrow.addTriangle (ax - 4.0f, ay - 2.5f, ax + 4.0f, ay - 2.5f, ax, ay + 3.0f);
    g.setColour (Palette::olive.withAlpha ((juce::uint8) (box.isEnabled() ? 0xff : 0x4c)));
    g.fillPath (arrow);
}

juce::Font VintageLook::getComboBoxFont (juce::ComboBox&)
{
    return vintageFont (13.5f, true, false);
}

void VintageLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label ends where the arrow begins: at width 100 it covers 5 to 85. A change to the
    // arrow's place or size needs the matching change here.
    label.setBounds (5, 1, juce::jmax (0, box.getWidth() - 20), juce::jmax (0, box.getHeight() - 2));
    label.setFont (getComboBoxFont (box));
}

juce::PopupMenu::Options VintageLook::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    const auto options = juce::LookAndFeel_V2::getOptionsForComboBoxPopupMenu (box, label);

    // Climbs from the box to the nearest plugin editor and makes it the menu's parent, so the menu
    // opens inside the editor instead of in a desktop window of its own. A box with no editor
    // above it keeps the base options.
    for (auto* ancestor = box.getParentComponent(); ancestor != nullptr; ancestor = ancestor->getParentComponent())
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (ancestor))
            return options.withParentComponent (editor);

    return options;
}

//==============================================================================
juce::Font VintageLook::getLabelFont (juce::Label&)
{
    return vintageFont (13.0f, false, false);
}

//==============================================================================
void VintageLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                    float sliderPos, float, float,
                                    juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Fades only the parts it is applied to; the thumb of a horizontal slider stays opaque when
    // the slider is disabled.
    const float enabledAlpha = slider.isEnabled() ? 1.0f : 0.45f;

    // Only the plain horizontal and vertical styles are painted; for other linear styles this
    // method draws nothing.
    if (style == juce::Slider::LinearHorizontal)
    {
        const auto cy = (float) y + (float) height * 0.5f;

        g.setColour (sliderTrack);
        g.fillRoundedRectangle ((float) x, cy - 2.0f, (float) width, 4.0f, 2.0f);

        g.setColour (Palette::tan.withAlpha (enabledAlpha));
        // `sliderPos` is a pixel coordinate, not a proportion: with x = 10 and the thumb at 60,
        // the filled part is 50 wide.
        g.fillRoundedRectangle ((float) x, cy - 2.0f, sliderPos - (float) x, 4.0f, 2.0f);

        const juce::Rectangle<float> thumb (sliderPos - 7.0f, cy - 7.0f, 14.0f, 14.0f);
        g.setColour (Palette::cream);
        g.fillEllipse (thumb);
        g.setColour (Palette::olive);
        g.drawEllipse (thumb, 1.2f);
    }
    else if (style == juce::Slider::LinearVertical)
    {
        // The component name picks the drawing, and the match is exact: a slider with another
        // name, even "Wheel", is drawn as a fader.
        if (slider.getName() == "wheel")
            drawWheel (g, x, y, width, height, sliderPos);
        else
            drawFader (g, x, y, width, height, sliderPos, slider, enabledAlpha);
    }
}

void VintageLook::drawWheel (juce::Graphics& g, int x, int y, int width, int height, float sliderPos)
{
    const auto wx = (float) x + 2.0f;
    const auto wy = (float) y + 2.0f;
    const auto ww = (float) width - 4.0f;
    const auto wh = (float) height - 4.0f;

    g.setGradientFill (juce::ColourGradient (wheelEdge, wx, 0.0f, wheelMiddle, wx + ww * 0.5f, 0.0f, false));
    g.fillRoundedRectangle (wx, wy, ww, wh, 5.0f);

    // The ridges move with the wheel.
    g.setColour (Palette::black.withAlpha ((juce::uint8) 0x8c));
    // The remainder keeps the first ridge within one 9-pixel spacing of the top, and the loop
    // fills the rest downwards. At position 50, 20000 leaves 2, so ridges start at wy + 2; at 51
    // they start at wy + 6.
    for (auto q = wy + std::fmod (sliderPos * 400.0f, 9.0f); q < wy + wh; q += 9.0f)
        g.drawLine (wx + 1.0f, q, wx + ww - 1.0f, q, 1.4f);

    g.setColour (Palette::olive);
    g.drawRoundedRectangle (wx, wy, ww, wh, 5.0f, 1.5f);
}

void VintageLook::drawFader (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                             juce::Slider& slider, float enabledAlpha)
{
    const auto cx = (float) x + (float) width * 0.5f;
    const auto top = (float) y + 9.0f;
    const auto bottom = (float) (y + height) - 9.0f;
    const auto length = bottom - top;

    g.setColour (sliderTrack.withAlpha (enabledAlpha));
    // The slot reaches 4 pixels past the first and last tick. With y = 0 and height 118, the ticks
    // run from 9 to 109, ten pixels apart, and the slot from 5 to 113.
    g.fillRoundedRectangle (cx - 2.5f, top - 4.0f, 5.0f, length + 8.0f, 2.5f);

    g.setColour (Palette::darkBrown.withAlpha (0.6f * enabledAlpha));
    for (int i = 0; i <= 10; ++i)
    {
        const auto yi = top + length * (float) i / 10.0f;
        // Ticks 0, 5 and 10 are thicker, marking both ends and the middle.
        g.drawLine (cx - 12.0f, yi, cx - 7.0f, yi, i % 5 == 0 ? 1.4f : 0.8f);
    }

    // Half of the 22 by 16 cap is taken off each way, which centres it on the track and on
    // `sliderPos`.
    const auto xc = cx - 11.0f;
    const auto yc = sliderPos - 8.0f;

    g.setColour (Palette::black.withAlpha ((juce::uint8) 0x4c));
    // The shadow goes down first, shifted right and down, so that the cap leaves only its edge
    // showing.
    g.fillRoundedRectangle (xc + 1.5f, yc + 2.0f, 22.0f, 16.0f, 3.0f);

    g.setGradientFill (juce::ColourGradient (Palette::cream, xc, yc, Palette::beige, xc, yc + 16.0f, false));
    g.fillRoundedRectangle (xc, yc, 22.0f, 16.0f, 3.0f);

    g.setColour (Palette::olive);
    g.drawRoundedRectangle (xc, yc, 22.0f, 16.0f, 3.0f, 1.0f);

    g.setColour (slider.findColour (juce::Slider::thumbColourId).withAlpha (enabledAlpha));
    // This line marks the exact position, since yc + 8 is `sliderPos` again. It fades when the
    // slider is disabled, while the cap stays opaque.
    g.fillRect (juce::Rectangle<float> (xc + 2.0f, yc + 8.0f - 1.2f, 18.0f, 2.4f));
}

void VintageLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                    float sliderPosProportional, float rotaryStartAngle,
                                    float rotaryEndAngle, juce::Slider& slider)
{
    // The shorter side sets the size, less one pixel of margin: a 60 by 80 area gives outer = 29
    // and r = 20.3, centred in the area.
    const auto outer = (float) juce::jmin (width, height) * 0.5f - 1.0f;
    const auto cx = (float) x + (float) width * 0.5f;
    const auto cy = (float) y + (float) height * 0.5f;
    const auto r = 0.7f * outer;
    // Linear between the two end angles, measured clockwise from straight up: from -2 to 2, a
    // position of 0.75 gives 1.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    const float enabledAlpha = slider.isEnabled() ? 1.0f : 0.45f;

    g.setColour (Palette::darkBrown.withAlpha (0.65f * enabledAlpha));
    for (int i = 0; i <= 10; ++i)
    {
        // The same interpolation as the pointer's angle, so the pointer meets tick i at position i
        // / 10. The two must change together.
        const auto theta = rotaryStartAngle + ((float) i / 10.0f) * (rotaryEndAngle - rotaryStartAngle);
        const bool major = i % 5 == 0;
        g.drawLine (juce::Line<float> (pointOnCircle (cx, cy, (major ? 0.8f : 0.88f) * outer, theta),
                                       pointOnCircle (cx, cy, 0.97f * outer, theta)),
                    major ? 1.5f : 1.0f);
    }

    g.setColour (Palette::black.withAlpha (0.28f));
    g.fillEllipse (cx - r + 1.5f, cy - r + 2.5f, 2.0f * r, 2.0f * r);

    g.setColour (fill.withAlpha (enabledAlpha));
    // A full disc, of which the body painted next leaves only a 3.5-pixel ring: from r - 2 out to
    // r + 1.5.
    g.fillEllipse (circle (cx, cy, r + 1.5f));

    g.setGradientFill (juce::ColourGradient (knobBodyLight, cx - 0.5f * r, cy - 0.6f * r,
                                             knobBodyDark, cx + 0.6f * r, cy + 0.8f * r, true));
    g.fillEllipse (circle (cx, cy, r - 2.0f));

    g.setColour (Palette::white.withAlpha (0.16f));
    g.fillEllipse (cx - 0.55f * r, cy - 0.78f * r, 0.8f * r, 0.36f * r);

    juce::Path pointer;
    // Built around the origin and pointing up, from 3.5 pixels inside the radius inwards: with r =
    // 20.3 it covers y from -16.8 to about -4.2.
    pointer.addRoundedRectangle (-1.6f, 3.5f - r, 3.2f, 0.62f * r, 1.4f);
    g.setColour (Palette::cream.withAlpha (enabledAlpha));
    // Rotation must come before the move to the centre; the other way round, the pointer would
    // swing about the component's top left corner.
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (cx, cy));
}
