#pragma once

#include "editor/QuenlorAudioProcessorEditor.h"

/** The editor's control for the parameter `id`, found by its component ID, or nullptr when
    there is none or it is not a `ControlType`. */
template <typename ControlType = juce::Component>
ControlType* findControl (juce::Component& editor, const juce::String& id)
{
    return dynamic_cast<ControlType*> (editor.findChildWithID (id));
}

/** Reaches the editor's records and the parts that no parameter names, for the tests (the
    editor names it a friend). */
class EditorProbe
{
public:
    explicit EditorProbe (QuenlorAudioProcessorEditor& e) : editor (e) {}

    const std::map<juce::String, juce::Component*>& controlsById() const { return editor.controlsById; }
    const std::vector<SliderControl>& sliders() const { return editor.sliders; }
    const std::vector<ToggleControl>& toggles() const { return editor.toggles; }
    const std::vector<ChoiceControl>& choiceBoxes() const { return editor.choiceBoxes; }
    const std::vector<Section>& sections() const { return editor.sections; }
    const std::vector<SubLabel>& subLabels() const { return editor.subLabels; }
    juce::Rectangle<int> voicesArea() const { return editor.voicesArea; }

    DeckStrip& deckStrip (int deck) { return editor.deckStrips[(size_t) deck]; }
    juce::TextButton& chorusButton (int i) { return editor.chorusButtons[(size_t) i]; }
    juce::MidiKeyboardComponent& keyboard() { return editor.keyboard; }
    juce::Slider& pitchWheel() { return editor.pitchWheel; }
    juce::Slider& modWheel() { return editor.modWheel; }
    ReelView& mainReel() { return editor.mainReel; }
    juce::ComboBox& presetBox() { return editor.presetBox; }
    juce::TextButton& prevPresetButton() { return editor.prevPresetButton; }
    juce::TextButton& nextPresetButton() { return editor.nextPresetButton; }
    juce::TextButton& saveButton() { return editor.saveButton; }
    juce::TextButton& menuButton() { return editor.menuButton; }

    /** The editor's own surface painted straight, without its panel image. */
    void paintWithoutPanelImage (juce::Graphics& g)
    {
        editor.paintPanel (g);
        editor.paintVoiceLamps (g);
    }

    // The timer and the preset bar.
    void tick() { editor.timerCallback(); }
    bool isTimerRunning() const { return editor.isTimerRunning(); }
    int shownUserPresetCount() const { return editor.shownUserPresetCount; }
    const juce::String& lastPack() const { return editor.lastPack; }
    void refreshPresetBox() { editor.refreshPresetBox(); }
    void chooseMenuItem (int result, const juce::StringArray& packNames) { editor.onPresetMenuResult (result, packNames); }
    juce::PopupMenu createPresetMenu (const juce::StringArray& packNames) { return editor.createPresetMenu (packNames); }

    /** What the import and export choosers hand on once the user has picked a file. */
    void importChosenFile (const juce::File& file) { editor.importPresetFile (file); }
    void exportChosenFile (const juce::String& pack, const juce::File& file) { editor.exportPackTo (pack, file); }
    const juce::FileChooser* fileChooser() const { return editor.fileChooser.get(); }

    juce::Slider* makeKnob (const juce::String& id) { return editor.makeKnob (id, "X", juce::Colours::red); }
    juce::Slider* makeFader (const juce::String& id) { return editor.makeFader (id, "X", juce::Colours::red); }
    juce::ToggleButton* makeToggle (const juce::String& id) { return editor.makeToggle (id, "X", juce::Colours::red); }
    juce::ComboBox* makeChoiceBox (const juce::String& id) { return editor.makeChoiceBox (id); }

private:
    QuenlorAudioProcessorEditor& editor;
};
