// The preset box: how it lists the factory and user presets, how "<" and ">" step through
// them, and what choosing an entry loads.

#include <gtest/gtest.h>

#include "EditorProbe.h"
#include "PresetTestSupport.h"
#include "processor/QuenlorAudioProcessor.h"

namespace juce
{
// The framework's message dispatch, exported by Linux builds.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
/** The box's menu as lines: headers, separators, items "id text" (with "(disabled)") and
    submenus "title: first..last" by item id. */
juce::StringArray describe (const juce::PopupMenu& menu)
{
    juce::StringArray lines;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        // Plain items are what remains after the other three kinds, so the order of these tests
        // decides how an entry is printed.
        if (item.isSeparator)
            lines.add ("---");
        else if (item.isSectionHeader)
            lines.add ("[" + item.text + "]");
        else if (item.subMenu != nullptr)
        {
            // A submenu is reduced to its ids, so a test fixes grouping and numbering here and
            // looks up single names through the box.
            juce::StringArray ids;
            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
                ids.add (juce::String (sub.getItem().itemID));
            lines.add (item.text + ": " + ids.joinIntoString (" "));
        }
        else
            lines.add (juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " (disabled)"));
    }

    return lines;
}

// Both ends are included and the separator matches the one describe() uses for submenus: idRange
// (2, 4) gives "2 3 4". If first is greater than last, the result is empty.
juce::String idRange (int first, int last)
{
    juce::StringArray ids;
    for (int id = first; id <= last; ++id)
        ids.add (juce::String (id));
    return ids.joinIntoString (" ");
}

// The ids run from 1 to 61 without a gap across the groups, because an id is the factory index
// plus one. Tests copy this list before they append the user part.
const juce::StringArray factoryPart {
    "[FACTORY]",
    "1 Init",
    "FLUTES: " + idRange (2, 7),
    "STRINGS: " + idRange (8, 15),
    "CHOIRS: " + idRange (16, 23),
    "BRASS & VIBES: " + idRange (24, 29),
    "LAYERS: " + idRange (30, 37),
    "ANALOG TAPE: " + idRange (38, 47),
    "CINEMATIC: " + idRange (48, 55),
    "DARKWAVE: " + idRange (56, 61),
    "---",
    "[USER PACKS]",
};

// The processor is declared first and so destroyed last: the probe goes first, then the editor,
// then the processor that the editor was built on.
struct PresetBoxTest : public PresetFolderTest
{
    QuenlorAudioProcessor processor;
    std::unique_ptr<QuenlorAudioProcessorEditor> editor;
    std::unique_ptr<EditorProbe> probe;

    // A second call replaces both objects. The probe has to be made anew because it was built for
    // the previous editor.
    void openEditor()
    {
        editor = std::make_unique<QuenlorAudioProcessorEditor> (processor);
        probe = std::make_unique<EditorProbe> (*editor);
    }

    /** Writes empty user presets ("pack/name" each) and lets the processor list them. */
    void addUserPresets (std::initializer_list<const char*> paths)
    {
        // A path is relative to the preset folder and has no extension. One without a slash, such
        // as "C", lies directly in that folder and is listed under "My Presets".
        for (const auto* path : paths)
            writeFile (presetAt (juce::String (path) + ".o42preset"), presetText ("version=\"2\""));

        processor.refreshUserPresets();
    }

    juce::ComboBox& box() { return probe->presetBox(); }

    // Giving up after 10 seconds is silent, so the caller has to check the condition again
    // afterwards. The short sleep happens just when the queue is empty.
    void pumpUntil (const std::function<bool()>& condition)
    {
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        while (! condition() && juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }
};
} // namespace

TEST_F (PresetBoxTest, ListsTheFactoryPresetsAndInvitesSavingWithoutUserPresets)
{
    openEditor();

    // The invitation takes id 9999, one below the first user id 10000, and is disabled, so it
    // cannot be chosen.
    auto expected = factoryPart;
    expected.add ("9999 (none yet: click SAVE) (disabled)");
    EXPECT_EQ (describe (*box().getRootMenu()), expected);

    EXPECT_EQ (box().getSelectedId(), 1);
    EXPECT_EQ (box().getText(), "Init");
    // describe() leaves out the names inside submenus, so the first and last entries are checked
    // here by name.
    EXPECT_EQ (box().getItemText (box().indexOfItemId (2)), "Pastoral Flute");
    EXPECT_EQ (box().getItemText (box().indexOfItemId (61)), "Tape Wraith");
}

TEST_F (PresetBoxTest, ListsUserPresetsByPackRun)
{
    // "Strings" and "strings" are different folders that sort together and alternate.
    addUserPresets ({ "Keys/A", "Keys/B", "C", "Strings/D", "strings/E", "Strings/F" });
    openEditor();

    // A user id is 10000 plus the position in the sorted list, and a new submenu starts wherever
    // the pack changes. "Strings" therefore appears twice, around "strings", and the ids still
    // count on from 10003 to 10005.
    auto expected = factoryPart;
    expected.addArray ({ "Keys: 10000 10001", "My Presets: 10002",
                         "Strings: 10003", "strings: 10004", "Strings: 10005" });
    EXPECT_EQ (describe (*box().getRootMenu()), expected);

    EXPECT_EQ (box().getItemText (box().indexOfItemId (10002)), "C");
    EXPECT_EQ (probe->shownUserPresetCount(), 6);
}

TEST_F (PresetBoxTest, ChoosingAnEntryLoadsItOnceAndAnUnreadableOneIsUndoneByTheNextTick)
{
    addUserPresets ({ "Keys/A" });
    // The file is listed by its name although its content cannot be loaded. It sorts after "A",
    // which gives it index 1 and id 10001.
    writeFile (presetAt ("Keys/Broken.o42preset"), "not a preset");
    processor.refreshUserPresets();
    openEditor();

    // A choice made in the box notifies asynchronously, as a click does.
    box().setSelectedId (8);
    pumpUntil ([this] { return processor.presetId.load() == 8; });
    EXPECT_EQ (processor.presetId.load(), 8);

    // Choosing the entry already selected is no change: the edit stays.
    setPlainValue (processor, "D1_LEVEL", 0.25f);
    // The synchronous notification means that a reload, if there were one, would already have
    // overwritten 0.25 by the next line.
    box().setSelectedId (8, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (processor, "D1_LEVEL"), 0.25f);

    ASSERT_EQ (processor.presetManager.presets[1].name, "Broken");
    // The load fails, so the processor keeps id 8 and the edited level. The box is brought back to
    // the processor's preset by the tick below.
    box().setSelectedId (10001, juce::sendNotificationSync);
    EXPECT_EQ (processor.presetId.load(), 8);
    EXPECT_FLOAT_EQ (plainValue (processor, "D1_LEVEL"), 0.25f);

    probe->tick();
    EXPECT_EQ (box().getSelectedId(), 8);
    EXPECT_EQ (box().getText(), "Tape Strings");
}

TEST_F (PresetBoxTest, StepButtonsWalkTheWholeCycleAndWrap)
{
    // A startId of 0 stands for no current preset, 1 to 61 for factory presets, and 10000 upwards
    // for user presets.
    struct Case
    {
        const char* what;
        bool withUserPresets;
        int startId;
        int delta;
        int expectedId;
        const char* expectedText;
    };

    // Steps go by position in the list, not by id arithmetic: 61 is followed by 10000, or by 1 if
    // there are no user presets. With no current preset the step counts from Init, so ">" gives 2
    // and "<" gives the last entry.
    const Case cases[] = {
        // clang-format off
        { "< from Init, no user presets",   false, 1,     -1, 61,    "Tape Wraith" },
        { "> from the last factory preset", false, 61,    +1, 1,     "Init" },
        { "> from no current preset",       false, 0,     +1, 2,     "Pastoral Flute" },
        { "< from no current preset",       false, 0,     -1, 61,    "Tape Wraith" },
        { "< from Init, two user presets",  true,  1,     -1, 10001, "B" },
        { "> from the last user preset",    true,  10001, +1, 1,     "Init" },
        { "> from the last factory preset", true,  61,    +1, 10000, "A" },
        { "< from the first user preset",   true,  10000, -1, 61,    "Tape Wraith" },
        // clang-format on
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The cases share one processor and one home folder, so the previous case's presets are
        // removed first. The refresh below is what drops them from the list when no new ones are
        // added.
        home.getChildFile ("Documents").deleteRecursively();
        if (c.withUserPresets)
            addUserPresets ({ "Keys/A", "Keys/B" });
        processor.refreshUserPresets();

        // Ids are turned back into indices: 10001 loads user preset 1, and 61 loads factory preset
        // 60.
        if (c.startId >= 10000)
            ASSERT_TRUE (processor.loadUserPreset (c.startId - 10000));
        else if (c.startId > 0)
            processor.loadFactoryPreset (c.startId - 1);
        else
            processor.presetId = 0;

        openEditor();
        setPlainValue (processor, "D1_LEVEL", 0.25f); // a load resets it

        auto& button = c.delta < 0 ? probe->prevPresetButton() : probe->nextPresetButton();
        // Calling the handler directly runs the step at once, so no messages need to be pumped
        // before the checks.
        button.onClick();

        EXPECT_EQ (processor.presetId.load(), c.expectedId);
        EXPECT_EQ (box().getSelectedId(), c.expectedId);
        EXPECT_EQ (box().getText(), c.expectedText);
        // The level shows that the preset was really loaded, not just that the id and the box
        // moved on.
        EXPECT_NE (plainValue (processor, "D1_LEVEL"), 0.25f);
    }
}

TEST_F (PresetBoxTest, AFactoryPresetChosenInTheBoxIsReportedAsTheHostsNewProgram)
{
    /** What the framework's wrapper hears: the programs it would show the host. */
    struct HostSide : public juce::AudioProcessorListener
    {
        QuenlorAudioProcessor& processor;
        std::vector<int> programsReported;

        explicit HostSide (QuenlorAudioProcessor& p) : processor (p) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // The program is read inside the callback, so the list holds what a host would get if
            // it asked at that moment.
            if (details.programChanged)
                programsReported.push_back (processor.getCurrentProgram());
        }
    };

    addUserPresets ({ "Keys/A" });
    openEditor();
    HostSide host (processor);
    // Listening starts once the editor is open, so only the choices below are recorded. The
    // listener is a local object and must be removed before it goes out of scope, as the processor
    // outlives it.
    processor.addListener (&host);

    box().setSelectedId (8, juce::sendNotificationSync);
    probe->nextPresetButton().onClick();
    probe->prevPresetButton().onClick();
    // A user preset is no program of the host's: its program stays.
    box().setSelectedId (10000, juce::sendNotificationSync);

    processor.removeListener (&host);
    // Program numbers are one below the ids: 8 gives 7, the step to 9 gives 8, and the step back
    // gives 7. The user preset adds no fourth report.
    EXPECT_EQ (host.programsReported, (std::vector<int> { 7, 8, 7 }));
    EXPECT_EQ (processor.getCurrentProgram(), 7);
}
