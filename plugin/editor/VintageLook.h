#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's one way of making a font: the platform's default serif face. */
juce::Font vintageFont (float height, bool bold, bool italic);

/** The wood-and-cream look of every control inside the editor. It holds no state: the
    constructor sets the colour ids, and the overrides draw buttons, toggles, combo boxes,
    knobs, faders and the two performance wheels. */
class VintageLook : public juce::LookAndFeel_V4
{
public:
    VintageLook();

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

private:
    static void drawWheel (juce::Graphics&, int x, int y, int width, int height, float sliderPos);
    static void drawFader (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           juce::Slider&, float enabledAlpha);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VintageLook)
};
