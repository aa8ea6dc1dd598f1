#pragma once

#include <array>
#include <map>
#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "editor/DeckStrip.h"
#include "editor/EditorRecords.h"
#include "editor/OnScreenKeyboard.h"
#include "editor/ReelView.h"
#include "editor/VintageLook.h"

class QuenlorAudioProcessor;

/** The plug-in's fixed 1400 x 846 window: every parameter's control bound to it, the deck
    reels, the preset bar, the chorus mode buttons, the on-screen keyboard and the wheels,
    on a painted wood-and-cream panel. */
class QuenlorAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    private juce::Timer,
                                    private juce::ComponentListener
{
public:
    explicit QuenlorAudioProcessorEditor (QuenlorAudioProcessor&);
    ~QuenlorAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    /** Every 33 ms: turns the reels, lights the voice lamps, enables the controls that matter
        for the current settings and keeps the preset box in step with the processor. */
    void timerCallback() override;

    //==============================================================================
    // The layout (in QuenlorAudioProcessorEditorLayout.cpp): resized() records the panel's
    // sections and captions afresh and places each band of the window in turn.
    void layoutPresetBar (juce::Rectangle<int> bar);
    void layoutDeck (int deck, juce::Rectangle<int> area);
    void layoutDeckStrip (int deck, juce::Rectangle<int> row);         // switch, source, reel
    void layoutDeckTone (int deck, juce::Rectangle<int>& content);     // tuning and filter rows
    void layoutDeckEnvelopes (int deck, juce::Rectangle<int> content); // the two sets of faders
    void layoutVoiceSections (juce::Rectangle<int> row);               // tape, modulation, master
    void layoutEffectSections (juce::Rectangle<int> row);              // chorus, echo, reverb
    void layoutEchoSwitches (juce::Rectangle<int>& content);
    void layoutWheelsAndKeyboard (juce::Rectangle<int> row);

    /** Sets the bounds of the control bound to `id`, if there is one. */
    void placeControl (const juce::String& id, juce::Rectangle<int> bounds);
    /** Records a section of the panel and returns its content area. */
    juce::Rectangle<int> addSection (const juce::String& title, juce::Colour, juce::Rectangle<int> area);
    /** One 50 x 50 knob per ID, centred in cells of `cellWidth` from the row's left. */
    void layoutKnobRow (juce::Rectangle<int> row, const juce::StringArray& ids, int cellWidth);

    //==============================================================================
    // The painting (in QuenlorAudioProcessorEditorPaint.cpp). Everything but the voice lamps
    // is painted once into panelImage, and again only when it changes: after a resize, or
    // when a control whose caption the panel shows is enabled, disabled, shown, hidden or
    // moved. Then the window repaints only the area that changed.
    void paintPanel (juce::Graphics&);
    void paintVoiceLamps (juce::Graphics&);
    void updatePanelImage (float scale);
    void refreshPanelArea (juce::Rectangle<int> area);

    /** Where a knob's or fader's caption goes, under the control. */
    static juce::Rectangle<int> captionArea (const juce::Slider&, bool isFader);

    /** All that the voice lamps cover, their glows included. */
    juce::Rectangle<int> voiceLampArea() const;

    void componentEnablementChanged (juce::Component&) override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void refreshCaptionOf (juce::Component&);

    //==============================================================================
    // Control factories: each makes a visible child bound to the parameter `id` and
    // registers it in controlsById.
    juce::Slider* makeKnob (const juce::String& id, const juce::String& label, juce::Colour colour);
    juce::Slider* makeFader (const juce::String& id, const juce::String& label, juce::Colour colour);
    juce::ToggleButton* makeToggle (const juce::String& id, const juce::String& label, juce::Colour colour);
    juce::ComboBox* makeChoiceBox (const juce::String& id);
    juce::Slider* makeSlider (const juce::String& id, const juce::String& label, juce::Colour colour, bool isFader);

    enum class ControlKind
    {
        knob,
        fader,
        toggle,
        choice
    };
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
    // The preset bar (in QuenlorAudioProcessorEditorPresets.cpp).
    void refreshPresetBox();
    void syncPresetBox();
    void stepPreset (int delta);
    void onPresetBoxChange();

    void showSaveDialog();
    void saveOrAskToReplace (const juce::String& name, const juce::String& pack);
    void savePresetAs (const juce::String& name, const juce::String& pack);

    juce::PopupMenu createPresetMenu (const juce::StringArray& packNames) const;
    void showPresetMenu();
    void onPresetMenuResult (int result, const juce::StringArray& packNames);
    void showImportChooser();
    static std::unique_ptr<juce::FileChooser> makeImportChooser (const juce::File& startFolder);
    void importPresetFile (const juce::File& file);
    void showExportChooser (const juce::String& packName);
    void exportPackTo (const juce::String& packName, const juce::File& target);
    void confirmDeleteCurrentPreset();
    void openPresetFolder();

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

    std::unique_ptr<juce::FileChooser> fileChooser; // the import or export chooser launched last
    juce::String lastPack { "My Presets" };         // the pack the save dialog offers
    int shownUserPresetCount = 0;                   // user presets listed at the box's last fill

    std::vector<SliderControl> sliders;
    std::vector<ToggleControl> toggles;
    std::vector<ChoiceControl> choiceBoxes;
    std::map<juce::String, juce::Component*> controlsById;

    std::array<DeckStrip, 3> deckStrips;
    std::array<juce::TextButton, 3> chorusButtons { juce::TextButton { "I" },
                                                    juce::TextButton { "II" },
                                                    juce::TextButton { "I+II" } };
    std::unique_ptr<juce::ParameterAttachment> chorusAttachment;

    OnScreenKeyboard keyboard;
    juce::Slider pitchWheel { juce::Slider::LinearVertical, juce::Slider::NoTextBox };
    juce::Slider modWheel { juce::Slider::LinearVertical, juce::Slider::NoTextBox };

    // The panel's structure, rebuilt by every resized().
    std::vector<Section> sections;
    juce::Rectangle<int> voicesArea;
    std::vector<SubLabel> subLabels;

    int lastVoiceCount = -1; // the voice count the lamps last showed

    juce::Image panelImage;       // the panel without the lamps, in physical pixels
    float panelImageScale = 0.0f; // physical pixels per editor pixel of panelImage

    friend class EditorProbe; // lets the tests reach the controls and the layout records

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenlorAudioProcessorEditor)
};
