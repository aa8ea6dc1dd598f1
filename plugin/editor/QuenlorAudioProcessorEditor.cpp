/*
 * Builds the window's controls from two tables of parameter IDs, wires up the preset bar and the
 * source arrows, and takes it all down again when the window closes. A table row passes through
 * makeControl to a factory, which creates the component, attaches it to its parameter, stores it
 * in an owning vector and enters a raw pointer in controlsById. The layout looks the table-made
 * controls up in that map, so they have to exist before the constructor sets the window size. From
 * then on the attachments carry values both ways between control and parameter, on the message
 * thread.
 */
#include "editor/QuenlorAudioProcessorEditor.h"

#include "editor/Palette.h"
#include "editor/PanelDrawing.h"
#include "processor/ParameterLayout.h"
#include "processor/QuenlorAudioProcessor.h"

namespace
{
// Starts with a space because makeSlider appends it directly to the parameter's name.
constexpr const char* doubleClickHint = " (double-click: default)";
} // namespace

//==============================================================================
QuenlorAudioProcessorEditor::QuenlorAudioProcessorEditor (QuenlorAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      keyboard (p.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    // The look is a member of this editor, so the destructor has to detach it again before the
    // members go.
    setLookAndFeel (&vintageLook);

    // Each lambda copies `deck`, as the loop variable is gone by the time a button is clicked.
    // Deck indices run from 0 to 2 here, while the panel titles show 1 to 3.
    for (int deck = 0; deck < 3; ++deck)
    {
        createDeckControls (deck);

        auto& strip = deckStrips[(size_t) deck];
        addAndMakeVisible (strip.reel);

        addAndMakeVisible (strip.prevSourceButton);
        strip.prevSourceButton.setTooltip ("Previous source");
        strip.prevSourceButton.onClick = [this, deck] { onDeckSourceStep (deck, -1); };

        addAndMakeVisible (strip.nextSourceButton);
        strip.nextSourceButton.setTooltip ("Next source");
        strip.nextSourceButton.onClick = [this, deck] { onDeckSourceStep (deck, +1); };
    }

    // The two ranges meet at row 16: the first ends with the volume knob (row 15) and the second
    // starts with the echo's sync switch. Together they must cover the table's 30 rows, so adding
    // a row means changing these numbers too.
    createGlobalControls (0, 16);
    createChorusButtons();
    createGlobalControls (16, 30);

    addAndMakeVisible (mainReel);
    addAndMakeVisible (presetBox);
    presetBox.setTextWhenNothingSelected ("(your sound)");
    presetBox.onChange = [this] { onPresetBoxChange(); };
    prevPresetButton.onClick = [this] { stepPreset (-1); };
    nextPresetButton.onClick = [this] { stepPreset (+1); };
    saveButton.onClick = [this] { showSaveDialog(); };
    menuButton.onClick = [this] { showPresetMenu(); };

    saveButton.setTooltip ("Save your sound as a preset");
    menuButton.setTooltip ("Import, export and delete presets");
    addAndMakeVisible (prevPresetButton);
    addAndMakeVisible (nextPresetButton);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (menuButton);

    refreshPresetBox();

    createKeyboardAndWheels();

    // Setting the size calls resized() at once, which places only what already exists. A control
    // created after this line would keep empty bounds, since the window's size is fixed and no
    // later resize would place it.
    setSize (1400, 846);

    // One tick at once puts the enabled states and the preset selection right before the
    // window is first shown.
    timerCallback();
    // About 30 ticks a second.
    startTimer (33);
}

QuenlorAudioProcessorEditor::~QuenlorAudioProcessorEditor()
{
    // No tick may run once the parts it works on start to go.
    stopTimer();

    // A wheel left deflected stops acting when the window closes.
    audioProcessor.uiPitchBend.store (0.0f);
    audioProcessor.uiModWheel.store (0.0f);

    // The sliders are members and outlive this body, while the panel's section and caption
    // records, declared after them, are destroyed first. A slider still reporting to the editor at
    // that stage could lead it to records that no longer exist.
    for (auto& control : sliders)
        control.slider->removeComponentListener (this);

    // A LookAndFeel must not be destroyed while a component still uses it; JUCE asserts on that in
    // debug builds.
    setLookAndFeel (nullptr);
}

//==============================================================================
void QuenlorAudioProcessorEditor::createDeckControls (int deckIndex)
{
    // One control of a deck. The suffix becomes a full parameter ID only when combined with the
    // deck index, which lets the three decks share one table. Choice rows have an empty label
    // because makeControl drops it for them.
    struct Row
    {
        ControlKind kind;
        const char* suffix;
        const char* label;
    };

    // clang-format off
    static const Row rows[] = {
        { ControlKind::toggle, ParamId::Deck::on,    "ON" },
        { ControlKind::choice, ParamId::Deck::source,   "" },
        { ControlKind::knob,   ParamId::Deck::semitones,  "TUNE" },
        { ControlKind::knob,   ParamId::Deck::fine,  "FINE" },
        { ControlKind::knob,   ParamId::Deck::level, "LEVEL" },
        { ControlKind::knob,   ParamId::Deck::pan,   "PAN" },
        { ControlKind::knob,   ParamId::Deck::formant,  "FORMANT" },
        { ControlKind::knob,   ParamId::Deck::pulseWidth,    "PULSE W" },
        { ControlKind::choice, ParamId::Deck::filterType, "" },
        { ControlKind::knob,   ParamId::Deck::cutoff,   "CUTOFF" },
        { ControlKind::knob,   ParamId::Deck::resonance,   "RESO" },
        { ControlKind::knob,   ParamId::Deck::filterEnvAmount,  "ENV" },
        { ControlKind::knob,   ParamId::Deck::keyTracking,  "KEY" },
        { ControlKind::knob,   ParamId::Deck::velocity,   "VELOC" },
        { ControlKind::fader,  ParamId::Deck::filterAttack,    "A" },
        { ControlKind::fader,  ParamId::Deck::filterDecay,    "D" },
        { ControlKind::fader,  ParamId::Deck::filterSustain,    "S" },
        { ControlKind::fader,  ParamId::Deck::filterRelease,    "R" },
        { ControlKind::fader,  ParamId::Deck::ampAttack,    "A" },
        { ControlKind::fader,  ParamId::Deck::ampDecay,    "D" },
        { ControlKind::fader,  ParamId::Deck::ampSustain,    "S" },
        { ControlKind::fader,  ParamId::Deck::ampRelease,    "R" },
    };
    // clang-format on

    const auto colour = deckColour (deckIndex);

    for (const auto& row : rows)
    {
        // The ID must come from deckParamId, as the layout and onDeckSourceStep build theirs the
        // same way and would otherwise miss the control or its parameter.
        makeControl (row.kind, deckParamId (deckIndex, row.suffix), row.label, colour);
    }
}

// Makes the controls of rows firstRow up to but not including lastRow. The range is not checked
// against the table, so lastRow may be 30 at most.
void QuenlorAudioProcessorEditor::createGlobalControls (int firstRow, int lastRow)
{
    // The chorus mode buttons come between rows 16 and 17 (see createChorusButtons).
    struct Row
    {
        ControlKind kind;
        const char* id;
        const char* label;
        const juce::Colour* colour; // none for a choice box
    };

    // clang-format off
    static const Row rows[] = {
        { ControlKind::knob,   ParamId::tapeWow,     "WOW",       &Palette::tan },
        { ControlKind::knob,   ParamId::tapeFlutter,    "FLUTTER",   &Palette::tan },
        { ControlKind::knob,   ParamId::tapeHiss,    "HISS",      &Palette::tan },
        { ControlKind::knob,   ParamId::tapeAge,     "AGE",       &Palette::tan },
        { ControlKind::knob,   ParamId::tapeStartLag,   "START LAG", &Palette::tan },
        { ControlKind::knob,   ParamId::tapeLength,     "LENGTH",    &Palette::tan },
        { ControlKind::knob,   ParamId::tapeSpeed,   "SPEED",     &Palette::tan },
        { ControlKind::choice, ParamId::lfoShape, "",          nullptr },
        { ControlKind::knob,   ParamId::lfoRate,  "RATE",      &Palette::gold },
        { ControlKind::knob,   ParamId::lfoPitch, "VIBRATO",   &Palette::gold },
        { ControlKind::knob,   ParamId::lfoFilter,  "FILTER",    &Palette::gold },
        { ControlKind::knob,   ParamId::lfoAmp,   "TREMOLO",   &Palette::gold },
        { ControlKind::knob,   ParamId::lfoModWheel,    "WHEEL",     &Palette::gold },
        { ControlKind::knob,   ParamId::glide,     "GLIDE",     &Palette::gold },
        { ControlKind::knob,   ParamId::bend,      "BEND",      &Palette::gold },
        { ControlKind::knob,   ParamId::volume,    "VOLUME",    &Palette::red },
        { ControlKind::toggle, ParamId::delaySync,  "SYNC",      &Palette::red },
        { ControlKind::toggle, ParamId::delayPingPong,  "PING-PONG", &Palette::red },
        { ControlKind::choice, ParamId::delayDivision,   "",          nullptr },
        { ControlKind::knob,   ParamId::delayMs,    "TIME",      &Palette::teal },
        { ControlKind::knob,   ParamId::delayFeedback,    "FEEDBACK",  &Palette::teal },
        { ControlKind::knob,   ParamId::delayTone,  "TONE",      &Palette::teal },
        { ControlKind::knob,   ParamId::delayWobble,   "WOBBLE",    &Palette::teal },
        { ControlKind::knob,   ParamId::delayMix,   "MIX",       &Palette::red },
        { ControlKind::knob,   ParamId::reverbSize,  "SIZE",      &Palette::gold },
        { ControlKind::knob,   ParamId::reverbDamping,  "DAMPING",   &Palette::gold },
        { ControlKind::knob,   ParamId::reverbPreDelay,   "PRE-DELAY", &Palette::gold },
        { ControlKind::knob,   ParamId::reverbTone,  "TONE",      &Palette::gold },
        { ControlKind::knob,   ParamId::reverbWidth, "WIDTH",     &Palette::gold },
        { ControlKind::knob,   ParamId::reverbMix,   "MIX",       &Palette::red },
    };
    // clang-format on

    for (int i = firstRow; i < lastRow; ++i)
    {
        const auto& row = rows[i];
        // A choice row has no colour to dereference. The transparent default passed in its place
        // is never used, since makeChoiceBox takes no colour.
        makeControl (row.kind, row.id, row.label, row.colour != nullptr ? *row.colour : juce::Colour());
    }
}

void QuenlorAudioProcessorEditor::makeControl (ControlKind kind, const juce::String& id,
                                               const juce::String& label, juce::Colour colour)
{
    // There is no default case, so a new ControlKind needs its own line here or its rows produce
    // no control. The pointers the factories return are not needed: the controls are already owned
    // and registered by then.
    switch (kind)
    {
        // clang-format off
        case ControlKind::knob:   makeKnob (id, label, colour);   break;
        case ControlKind::fader:  makeFader (id, label, colour);  break;
        case ControlKind::toggle: makeToggle (id, label, colour); break;
        case ControlKind::choice: makeChoiceBox (id);             break;
    }
    // clang-format on
}

//==============================================================================
juce::Slider* QuenlorAudioProcessorEditor::makeKnob (const juce::String& id, const juce::String& label, juce::Colour colour)
{
    return makeSlider (id, label, colour, false);
}

juce::Slider* QuenlorAudioProcessorEditor::makeFader (const juce::String& id, const juce::String& label, juce::Colour colour)
{
    return makeSlider (id, label, colour, true);
}

// Shared by knobs and faders, which differ in slider style, in the colour slot they fill and in
// the isFader flag kept for the caption. The returned pointer is not owning; the slider lives in
// `sliders` until the editor is destroyed.
juce::Slider* QuenlorAudioProcessorEditor::makeSlider (const juce::String& id, const juce::String& label,
                                                       juce::Colour colour, bool isFader)
{
    SliderControl control;
    control.slider = std::make_unique<juce::Slider> (isFader ? juce::Slider::LinearVertical
                                                             : juce::Slider::RotaryHorizontalVerticalDrag,
                                                     juce::Slider::NoTextBox);
    // Taken before the record moves into the vector. The slider itself is on the heap, so this
    // pointer stays valid through the move and through later growth of the vector.
    auto* slider = control.slider.get();
    slider->setColour (isFader ? juce::Slider::thumbColourId : juce::Slider::rotarySliderFillColourId, colour);
    // With no text box, this popup is where the value can be read: during a drag, and for up to
    // 2000 ms on hover. Giving the editor as parent keeps it inside the plug-in window rather than
    // in a desktop window of its own.
    slider->setPopupDisplayEnabled (true, true, this, 2000);

    // An ID without a parameter leaves the control unbound (the framework's attachment
    // would only assert on it).
    if (auto* parameter = audioProcessor.apvts.getParameter (id))
    {
        control.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (audioProcessor.apvts, id, *slider);
        // The parameter reports its default on the 0 to 1 scale, but the attached slider works in
        // the parameter's own units. On a linear range of -12 to 12, for example, a default of 0.5
        // has to become 0.
        slider->setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));
        slider->setTooltip (parameter->getName (64) + doubleClickHint);
    }

    control.label = label;
    control.isFader = isFader;

    slider->setComponentID (id);
    // Made visible before the listener is added, so this first visibility change does not call
    // back into the editor while the slider is still missing from `sliders`.
    addAndMakeVisible (slider);
    slider->addComponentListener (this); // its caption, painted by the editor, follows it
    // IDs have to be unique. A second control with the same ID would take over this entry, and the
    // first would stay alive but never be placed again.
    controlsById[id] = slider;
    sliders.push_back (std::move (control));
    return slider;
}

// Unlike a slider, the button draws its label as its own text, so the editor neither records a
// caption for it nor listens to its moves.
juce::ToggleButton* QuenlorAudioProcessorEditor::makeToggle (const juce::String& id, const juce::String& label, juce::Colour colour)
{
    ToggleControl control;
    control.button = std::make_unique<juce::ToggleButton> (label);
    auto* button = control.button.get();
    // The attachment passes the button's toggle state on to the parameter, so a click has to flip
    // that state.
    button->setClickingTogglesState (true);
    button->setColour (juce::ToggleButton::tickColourId, colour);

    if (auto* parameter = audioProcessor.apvts.getParameter (id))
    {
        control.attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (audioProcessor.apvts, id, *button);
        button->setTooltip (parameter->getName (64));
    }

    button->setComponentID (id);
    addAndMakeVisible (button);
    controlsById[id] = button;
    toggles.push_back (std::move (control));
    return button;
}

// Accepts any parameter, but only an AudioParameterChoice supplies items and a tooltip. Another
// type is attached to an empty list, and an unknown ID leaves an empty, unbound box that is still
// registered and placed.
juce::ComboBox* QuenlorAudioProcessorEditor::makeChoiceBox (const juce::String& id)
{
    ChoiceControl control;
    control.comboBox = std::make_unique<juce::ComboBox>();
    auto* box = control.comboBox.get();

    auto* parameter = audioProcessor.apvts.getParameter (id);

    // The items go in before the attachment, which selects the current choice among them.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        // Item IDs start at 1 because a ComboBox uses 0 for "nothing selected"; choice 0 is
        // therefore item 1.
        box->addItemList (choice->choices, 1);
        box->setTooltip (choice->getName (64));
    }

    if (parameter != nullptr)
        control.attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (audioProcessor.apvts, id, *box);

    box->setComponentID (id);
    addAndMakeVisible (box);
    controlsById[id] = box;
    choiceBoxes.push_back (std::move (control));
    return box;
}

//==============================================================================
void QuenlorAudioProcessorEditor::onDeckSourceStep (int deckIndex, int step)
{
    // Changes the parameter and not the combo box. The box follows through its attachment, as it
    // does when the host changes the source.
    auto* parameter = audioProcessor.apvts.getParameter (deckParamId (deckIndex, ParamId::Deck::source));
    if (parameter == nullptr)
        return;

    const int count = getSourceNames().size();
    // Rounded because the trip through the 0 to 1 scale can land just beside a whole number:
    // 2.9999 would be cut to 2 instead of giving 3.
    const int current = juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue()));
    // Wraps at both ends. Adding `count` keeps the left side of % from going negative, as -1 % 5
    // is -1 in C++. With 5 sources, stepping back from 0 gives (0 - 1 + 5) % 5 = 4, and stepping
    // on from 4 gives 10 % 5 = 0.
    const int next = (current + step + count) % count;

    // The begin and end calls mark the step as one complete user gesture, which hosts rely on when
    // they record automation.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) next));
    parameter->endChangeGesture();
}
