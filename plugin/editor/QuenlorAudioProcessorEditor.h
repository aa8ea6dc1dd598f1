#pragma once

#include <array>
#include <map>
#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "editor/DeckStrip.h"
#include "editor/EditorRecords.h"
#include "editor/ReelView.h"
#include "editor/VintageLook.h"

class QuenlorAudioProcessor;

/** The plug-in's fixed 1400 x 846 window: every parameter's control bound to it, the deck
    reels, the preset bar, the chorus mode buttons, the on-screen keyboard and the wheels,
    on a painted wood-and-cream panel. */
class QuenlorAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit QuenlorAudioProcessorEditor (QuenlorAudioProcessor&);
    ~QuenlorAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    //==============================================================================
    // Control factories: each makes a visible child bound to the parameter `id` and
    // registers it in controlsById.
    juce::Slider* makeKnob (const juce::String& id, const juce::String& label, juce::Colour colour);
    juce::Slider* makeFader (const juce::String& id, const juce::String& label, juce::Colour colour);
    juce::ToggleButton* makeToggle (const juce::String& id, const juce::String& label, juce::Colour colour);
    juce::ComboBox* makeChoiceBox (const juce::String& id);
    juce::Slider* makeSlider (const juce::String& id, const juce::String& label, juce::Colour colour, bool isFader);

    enum class ControlKind { knob, fader, toggle, choice };
    void makeControl (ControlKind, const juce::String& id, const juce::String& label, juce::Colour);

    void createDeckControls (int deckIndex);
    void createGlobalControls (int firstRow, int lastRow);
    void createChorusButtons();
    void createKeyboardAndWheels();

    void onDeckSourceStep (int deckIndex, int step);
    void onChorusButtonClick (int buttonIndex);
    void onChorusModeChanged (float value);
    void onPitchWheelChange();
    void onPitchWheelRelease();
    void onModWheelChange();

    //==============================================================================
    QuenlorAudioProcessor& audioProcessor;
    VintageLook vintageLook;
    juce::TooltipWindow tooltipWindow { this, 600 };
    ReelView mainReel;

    // The preset bar. Its behaviour (filling the box, stepping, saving, the menu) attaches
    // through the controls' callbacks.
    juce::ComboBox presetBox;
    juce::TextButton prevPresetButton { "<" };
    juce::TextButton nextPresetButton { ">" };
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton menuButton { "MENU" };

    std::vector<SliderControl> sliders;
    std::vector<ToggleControl> toggles;
    std::vector<ChoiceControl> choiceBoxes;
    std::map<juce::String, juce::Component*> controlsById;

    std::array<DeckStrip, 3> deckStrips;
    std::array<juce::TextButton, 3> chorusButtons { juce::TextButton { "I" },
                                                     juce::TextButton { "II" },
                                                     juce::TextButton { "I+II" } };
    std::unique_ptr<juce::ParameterAttachment> chorusAttachment;

    juce::MidiKeyboardComponent keyboard;
    juce::Slider pitchWheel { juce::Slider::LinearVertical, juce::Slider::NoTextBox };
    juce::Slider modWheel { juce::Slider::LinearVertical, juce::Slider::NoTextBox };

    // The panel's structure, rebuilt by every resized().
    std::vector<Section> sections;
    juce::Rectangle<int> voicesArea;
    std::vector<SubLabel> subLabels;

    friend class EditorProbe;  // lets the tests reach the controls and the layout records

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenlorAudioProcessorEditor)
};
