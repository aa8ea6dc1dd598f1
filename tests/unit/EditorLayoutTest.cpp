// Where the editor puts its controls and panel records, at the fixed size and at others.

#include <gtest/gtest.h>

#include "EditorProbe.h"
#include "editor/Palette.h"
#include "processor/ParameterLayout.h"
#include "processor/QuenlorAudioProcessor.h"

namespace
{
using Rect = juce::Rectangle<int>;

// Holds the editor by value, after the processor it refers to and before the probe that reads it,
// so each is built from a live object and torn down in the opposite order.
struct LayoutFixture : public ::testing::Test
{
    QuenlorAudioProcessor processor;
    QuenlorAudioProcessorEditor editor { processor };
    EditorProbe probe { editor };

    /** The component a row of the bounds table names: a parameter ID or a member's name. */
    juce::Component* find (const juce::String& what)
    {
        // Parameter IDs are tried first, then the names of components that belong to no parameter.
        // In those names decks count from 1, as in "prev1" for strip 0, but chorus buttons count
        // from 0.
        if (auto* control = findControl (editor, what))
            return control;

        const std::map<juce::String, juce::Component*> members {
            // clang-format off
            { "menuButton", &probe.menuButton() },         { "saveButton", &probe.saveButton() },
            { "nextPresetButton", &probe.nextPresetButton() }, { "presetBox", &probe.presetBox() },
            { "prevPresetButton", &probe.prevPresetButton() }, { "mainReel", &probe.mainReel() },
            { "pitchWheel", &probe.pitchWheel() },         { "modWheel", &probe.modWheel() },
            { "keyboard", &probe.keyboard() },
            { "chorus0", &probe.chorusButton (0) }, { "chorus1", &probe.chorusButton (1) }, { "chorus2", &probe.chorusButton (2) },
            { "prev1", &probe.deckStrip (0).prevSourceButton }, { "next1", &probe.deckStrip (0).nextSourceButton },
            { "reel1", &probe.deckStrip (0).reel },
            { "prev2", &probe.deckStrip (1).prevSourceButton }, { "next2", &probe.deckStrip (1).nextSourceButton },
            { "reel2", &probe.deckStrip (1).reel },
            { "prev3", &probe.deckStrip (2).prevSourceButton }, { "next3", &probe.deckStrip (2).nextSourceButton },
            { "reel3", &probe.deckStrip (2).reel },
            // clang-format on
        };
        const auto found = members.find (what);
        // An unknown name yields null, which expectBounds reports as a failure with the name, so a
        // typing error in a table cannot pass unnoticed.
        return found == members.end() ? nullptr : found->second;
    }

    // Checks one row of a table. The ASSERT leaves only this helper, so after a missing component
    // the calling test carries on with its next row.
    void expectBounds (const juce::String& what, Rect expected)
    {
        auto* component = find (what);
        ASSERT_NE (component, nullptr) << what;
        EXPECT_EQ (component->getBounds(), expected) << what << ": " << component->getBounds().toString();
    }
};

/** Deck 1's controls in the full-size window; decks 2 and 3 are the same shifted right. */
std::vector<std::pair<juce::String, Rect>> deckOneBounds()
{
    std::vector<std::pair<juce::String, Rect>> rows {
        // clang-format off
        { "D1_ON", { 60, 130, 58, 24 } },  { "prev1", { 122, 130, 26, 24 } }, { "D1_SRC", { 151, 130, 132, 24 } },
        { "next1", { 286, 130, 26, 24 } }, { "reel1", { 322, 128, 142, 28 } },
        { "D1_FTYPE", { 112, 238, 156, 24 } },
        // clang-format on
    };

    const char* const row1[] = { "SEMI", "FINE", "LEVEL", "PAN", "FORM", "PW" };
    // Left edges matching the suffixes above by position, 67 pixels apart. Both arrays and the
    // loop count must change together.
    const int row1x[] = { 68, 135, 202, 269, 336, 403 };
    for (int i = 0; i < 6; ++i)
        rows.push_back ({ deckParamId (0, row1[i]), { row1x[i], 164, 50, 50 } });

    const char* const row2[] = { "CUT", "RES", "FENV", "FKEY", "VEL" };
    const int row2x[] = { 75, 155, 235, 315, 395 };
    for (int i = 0; i < 5; ++i)
        rows.push_back ({ deckParamId (0, row2[i]), { row2x[i], 266, 50, 50 } });

    const char* const faders[] = { "FA", "FD", "FS", "FR", "AA", "AD", "AS", "AR" };
    // Two groups of four faders with a step of 47 inside each group and 61 between them. That puts
    // the first four beneath the filter envelope label and the last four beneath the amp envelope
    // label.
    const int faderx[] = { 72, 119, 166, 213, 274, 321, 368, 415 };
    for (int i = 0; i < 8; ++i)
        rows.push_back ({ deckParamId (0, faders[i]), { faderx[i], 360, 34, 92 } });

    return rows;
}
} // namespace

TEST_F (LayoutFixture, EveryBoundAtTheFixedSize)
{
    // The tables hold for this size alone, so any other size stops the test before it produces a
    // long list of misleading failures.
    ASSERT_EQ (editor.getBounds(), Rect (0, 0, 1400, 846));

    const std::pair<const char*, Rect> fixed[] = {
        // clang-format off
        { "menuButton", { 1290, 38, 62, 30 } }, { "saveButton", { 1222, 38, 62, 30 } },
        { "nextPresetButton", { 1178, 38, 30, 30 } }, { "presetBox", { 844, 38, 330, 30 } },
        { "prevPresetButton", { 810, 38, 30, 30 } }, { "mainReel", { 568, 28, 230, 62 } },
        { "LFO_SHAPE", { 546, 516, 104, 24 } }, { "VOLUME", { 1165, 508, 50, 50 } },
        { "chorus0", { 60, 636, 46, 28 } }, { "chorus1", { 110, 636, 46, 28 } }, { "chorus2", { 160, 636, 46, 28 } },
        { "DLY_SYNC", { 242, 622, 108, 26 } }, { "DLY_PING", { 242, 648, 112, 26 } }, { "DLY_DIV", { 354, 644, 102, 24 } },
        { "pitchWheel", { 50, 708, 30, 108 } }, { "modWheel", { 90, 708, 30, 108 } }, { "keyboard", { 136, 708, 1216, 108 } },
        // clang-format on
    };
    for (const auto& [what, bounds] : fixed)
        expectBounds (what, bounds);

    // Only the left edges are listed, as these knobs share one row and one size. Both groups
    // advance by 64 pixels; the effect knobs further down advance by 68.
    const std::pair<const char*, int> knobRows[] = {
        // clang-format off
        { "T_WOW", 67 }, { "T_FLUT", 131 }, { "T_HISS", 195 }, { "T_AGE", 259 }, { "T_START", 323 }, { "T_LEN", 387 }, { "T_SPEED", 451 },
        { "LFO_RATE", 665 }, { "LFO_PITCH", 729 }, { "LFO_FILT", 793 }, { "LFO_AMP", 857 }, { "LFO_MW", 921 }, { "GLIDE", 985 }, { "BEND", 1049 },
        // clang-format on
    };
    for (const auto& [id, x] : knobRows)
        expectBounds (id, { x, 508, 50, 50 });

    const std::pair<const char*, int> effectKnobs[] = {
        // clang-format off
        { "DLY_MS", 473 }, { "DLY_FB", 541 }, { "DLY_TONE", 609 }, { "DLY_WOB", 677 }, { "DLY_MIX", 745 },
        { "REV_SIZE", 911 }, { "REV_DAMP", 979 }, { "REV_PRE", 1047 }, { "REV_TONE", 1115 }, { "REV_WIDTH", 1183 }, { "REV_MIX", 1251 },
        // clang-format on
    };
    for (const auto& [id, x] : effectKnobs)
        expectBounds (id, { x, 620, 50, 50 });

    for (int deck = 0; deck < 3; ++deck)
    {
        // Taken by value because the name is rewritten for each deck.
        for (auto [what, bounds] : deckOneBounds())
        {
            // Turns a deck 1 name into that of another deck: "D1_CUT" becomes "D2_CUT" through the
            // first replacement and "prev1" becomes "prev2" through the second. The second changes
            // any remaining 1, so names in the deck table must contain no other 1.
            what = what.replace ("D1_", "D" + juce::String (deck + 1) + "_").replace ("1", juce::String (deck + 1));
            // A deck panel is 428 wide with a gap of 10, so each deck sits 438 further right: 48,
            // 486, 924.
            expectBounds (what, bounds.translated (438 * deck, 0));
        }
    }

    // The 61 keys contain 36 white ones, and they share the keyboard's width less 4 pixels: 1216 -
    // 4 = 1212.
    EXPECT_FLOAT_EQ (probe.keyboard().getKeyWidth(), 1212.0f / 36.0f);
    EXPECT_EQ (probe.voicesArea(), Rect (1234, 536, 100, 34));
}

TEST_F (LayoutFixture, RecordsNineSectionsAndTenSubLabelsOnEveryResize)
{
    // Lays out twice more on top of the construction. The records must be rebuilt each time;
    // appending would leave 18 or more sections here.
    editor.resized();
    editor.resized();

    const std::tuple<const char*, juce::Colour, Rect> sections[] = {
        { "DECK 1", Palette::red, { 48, 100, 428, 372 } },
        { "DECK 2", Palette::gold, { 486, 100, 428, 372 } },
        { "DECK 3", Palette::teal, { 924, 100, 428, 372 } },
        { "TAPE", Palette::tan, { 48, 480, 476, 104 } },
        { "MODULATION AND GLIDE", Palette::gold, { 534, 480, 594, 104 } },
        { "MASTER", Palette::red, { 1138, 480, 214, 104 } },
        { "CHORUS", Palette::teal, { 48, 592, 172, 104 } },
        { "TAPE ECHO", Palette::teal, { 230, 592, 650, 104 } },
        { "REVERB", Palette::gold, { 890, 592, 462, 104 } },
    };
    // Stops the test on a wrong count, because the loop below indexes the list without checking.
    // Sections are compared by position, so their recorded order counts as well.
    ASSERT_EQ (probe.sections().size(), 9u);
    for (size_t i = 0; i < 9; ++i)
    {
        EXPECT_EQ (probe.sections()[i].title, std::get<0> (sections[i]));
        EXPECT_EQ (probe.sections()[i].colour, std::get<1> (sections[i])) << std::get<0> (sections[i]);
        EXPECT_EQ (probe.sections()[i].bounds, std::get<2> (sections[i])) << std::get<0> (sections[i]);
    }

    // Three labels per deck in deck order, then the single one of the tape echo: 3 * 3 + 1 = 10.
    std::vector<std::pair<juce::String, Rect>> labels;
    for (int deck = 0; deck < 3; ++deck)
    {
        labels.push_back ({ "FILTER", Rect (60, 238, 52, 24).translated (438 * deck, 0) });
        labels.push_back ({ "FILTER ENVELOPE", Rect (66, 344, 190, 14).translated (438 * deck, 0) });
        labels.push_back ({ "AMP ENVELOPE", Rect (268, 344, 190, 14).translated (438 * deck, 0) });
    }
    labels.push_back ({ "SYNC TIME", { 350, 622, 100, 14 } });

    ASSERT_EQ (probe.subLabels().size(), 10u);
    for (size_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ (probe.subLabels()[i].text, labels[i].first);
        EXPECT_EQ (probe.subLabels()[i].bounds, labels[i].second) << labels[i].first;
    }
}

TEST_F (LayoutFixture, FourHundredWideWindow)
{
    // The panel keeps 48 pixels free on each side, leaving x from 48 to 352. The top row is filled
    // from the right, so the buttons nearest that edge keep their size, the preset box shrinks
    // from 330 to 126, and nothing is left for the previous button.
    editor.setSize (400, 846);

    expectBounds ("menuButton", { 290, 38, 62, 30 });
    expectBounds ("saveButton", { 222, 38, 62, 30 });
    expectBounds ("nextPresetButton", { 178, 38, 30, 30 });
    expectBounds ("presetBox", { 48, 38, 126, 30 });
    EXPECT_EQ (probe.prevPresetButton().getWidth(), 0);
    // The master section has shrunk to nothing at x = 352, but the knob keeps its offset of 27
    // from the section's left edge: 352 + 27 = 379, just as 1138 + 27 = 1165 at full size.
    expectBounds ("VOLUME", { 379, 508, 50, 50 });

    ASSERT_EQ (probe.sections().size(), 9u);
    EXPECT_EQ (probe.sections()[3].bounds, Rect (48, 480, 304, 104));
    // Sections that find no room are still recorded, with zero width at the right edge, so indices
    // into the list mean the same at any size.
    EXPECT_EQ (probe.sections()[4].bounds, Rect (352, 480, 0, 104));
    EXPECT_EQ (probe.sections()[5].bounds, Rect (352, 480, 0, 104));
    // This area is not held at zero. Code that draws in it must cope with a negative width.
    EXPECT_EQ (probe.voicesArea().getWidth(), -90);

    EXPECT_EQ (probe.keyboard().getWidth(), 216);
    EXPECT_FLOAT_EQ (probe.keyboard().getKeyWidth(), 212.0f / 36.0f);

    // With no room for the lamps the panel still paints.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getWidth(), 400);
}

TEST_F (LayoutFixture, LowWindowsGiveTheWheelsAndKeyboardNoHeight)
{
    // The wheels and keyboard start at y = 708 and end 30 above the bottom. A height of 738 leaves
    // exactly 0, and 700 would give -38, which must be held at 0. The width is unaffected.
    for (const int height : { 738, 700 })
    {
        editor.setSize (1400, height);
        EXPECT_EQ (probe.pitchWheel().getHeight(), 0) << height;
        EXPECT_EQ (probe.modWheel().getHeight(), 0) << height;
        EXPECT_EQ (probe.keyboard().getHeight(), 0) << height;
        EXPECT_EQ (probe.keyboard().getWidth(), 1216) << height;
    }
}

TEST_F (LayoutFixture, TinyWindowsLayOutAndPaintWithoutComplaint)
{
    // The output of this test is checked for framework assertions by the test runner.
    for (const auto size : { Rect (0, 0, 100, 300), Rect (0, 0, 20, 20), Rect (0, 0, 1, 1) })
    {
        // Goes down to a single pixel, smaller than the margins themselves, so each subtraction in
        // the layout is pushed below zero somewhere.
        editor.setSize (size.getWidth(), size.getHeight());
        EXPECT_EQ (probe.sections().size(), 9u);
        EXPECT_EQ (probe.subLabels().size(), 10u);
        for (const auto& section : probe.sections())
        {
            EXPECT_GE (section.bounds.getWidth(), 0) << section.title;
            EXPECT_GE (section.bounds.getHeight(), 0) << section.title;
        }
        // JUCE asserts that a key width is above zero, so the layout needs a positive minimum even
        // when the keyboard has no width left.
        EXPECT_GT (probe.keyboard().getKeyWidth(), 0.0f);

        // Painting is the real check here, as it walks through all the empty rectangles. The image
        // width merely confirms that a snapshot came back.
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        EXPECT_EQ (image.getWidth(), size.getWidth());
    }

    // Growing back must restore the full layout exactly, which shows that positions come from the
    // current size and not from what the tiny windows left behind.
    editor.setSize (1400, 846);
    expectBounds ("keyboard", { 136, 708, 1216, 108 });
    EXPECT_FLOAT_EQ (probe.keyboard().getKeyWidth(), 1212.0f / 36.0f);
}
