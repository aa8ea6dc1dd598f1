// The editor's layout: a preset bar, three deck panels, a row of tape, modulation and master
// sections, a row of chorus, echo and reverb sections, then the wheels and the keyboard.
// The rules hold for any size; the window itself is fixed at 1400 x 846.

#include "editor/QuenlorAudioProcessorEditor.h"

#include "editor/Palette.h"
#include "editor/PanelDrawing.h"
#include "processor/ParameterLayout.h"

namespace
{
/** A row of knobs in a section: its content area, raised 2 pixels. */
juce::Rectangle<int> sectionKnobRow (juce::Rectangle<int> content)
{
    // The height grows by the same 2 pixels, so the bottom edge stays where it was. A 104-pixel
    // section has 68 pixels of content, which gives a row of 70, as in the decks: 50 for the knob
    // and 20 below it for the caption.
    return { content.getX(), content.getY() - 2, content.getWidth(), juce::jmax (0, content.getHeight() + 2) };
}
} // namespace

void QuenlorAudioProcessorEditor::resized()
{
    // addSection and the layout functions only append, so without clearing, each resize would
    // leave the old titles and captions on the panel beside the new ones.
    sections.clear();
    subLabels.clear();

    // Leaves 48 pixels on either side: 1304 of the 1400.
    const int inner = juce::jmax (0, getWidth() - 96);

    layoutPresetBar ({ 48, 38, inner, 30 });
    // Fixed in place while the preset bar is filled from the right. At full width the bar's
    // leftmost button starts at x = 810, 12 pixels past the reel's right edge at 798.
    mainReel.setBounds (568, 28, 230, 62);

    // Two gaps of 10 pixels come off first: (1304 - 20) / 3 = 428, so the decks start at x = 48,
    // 486 and 924 and the last ends at 1352. At other widths the division can leave a pixel or two
    // free on the right.
    const int deckWidth = juce::jmax (0, (inner - 20) / 3);

    for (int deck = 0; deck < 3; ++deck)
        layoutDeck (deck, { 48 + (deckWidth + 10) * deck, 100, deckWidth, 372 });

    layoutVoiceSections ({ 48, 480, inner, 104 });
    layoutEffectSections ({ 48, 592, inner, 104 });
    // The 738 is the row's top, 708, plus a 30-pixel margin below, so the row is 108 pixels high
    // in an 846-pixel window.
    layoutWheelsAndKeyboard ({ 48, 708, inner, juce::jmax (0, getHeight() - 738) });
}

//==============================================================================
void QuenlorAudioProcessorEditor::placeControl (const juce::String& id, juce::Rectangle<int> bounds)
{
    // Uses find because operator[] would insert a null entry for an unknown ID, which the next
    // lookup would then dereference.
    const auto found = controlsById.find (id);
    if (found != controlsById.end())
        found->second->setBounds (bounds);
}

juce::Rectangle<int> QuenlorAudioProcessorEditor::addSection (const juce::String& title, juce::Colour colour,
                                                              juce::Rectangle<int> area)
{
    sections.push_back ({ title, colour, area });
    // Keeps 12 pixels free at each side, 30 at the top for the title and 6 at the bottom. A deck
    // of 428 x 372 is left with 404 x 336. The section itself is recorded with its full area.
    return { area.getX() + 12, area.getY() + 30, juce::jmax (0, area.getWidth() - 24), juce::jmax (0, area.getHeight() - 36) };
}

// The row is a copy, so the caller's rectangle is not used up. Only its left edge, width and top
// matter; the knobs are 50 high whatever the row's height.
void QuenlorAudioProcessorEditor::layoutKnobRow (juce::Rectangle<int> row, const juce::StringArray& ids, int cellWidth)
{
    for (const auto& id : ids)
    {
        // Once the row is used up, the cells come back with no width at its right edge and the
        // remaining knobs pile up there. Callers therefore choose a cell width that fits: 7 cells
        // of 64 take 448 of the tape section's 452 pixels.
        const auto cell = row.removeFromLeft (cellWidth);
        placeControl (id, { cell.getX() + (cellWidth - 50) / 2, row.getY(), 50, 50 });
    }
}

//==============================================================================
void QuenlorAudioProcessorEditor::layoutPresetBar (juce::Rectangle<int> bar)
{
    // Placed from the right: MENU, SAVE, ">", the preset box, "<".
    menuButton.setBounds (bar.removeFromRight (62));
    bar.removeFromRight (6);
    saveButton.setBounds (bar.removeFromRight (62));
    bar.removeFromRight (14);
    nextPresetButton.setBounds (bar.removeFromRight (30));
    bar.removeFromRight (4);
    presetBox.setBounds (bar.removeFromRight (330));
    bar.removeFromRight (4);
    prevPresetButton.setBounds (bar.removeFromRight (30));
}

//==============================================================================
void QuenlorAudioProcessorEditor::layoutDeck (int deck, juce::Rectangle<int> area)
{
    // The parts below cut their rows off the top of `content` in order, so moving one moves those
    // after it. Of 336 pixels, the strip takes 30, the tone rows 172 and the gaps 12, which leaves
    // 122 for the envelopes.
    auto content = addSection ("DECK " + juce::String (deck + 1), deckColour (deck), area);

    layoutDeckStrip (deck, content.removeFromTop (30));
    content.removeFromTop (4);
    layoutDeckTone (deck, content);
    content.removeFromTop (8);
    layoutDeckEnvelopes (deck, content);
}

void QuenlorAudioProcessorEditor::layoutDeckStrip (int deck, juce::Rectangle<int> row)
{
    auto& strip = deckStrips[(size_t) deck];

    placeControl (deckParamId (deck, ParamId::Deck::on), row.removeFromLeft (58).withHeight (24));
    row.removeFromLeft (4);
    strip.prevSourceButton.setBounds (row.removeFromLeft (26).withHeight (24));
    row.removeFromLeft (3);
    placeControl (deckParamId (deck, ParamId::Deck::source), row.removeFromLeft (132).withHeight (24));
    row.removeFromLeft (3);
    strip.nextSourceButton.setBounds (row.removeFromLeft (26).withHeight (24));
    row.removeFromLeft (10);
    // The reel gets whatever width is left: 404 - 262 = 142 pixels in a full-size deck. It is 4
    // pixels taller than the buttons and starts 2 higher, so it stays centred on them.
    strip.reel.setBounds (row.getX(), row.getY() - 2, row.getWidth(), 28);
}

// Takes `content` by reference and removes its rows from it, so that layoutDeck can go on below
// them.
void QuenlorAudioProcessorEditor::layoutDeckTone (int deck, juce::Rectangle<int>& content)
{
    const auto id = [deck] (const char* suffix) { return deckParamId (deck, suffix); };

    const auto knobRow1 = content.removeFromTop (70);
    // Six cells of 404 / 6 = 67 pixels; the 2 left over stay free at the right.
    layoutKnobRow (knobRow1, { id (ParamId::Deck::semitones), id (ParamId::Deck::fine), id (ParamId::Deck::level), id (ParamId::Deck::pan), id (ParamId::Deck::formant), id (ParamId::Deck::pulseWidth) },
                   content.getWidth() / 6);

    content.removeFromTop (4);
    const auto filterRow = content.removeFromTop (24);
    // In a very narrow deck the caption takes what there is and the filter box gets the rest, down
    // to nothing, never a negative width.
    const int labelWidth = juce::jmin (52, content.getWidth());
    subLabels.push_back ({ "FILTER", { content.getX(), filterRow.getY(), labelWidth, filterRow.getHeight() } });
    placeControl (id (ParamId::Deck::filterType), { content.getX() + labelWidth, filterRow.getY(),
                                                    juce::jmin (156, content.getWidth() - labelWidth), filterRow.getHeight() });

    content.removeFromTop (4);
    const auto knobRow2 = content.removeFromTop (70);
    layoutKnobRow (knobRow2, { id (ParamId::Deck::cutoff), id (ParamId::Deck::resonance), id (ParamId::Deck::filterEnvAmount), id (ParamId::Deck::keyTracking), id (ParamId::Deck::velocity) },
                   content.getWidth() / 5);
}

void QuenlorAudioProcessorEditor::layoutDeckEnvelopes (int deck, juce::Rectangle<int> content)
{
    const int half = content.getWidth() / 2;
    const int labelHeight = juce::jmin (14, juce::jmax (0, content.getHeight()));
    subLabels.push_back ({ "FILTER ENVELOPE",
                           { content.getX() + 6, content.getY(), juce::jmax (0, half - 12), labelHeight } });
    subLabels.push_back ({ "AMP ENVELOPE",
                           { content.getX() + half + 6, content.getY(),
                             juce::jmax (0, content.getWidth() - half - 12), labelHeight } });

    // Both groups step by the cell width of the left half.
    const int cell = juce::jmax (0, half - 12) / 4;
    // Centres a 34-pixel fader in its cell. In a 404-pixel deck, half is 202, a cell is 190 / 4 =
    // 47 and the offset is 6, so the first fader starts 12 pixels into its half.
    const int offset = (cell - 34) / 2;
    // Caption, gap and fader take 14 + 2 + 92 = 108 of the 122 pixels, leaving 14 under the faders
    // for their letters.
    const int faderY = content.getY() + labelHeight + 2;
    const char* const filterFaders[] = { ParamId::Deck::filterAttack, ParamId::Deck::filterDecay, ParamId::Deck::filterSustain, ParamId::Deck::filterRelease };
    const char* const ampFaders[] = { ParamId::Deck::ampAttack, ParamId::Deck::ampDecay, ParamId::Deck::ampSustain, ParamId::Deck::ampRelease };

    for (int i = 0; i < 4; ++i)
    {
        placeControl (deckParamId (deck, filterFaders[i]), { content.getX() + 6 + offset + i * cell, faderY, 34, 92 });
        placeControl (deckParamId (deck, ampFaders[i]), { content.getX() + half + 6 + offset + i * cell, faderY, 34, 92 });
    }
}

//==============================================================================
void QuenlorAudioProcessorEditor::layoutVoiceSections (juce::Rectangle<int> row)
{
    auto content = addSection ("TAPE", Palette::tan, row.removeFromLeft (476));
    layoutKnobRow (sectionKnobRow (content), { ParamId::tapeWow, ParamId::tapeFlutter, ParamId::tapeHiss, ParamId::tapeAge, ParamId::tapeStartLag, ParamId::tapeLength, ParamId::tapeSpeed }, 64);

    row.removeFromLeft (10);
    content = addSection ("MODULATION AND GLIDE", Palette::gold, row.removeFromLeft (594));
    // Cut off before the knobs are laid out, so that their row starts to the right of the shape
    // box.
    const auto shapePiece = content.removeFromLeft (104);
    placeControl (ParamId::lfoShape, { shapePiece.getX(), content.getY() + 6, shapePiece.getWidth(), 24 });
    content.removeFromLeft (8);
    layoutKnobRow (sectionKnobRow (content), { ParamId::lfoRate, ParamId::lfoPitch, ParamId::lfoFilter, ParamId::lfoAmp, ParamId::lfoModWheel, ParamId::glide, ParamId::bend }, 64);

    row.removeFromLeft (10);
    content = addSection ("MASTER", Palette::red, row);
    layoutKnobRow (sectionKnobRow (content), { ParamId::volume }, 80);
    // Starts 4 pixels past the volume knob's 80-pixel cell and ends 6 short of the content's right
    // edge, so changing the cell width means changing these offsets as well.
    voicesArea = { content.getX() + 84, content.getY() + 26, content.getWidth() - 90, 34 };
}

void QuenlorAudioProcessorEditor::layoutEffectSections (juce::Rectangle<int> row)
{
    auto content = addSection ("CHORUS", Palette::teal, row.removeFromLeft (172));
    for (int i = 0; i < 3; ++i)
        chorusButtons[(size_t) i].setBounds (content.getX() + 50 * i, content.getY() + 14, 46, 28);

    row.removeFromLeft (10);
    content = addSection ("TAPE ECHO", Palette::teal, row.removeFromLeft (650));
    // Shortens `content` by its two columns, 222 pixels in all, so it has to come before the knob
    // row, which takes what remains.
    layoutEchoSwitches (content);
    layoutKnobRow (sectionKnobRow (content), { ParamId::delayMs, ParamId::delayFeedback, ParamId::delayTone, ParamId::delayWobble, ParamId::delayMix }, 68);

    row.removeFromLeft (10);
    content = addSection ("REVERB", Palette::gold, row);
    layoutKnobRow (sectionKnobRow (content), { ParamId::reverbSize, ParamId::reverbDamping, ParamId::reverbPreDelay, ParamId::reverbTone, ParamId::reverbWidth, ParamId::reverbMix }, 68);
}

void QuenlorAudioProcessorEditor::layoutEchoSwitches (juce::Rectangle<int>& content)
{
    // The sync and ping-pong switches in one column, the sync time under its caption in the next.
    auto column1 = content.removeFromLeft (112);
    const auto syncPiece = column1.removeFromTop (26);
    placeControl (ParamId::delaySync, syncPiece.withWidth (juce::jmax (0, syncPiece.getWidth() - 4)));
    placeControl (ParamId::delayPingPong, column1.removeFromTop (26));

    auto column2 = content.removeFromLeft (110);
    column2.removeFromTop (22);
    const auto divPiece = column2.removeFromTop (24);
    placeControl (ParamId::delayDivision, divPiece.withWidth (juce::jmax (0, divPiece.getWidth() - 8)));
    // The box's bottom is 22 + 24 = 46 pixels below the column's top, so this puts the caption
    // level with that top, 8 pixels clear of the box.
    subLabels.push_back ({ "SYNC TIME", { divPiece.getX() - 4, divPiece.getBottom() - 46, 100, 14 } });
}

//==============================================================================
void QuenlorAudioProcessorEditor::layoutWheelsAndKeyboard (juce::Rectangle<int> row)
{
    const auto pitchPiece = row.removeFromLeft (34);
    pitchWheel.setBounds (pitchPiece.getX() + 2, row.getY(), juce::jmax (0, pitchPiece.getWidth() - 4), row.getHeight());
    row.removeFromLeft (6);
    const auto modPiece = row.removeFromLeft (34);
    modWheel.setBounds (modPiece.getX() + 2, row.getY(), juce::jmax (0, modPiece.getWidth() - 4), row.getHeight());
    row.removeFromLeft (14);

    // The 36 white keys fill the keyboard's width less 4 pixels. A keyboard too narrow
    // for any key keeps its last key width.
    const float keyWidth = (float) (row.getWidth() - 4) / 36.0f;
    // In the full window this is 1212 / 36, about 33.7 pixels a key. A row of 4 pixels or less
    // gives zero or a negative width, which the keyboard must not be given.
    if (keyWidth > 0.0f && ! juce::approximatelyEqual (keyWidth, keyboard.getKeyWidth()))
        keyboard.setKeyWidth (keyWidth);

    keyboard.setBounds (row);
}
