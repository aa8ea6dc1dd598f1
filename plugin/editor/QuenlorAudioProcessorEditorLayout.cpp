// The editor's layout: a preset bar, three deck panels, a row of tape, modulation and master
// sections, a row of chorus, echo and reverb sections, then the wheels and the keyboard.
// The rules hold for any size; the window itself is fixed at 1400 x 846.

#include "editor/QuenlorAudioProcessorEditor.h"

#include "editor/Palette.h"
#include "editor/PanelDrawing.h"
#include "processor/ParameterLayout.h"

void QuenlorAudioProcessorEditor::resized()
{
    sections.clear();
    subLabels.clear();

    const int width = getWidth();
    const int height = getHeight();
    const int inner = juce::jmax (0, width - 96);

    const auto place = [this] (const juce::String& id, juce::Rectangle<int> bounds) {
        const auto found = controlsById.find (id);
        if (found != controlsById.end())
            found->second->setBounds (bounds);
    };

    // Records a section and returns its content area.
    const auto addSection = [this] (const juce::String& title, juce::Colour colour, juce::Rectangle<int> area) {
        sections.push_back ({ title, colour, area });
        return juce::Rectangle<int> (area.getX() + 12, area.getY() + 30,
                                     juce::jmax (0, area.getWidth() - 24), juce::jmax (0, area.getHeight() - 36));
    };

    // One 50 x 50 knob per ID, centred on cells of the requested width.
    const auto layoutKnobRow = [&place] (juce::Rectangle<int>& row, const juce::StringArray& ids, int cellWidth) {
        for (const auto& id : ids)
        {
            const auto cell = row.removeFromLeft (cellWidth);
            place (id, { cell.getX() + (cellWidth - 50) / 2, row.getY(), 50, 50 });
        }
    };

    const auto sectionKnobRow = [] (juce::Rectangle<int> content) {
        return juce::Rectangle<int> (content.getX(), content.getY() - 2,
                                     content.getWidth(), juce::jmax (0, content.getHeight() + 2));
    };

    //==============================================================================
    {
        juce::Rectangle<int> bar (48, 38, inner, 30);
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

    mainReel.setBounds (568, 28, 230, 62);

    //==============================================================================
    const int deckWidth = juce::jmax (0, (inner - 20) / 3);

    for (int deck = 0; deck < 3; ++deck)
    {
        const auto id = [deck] (const char* suffix) { return deckParamId (deck, suffix); };
        auto& strip = deckStrips[(size_t) deck];

        auto content = addSection ("DECK " + juce::String (deck + 1), deckColour (deck),
                                   { 48 + (deckWidth + 10) * deck, 100, deckWidth, 372 });

        auto stripRow = content.removeFromTop (30);
        place (id (ParamId::Deck::on), stripRow.removeFromLeft (58).withHeight (24));
        stripRow.removeFromLeft (4);
        strip.prevSourceButton.setBounds (stripRow.removeFromLeft (26).withHeight (24));
        stripRow.removeFromLeft (3);
        place (id (ParamId::Deck::source), stripRow.removeFromLeft (132).withHeight (24));
        stripRow.removeFromLeft (3);
        strip.nextSourceButton.setBounds (stripRow.removeFromLeft (26).withHeight (24));
        stripRow.removeFromLeft (10);
        strip.reel.setBounds (stripRow.getX(), stripRow.getY() - 2, stripRow.getWidth(), 28);

        content.removeFromTop (4);
        auto knobRow1 = content.removeFromTop (70);
        layoutKnobRow (knobRow1, { id (ParamId::Deck::semitones), id (ParamId::Deck::fine), id (ParamId::Deck::level), id (ParamId::Deck::pan), id (ParamId::Deck::formant), id (ParamId::Deck::pulseWidth) },
                       content.getWidth() / 6);

        content.removeFromTop (4);
        const auto filterRow = content.removeFromTop (24);
        const int labelWidth = juce::jmin (52, content.getWidth());
        subLabels.push_back ({ "FILTER", { content.getX(), filterRow.getY(), labelWidth, filterRow.getHeight() } });
        place (id (ParamId::Deck::filterType), { content.getX() + labelWidth, filterRow.getY(),
                                                 juce::jmin (156, content.getWidth() - labelWidth), filterRow.getHeight() });

        content.removeFromTop (4);
        auto knobRow2 = content.removeFromTop (70);
        layoutKnobRow (knobRow2, { id (ParamId::Deck::cutoff), id (ParamId::Deck::resonance), id (ParamId::Deck::filterEnvAmount), id (ParamId::Deck::keyTracking), id (ParamId::Deck::velocity) },
                       content.getWidth() / 5);

        content.removeFromTop (8);
        const int half = content.getWidth() / 2;
        const int labelHeight = juce::jmin (14, juce::jmax (0, content.getHeight()));
        subLabels.push_back ({ "FILTER ENVELOPE",
                               { content.getX() + 6, content.getY(), juce::jmax (0, half - 12), labelHeight } });
        subLabels.push_back ({ "AMP ENVELOPE",
                               { content.getX() + half + 6, content.getY(),
                                 juce::jmax (0, content.getWidth() - half - 12), labelHeight } });

        // Both groups step by the cell width of the left half.
        const int cell = juce::jmax (0, half - 12) / 4;
        const int offset = (cell - 34) / 2;
        const int faderY = content.getY() + labelHeight + 2;
        const char* const filterFaders[] = { ParamId::Deck::filterAttack, ParamId::Deck::filterDecay, ParamId::Deck::filterSustain, ParamId::Deck::filterRelease };
        const char* const ampFaders[] = { ParamId::Deck::ampAttack, ParamId::Deck::ampDecay, ParamId::Deck::ampSustain, ParamId::Deck::ampRelease };

        for (int i = 0; i < 4; ++i)
        {
            place (id (filterFaders[i]), { content.getX() + 6 + offset + i * cell, faderY, 34, 92 });
            place (id (ampFaders[i]), { content.getX() + half + 6 + offset + i * cell, faderY, 34, 92 });
        }
    }

    //==============================================================================
    {
        juce::Rectangle<int> row (48, 480, inner, 104);

        auto content = addSection ("TAPE", Palette::tan, row.removeFromLeft (476));
        auto knobs = sectionKnobRow (content);
        layoutKnobRow (knobs, { ParamId::tapeWow, ParamId::tapeFlutter, ParamId::tapeHiss, ParamId::tapeAge, ParamId::tapeStartLag, ParamId::tapeLength, ParamId::tapeSpeed }, 64);

        row.removeFromLeft (10);
        content = addSection ("MODULATION AND GLIDE", Palette::gold, row.removeFromLeft (594));
        const auto shapePiece = content.removeFromLeft (104);
        place (ParamId::lfoShape, { shapePiece.getX(), content.getY() + 6, shapePiece.getWidth(), 24 });
        content.removeFromLeft (8);
        knobs = sectionKnobRow (content);
        layoutKnobRow (knobs, { ParamId::lfoRate, ParamId::lfoPitch, ParamId::lfoFilter, ParamId::lfoAmp, ParamId::lfoModWheel, ParamId::glide, ParamId::bend }, 64);

        row.removeFromLeft (10);
        content = addSection ("MASTER", Palette::red, row);
        knobs = sectionKnobRow (content);
        layoutKnobRow (knobs, { ParamId::volume }, 80);
        voicesArea = { content.getX() + 84, content.getY() + 26, content.getWidth() - 90, 34 };
    }

    //==============================================================================
    {
        juce::Rectangle<int> row (48, 592, inner, 104);

        auto content = addSection ("CHORUS", Palette::teal, row.removeFromLeft (172));
        for (int i = 0; i < 3; ++i)
            chorusButtons[(size_t) i].setBounds (content.getX() + 50 * i, content.getY() + 14, 46, 28);

        row.removeFromLeft (10);
        content = addSection ("TAPE ECHO", Palette::teal, row.removeFromLeft (650));

        auto column1 = content.removeFromLeft (112);
        const auto syncPiece = column1.removeFromTop (26);
        place (ParamId::delaySync, syncPiece.withWidth (juce::jmax (0, syncPiece.getWidth() - 4)));
        place (ParamId::delayPingPong, column1.removeFromTop (26));

        auto column2 = content.removeFromLeft (110);
        column2.removeFromTop (22);
        const auto divPiece = column2.removeFromTop (24);
        place (ParamId::delayDivision, divPiece.withWidth (juce::jmax (0, divPiece.getWidth() - 8)));
        subLabels.push_back ({ "SYNC TIME", { divPiece.getX() - 4, divPiece.getBottom() - 46, 100, 14 } });

        auto knobs = sectionKnobRow (content);
        layoutKnobRow (knobs, { ParamId::delayMs, ParamId::delayFeedback, ParamId::delayTone, ParamId::delayWobble, ParamId::delayMix }, 68);

        row.removeFromLeft (10);
        content = addSection ("REVERB", Palette::gold, row);
        knobs = sectionKnobRow (content);
        layoutKnobRow (knobs, { ParamId::reverbSize, ParamId::reverbDamping, ParamId::reverbPreDelay, ParamId::reverbTone, ParamId::reverbWidth, ParamId::reverbMix }, 68);
    }

    //==============================================================================
    {
        const int wheelHeight = juce::jmax (0, height - 738);
        juce::Rectangle<int> row (48, 708, inner, wheelHeight);

        const auto pitchPiece = row.removeFromLeft (34);
        pitchWheel.setBounds (pitchPiece.getX() + 2, 708, juce::jmax (0, pitchPiece.getWidth() - 4), wheelHeight);
        row.removeFromLeft (6);
        const auto modPiece = row.removeFromLeft (34);
        modWheel.setBounds (modPiece.getX() + 2, 708, juce::jmax (0, modPiece.getWidth() - 4), wheelHeight);
        row.removeFromLeft (14);

        // The 36 white keys fill the keyboard's width less 4 pixels. A keyboard too narrow
        // for any key keeps its last key width.
        const float keyWidth = (float) (row.getWidth() - 4) / 36.0f;
        if (keyWidth > 0.0f && ! juce::approximatelyEqual (keyWidth, keyboard.getKeyWidth()))
            keyboard.setKeyWidth (keyWidth);

        keyboard.setBounds (row.getX(), 708, row.getWidth(), wheelHeight);
    }
}
