#pragma once

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

/** One knob or fader and the attachment that binds it to its parameter. The attachment is
    declared after the control, so it goes first. */
struct SliderControl
{
    std::unique_ptr<juce::Slider> slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    juce::String label; // caption painted under the control
    bool isFader = false;
};

/** One parameter toggle and its attachment. */
struct ToggleControl
{
    std::unique_ptr<juce::ToggleButton> button;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
};

/** One parameter combo box and its attachment. */
struct ChoiceControl
{
    std::unique_ptr<juce::ComboBox> comboBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;
};

/** A titled, colour-tabbed box of the panel, as the layout records it for the painting. */
struct Section
{
    juce::String title;
    juce::Colour colour;
    juce::Rectangle<int> bounds;
};

/** A small caption inside a section. */
struct SubLabel
{
    juce::String text;
    juce::Rectangle<int> bounds;
};
