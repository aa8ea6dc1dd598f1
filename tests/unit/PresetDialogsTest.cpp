// The preset bar's dialogs and menu, driven in real windows on the X server that the test
// command starts: the save dialog and its questions, the preset menu, import, export and
// delete, and what happens when the editor closes while a dialog is still open.

#include <cstdlib>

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
/** Dispatches messages until the condition holds; false if it never did within 10 s. */
bool pumpUntil (const std::function<bool()>& condition)
{
    // The condition is tested before the clock, so one that already holds returns true without
    // dispatching anything, and one fulfilled by the last message still counts.
    const auto end = juce::Time::getMillisecondCounter() + 10000;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

/** Lets every message that is already queued run. */
void pumpPendingMessages()
{
    // The limit of 1000 ends the loop even if the messages keep posting new ones, as timers and
    // repaints can.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {}
}

// This is nullptr when nothing is modal. An open preset menu counts too, which the menu test
// relies on.
juce::Component* topModal() { return juce::Component::getCurrentlyModalComponent(); }

// The search goes depth first and returns the first match, so a nested component can be found
// before a later direct child. The parent itself is not considered, and without a predicate the
// type alone decides.
template <typename ComponentType>
ComponentType* findChild (juce::Component& parent, const std::function<bool (ComponentType&)>& matches = nullptr)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<ComponentType*> (child); c != nullptr && (matches == nullptr || matches (*c)))
            return c;

        if (auto* found = findChild<ComponentType> (*child, matches))
            return found;
    }

    return nullptr;
}

/** The text of an alert window's message (the window keeps it for accessibility, after the title). */
juce::String messageOf (juce::AlertWindow& alert)
{
    // The label of an alert titled "Import" reads "Import. 1 preset imported.", of which the part
    // after the title is returned. If the label or the title prefix is missing, the result is
    // empty and the caller's comparison fails.
    auto* label = findChild<juce::Label> (alert);
    return label == nullptr ? juce::String() : label->getText().fromFirstOccurrenceOf (alert.getName() + ". ", false, false);
}

// Only direct children are looked at, in child order, so the expected lists also fix the order of
// the buttons.
juce::StringArray buttonsOf (juce::AlertWindow& alert)
{
    juce::StringArray texts;
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.add (button->getButtonText());
    return texts;
}

/** One item of an open pop-up menu, as its accessibility interface shows it. */
struct ShownItem
{
    juce::String text;
    bool enabled;
    // The handler belongs to the item's component, so it may be used only while the menu is open.
    // The text is a copy and stays valid.
    juce::AccessibilityHandler* handler;
};

std::vector<ShownItem> itemsOf (juce::Component& menuWindow)
{
    std::vector<ShownItem> items;

    // Children without an accessible title are not items and are skipped. Whether an item is
    // enabled is read from its press action, which a disabled item does not offer.
    for (auto* child : menuWindow.getChildren())
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle().isNotEmpty())
            items.push_back ({ handler->getTitle(), handler->getActions().contains (juce::AccessibilityActionType::press), handler });

    return items;
}

juce::String describe (const std::vector<ShownItem>& items)
{
    juce::StringArray lines;
    for (const auto& item : items)
        lines.add (item.text + (item.enabled ? "" : " (disabled)"));
    return lines.joinIntoString (" | ");
}

class PresetDialogsTest : public PresetFolderTest
{
protected:
    void SetUp() override
    {
        // The check comes before anything needs a window. A skip leaves SetUp() here, but
        // GoogleTest still runs TearDown(), which therefore has to cope with an editor and a probe
        // that were never made.
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs the X server that scripts/test.sh starts";

        PresetFolderTest::SetUp();
        // The processor scanned the library before the folder was emptied for this test.
        processor.refreshUserPresets();
        openEditor();
    }

    void TearDown() override
    {
        // Dismiss whatever is still open, and let the framework delete it.
        juce::PopupMenu::dismissAllActiveMenus();
        // Closing one window can bring another to the front, so the loop looks again. The limit
        // keeps a window that will not close from holding up the run forever.
        for (int i = 0; i < 20 && topModal() != nullptr; ++i)
        {
            topModal()->exitModalState (0);
            pumpUntil ([] { return topModal() == nullptr; });
        }
        pumpPendingMessages();

        // The probe was built on the editor and goes first. The processor is a member and outlives
        // both.
        probe.reset();
        editor.reset();
    }

    void openEditor()
    {
        editor = std::make_unique<QuenlorAudioProcessorEditor> (processor);
        // The editor becomes a native window of its own, with no style flags and thus no title
        // bar, so that the menu and dialogs run as they would on a desktop.
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
        probe = std::make_unique<EditorProbe> (*editor);
    }

    // Dialogs that are still open are deliberately left alone: the tests answer them after the
    // editor has gone.
    void closeEditor()
    {
        probe.reset();
        editor.reset();
    }

    /** The alert window with this title once it has opened, or nullptr (and a failure) if none does. */
    static juce::AlertWindow* waitForAlert (const juce::String& title)
    {
        juce::AlertWindow* alert = nullptr;
        const auto opened = pumpUntil ([&] {
            // The cast gives nullptr both for no modal window and for one of another kind. The
            // title is compared as well, so an earlier dialog that is still in front does not end
            // the wait.
            alert = dynamic_cast<juce::AlertWindow*> (topModal());
            return alert != nullptr && alert->getName() == title;
        });

        EXPECT_TRUE (opened) << "no alert window \"" << title << "\" opened";
        // After a timeout the variable may still point to an alert with another title, so the
        // result depends on the wait and not on the pointer.
        return opened ? alert : nullptr;
    }

    /** Clicks a button of a modal window and waits until the window is no longer in front. */
    static void click (juce::Component* window, const juce::String& buttonText)
    {
        // A failed ASSERT leaves just this helper, not the calling test. Checking for nullptr here
        // lets callers pass the result of waitForAlert() straight in.
        ASSERT_NE (window, nullptr);
        // The window may be deleted while messages are pumped. The safe pointer turns to nullptr
        // then, where a plain one would dangle.
        juce::Component::SafePointer<juce::Component> safeWindow (window);
        auto* button = findChild<juce::TextButton> (*window, [&] (juce::TextButton& b) { return b.getButtonText() == buttonText; });
        ASSERT_NE (button, nullptr) << buttonText;
        // triggerClick() only posts the click, so it takes effect in the pumping below. The wait
        // also ends when another modal window opens on top, as when the file chooser asks about
        // overwriting. The last pump lets the follow-up work run.
        button->triggerClick();
        EXPECT_TRUE (pumpUntil ([&] { return safeWindow == nullptr || ! safeWindow->isCurrentlyModal(); }));
        pumpPendingMessages();
    }

    static void pressKey (juce::AlertWindow* alert, int keyCode)
    {
        ASSERT_NE (alert, nullptr);
        juce::Component::SafePointer<juce::Component> safeAlert (alert);
        // The key handler is public in the base class but not in AlertWindow, hence the cast. The
        // call is virtual and still reaches the alert's own handling.
        static_cast<juce::Component*> (alert)->keyPressed (juce::KeyPress (keyCode));
        // This waits for the alert to be deleted, which is stricter than click(), where losing the
        // front position is enough.
        EXPECT_TRUE (pumpUntil ([&] { return safeAlert == nullptr; }));
        pumpPendingMessages();
    }

    juce::AlertWindow* openSaveDialog()
    {
        // The handler is called directly, without a mouse event. The returned pointer is nullptr
        // if no dialog opened, so callers check it before use.
        probe->saveButton().onClick();
        return waitForAlert ("Save Preset");
    }

    /** Answers the save dialog with these texts and "Save". */
    void saveThroughDialog (const juce::String& name, const juce::String& pack)
    {
        auto* dialog = openSaveDialog();
        ASSERT_NE (dialog, nullptr);
        dialog->getTextEditor ("name")->setText (name);
        dialog->getTextEditor ("pack")->setText (pack);
        // When this returns, the save dialog is no longer in front and its answer has been
        // handled. A question or message that follows is left open for the caller.
        click (dialog, "Save");
    }

    /** Expects a message box, checks its texts and closes it with "OK". */
    void expectMessage (const juce::String& title, const juce::String& message)
    {
        // A second dialog opened by the "OK" would not be noticed here, so callers that expect
        // silence afterwards add expectNoDialog().
        auto* alert = waitForAlert (title);
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (messageOf (*alert), message);
        EXPECT_EQ (buttonsOf (*alert), juce::StringArray ("OK"));
        click (alert, "OK");
    }

    void expectNoDialog()
    {
        // A dialog may be waiting in the queue, so pending messages run before the check.
        // Something that opens later, for instance from a timer, is not waited for.
        pumpPendingMessages();
        EXPECT_EQ (topModal(), nullptr);
    }

    void addUserPresets (std::initializer_list<const char*> paths)
    {
        for (const auto* path : paths)
            writeFile (presetAt (juce::String (path) + ".o42preset"), presetText ("version=\"2\""));

        processor.refreshUserPresets();

        // The editor picks up the new list on its next tick; take that tick now rather
        // than hoping the timer fires before the test looks.
        if (probe != nullptr)
            probe->tick();
    }

    // The result is an index into the sorted user list, which is the preset id minus 10000. It is
    // -1 if no preset has both this pack and this name.
    int userIndexOf (const juce::String& pack, const juce::String& name) const
    {
        const auto& presets = processor.presetManager.presets;
        for (size_t i = 0; i < presets.size(); ++i)
            if (presets[i].pack == pack && presets[i].name == name)
                return (int) i;
        return -1;
    }

    juce::File documents() const { return home.getChildFile ("Documents"); }

    QuenlorAudioProcessor processor;
    std::unique_ptr<QuenlorAudioProcessorEditor> editor;
    std::unique_ptr<EditorProbe> probe;
};

// This is the whole message while there are no user presets. Once there are, a line with the
// user's packs follows it.
const juce::String saveMessage ("Give your sound a name and choose a pack.\n"
                                "A pack is a folder of presets that you can export and share.");
} // namespace

//==============================================================================
TEST_F (PresetDialogsTest, SaveDialogOffersANameAndPackForTheCurrentPreset)
{
    struct Case
    {
        const char* what;
        std::function<void()> makeCurrent;
        juce::String name, pack, message;
    };

    // The order of the cases matters: the fourth writes the user presets and its dialog sets the
    // pack that the fifth expects to be offered. Init and no preset suggest a fixed name, another
    // factory preset suggests its own name with "(mine)", and a user preset suggests its name and
    // pack unchanged.
    const Case cases[] = {
        { "no current preset", [this] { processor.presetId = 0; }, "My Tape Sound", "My Presets", saveMessage },
        { "Init", [this] { processor.loadFactoryPreset (0); }, "My Tape Sound", "My Presets", saveMessage },
        { "a factory preset", [this] { processor.loadFactoryPreset (7); }, "Tape Strings (mine)", "My Presets", saveMessage },
        { "a user preset",
          [this] {
              addUserPresets ({ "Keys/Warm Pad", "Lead" });
              ASSERT_TRUE (processor.loadUserPreset (userIndexOf ("Keys", "Warm Pad")));
          },
          "Warm Pad", "Keys", saveMessage + "\n\nYour packs: Keys, My Presets" },
        // The pack of the user preset stays offered after that dialog was cancelled.
        { "a factory preset after a user preset", [this] { processor.loadFactoryPreset (1); },
          "Pastoral Flute (mine)", "Keys", saveMessage + "\n\nYour packs: Keys, My Presets" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.makeCurrent();
        // The snapshot is taken after makeCurrent(), because the user preset case writes files of
        // its own there.
        const auto filesBefore = filesBelow (presetFolder);

        auto* dialog = openSaveDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (messageOf (*dialog), c.message);
        EXPECT_EQ (dialog->getTextEditorContents ("name"), c.name);
        EXPECT_EQ (dialog->getTextEditorContents ("pack"), c.pack);
        EXPECT_EQ (buttonsOf (*dialog), juce::StringArray ("Save", "Cancel"));
        // A password character of 0 means that the typed text is shown as it is.
        EXPECT_EQ (dialog->getTextEditor ("name")->getPasswordCharacter(), 0);
        EXPECT_EQ (dialog->getTextEditor ("pack")->getPasswordCharacter(), 0);

        // Escape cancels; nothing is written.
        pressKey (dialog, juce::KeyPress::escapeKey);
        expectNoDialog();
        EXPECT_EQ (filesBelow (presetFolder), filesBefore);
    }
}

TEST_F (PresetDialogsTest, SaveDialogTrimsTheTextsAndRefusesABlankName)
{
    // The pack is valid here, so the refusal can only come from the name, which is blank once
    // trimmed.
    saveThroughDialog ("   ", "Keys");
    expectMessage ("Save Preset", "Please type a name for your preset.");
    EXPECT_TRUE (filesBelow (presetFolder).isEmpty());

    // Return saves; a blank pack means "My Presets".
    auto* dialog = openSaveDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("name")->setText ("  Lead Line  ");
    dialog->getTextEditor ("pack")->setText ("   ");
    pressKey (dialog, juce::KeyPress::returnKey);
    expectNoDialog();

    // The stored name shows the trimming: the spaces around "Lead Line" are gone and the blank
    // pack has become the default one. As the only user preset it gets id 10000.
    ASSERT_EQ (namesOf (processor.presetManager), juce::StringArray ("My Presets/Lead Line"));
    EXPECT_EQ (processor.presetId.load(), 10000);
    EXPECT_EQ (probe->presetBox().getSelectedId(), 10000);
    EXPECT_EQ (probe->presetBox().getText(), "Lead Line");

    saveThroughDialog (" Bass ", " Keys ");
    expectNoDialog();
    // "Keys" sorts before "My Presets", so the new preset takes the first place and "Lead Line"
    // moves down. The box must follow the saved preset and not keep the old id.
    EXPECT_EQ (namesOf (processor.presetManager), juce::StringArray ("Keys/Bass", "My Presets/Lead Line"));
    EXPECT_EQ (probe->presetBox().getText(), "Bass");
    EXPECT_EQ (probe->lastPack(), "Keys");
}

TEST_F (PresetDialogsTest, SaveDialogRefusesNamesThatCleanToNothing)
{
    // Nothing of these is left for a file name: they are refused like a blank name.
    struct Case
    {
        juce::String name, pack, message;
    };
    // In the first three cases the name fails although the pack is usable. In the last two the
    // name passes and the pack is what leaves nothing.
    const Case cases[] = {
        { "???", "Keys", "Please type a name for your preset." },
        { "**", "Keys", "Please type a name for your preset." },
        { " :: ", "Keys", "Please type a name for your preset." },
        { "Warm", "???", "Please type a name for your pack." },
        { "Warm", " \\/ ", "Please type a name for your pack." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name + " in " + c.pack);
        saveThroughDialog (c.name, c.pack);
        expectMessage ("Save Preset", c.message);
        expectNoDialog();
        // A refusal comes before anything is written, so not even the preset folder has been
        // created, and Init with id 1 stays current.
        EXPECT_FALSE (presetFolder.exists());
        EXPECT_EQ (processor.presetId.load(), 1);
    }

    // The pack offered next is still the one from before.
    EXPECT_EQ (probe->lastPack(), "My Presets");
}

TEST_F (PresetDialogsTest, SavingAnExistingNameAsksBeforeReplacing)
{
    // Three different levels tell the states apart: 0.3 is in the first file, 0.7 is what replaces
    // it, and 0.1 is set just before the reload.
    setPlainValue (processor, "D1_LEVEL", 0.3f);
    ASSERT_TRUE (processor.saveUserPreset ("Pad", "Keys"));
    // The preset was saved past the editor, so a tick is needed for the editor to take over the
    // new list.
    probe->tick();
    const auto padFile = presetAt ("Keys/Pad.o42preset");
    const auto original = padFile.loadFileAsString();

    setPlainValue (processor, "D1_LEVEL", 0.7f);

    saveThroughDialog ("Pad", "Keys");
    auto* question = waitForAlert ("Replace Preset?");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (messageOf (*question), "\"Pad\" already exists in the pack \"Keys\". Replace it?");
    EXPECT_EQ (buttonsOf (*question), juce::StringArray ("Replace", "Cancel"));
    click (question, "Cancel");
    expectNoDialog();
    EXPECT_EQ (padFile.loadFileAsString(), original);

    saveThroughDialog ("Pad", "Keys");
    click (waitForAlert ("Replace Preset?"), "Replace");
    expectNoDialog();
    // Replacing writes to the same entry, so the list must not grow.
    EXPECT_EQ (processor.presetManager.presets.size(), 1u);

    setPlainValue (processor, "D1_LEVEL", 0.1f);
    ASSERT_TRUE (processor.loadUserPreset (0));
    probe->tick();
    // The processor was at 0.1 before the load, so 0.7 can only have come from the replaced file.
    EXPECT_FLOAT_EQ (plainValue (processor, "D1_LEVEL"), 0.7f);

    // The same name in another pack is a new preset: no question.
    saveThroughDialog ("Pad", "Other");
    expectNoDialog();
    EXPECT_EQ (namesOf (processor.presetManager), juce::StringArray ("Keys/Pad", "Other/Pad"));
    EXPECT_EQ (probe->presetBox().getText(), "Pad");
    // Both presets show "Pad" in the box, so only the id tells that the new one in "Other", second
    // in the list, is current.
    EXPECT_EQ (processor.presetId.load(), 10001);
}

TEST_F (PresetDialogsTest, AFailedSaveNamesThePresetFolderAndKeepsTheTypedPack)
{
    // A file where the plug-in's folder should be: nothing can be written below it.
    writeFile (documents().getChildFile ("ORVANE 42"), "in the way");
    // Factory index 4 has id 5. It is made current so that the checks below can tell whether the
    // failed save changed the selection.
    processor.loadFactoryPreset (4);
    probe->tick();

    saveThroughDialog ("Keeper", "Broken");
    expectMessage ("Save Preset", "Sorry, the preset could not be saved in:\n" + presetFolder.getFullPathName());

    EXPECT_EQ (processor.presetId.load(), 5);
    EXPECT_EQ (probe->presetBox().getSelectedId(), 5);

    auto* next = openSaveDialog();
    ASSERT_NE (next, nullptr);
    // A save that fails while writing keeps the typed pack for the next dialog, unlike a name or
    // pack that is refused beforehand.
    EXPECT_EQ (next->getTextEditorContents ("pack"), "Broken");
    click (next, "Cancel");
}

//==============================================================================
TEST_F (PresetDialogsTest, PresetMenuEnablesItsItemsByTheCurrentState)
{
    probe->menuButton().onClick();
    auto* menu = topModal();
    ASSERT_NE (menu, nullptr);
    // The menu is a child of the editor and not a desktop window of its own.
    EXPECT_EQ (menu->getParentComponent(), editor.get());
    // Init is current and there are no user presets, so there is neither a pack to export nor a
    // preset to delete.
    EXPECT_EQ (describe (itemsOf (*menu)),
               "Save Preset... | Import Preset or Pack... | Export Pack (disabled) | Delete Current Preset (disabled) | "
               "Open Preset Folder | Refresh List");
    juce::PopupMenu::dismissAllActiveMenus();
    // The menu goes away through the message queue. Without this wait, the next topModal() could
    // still return the old one.
    EXPECT_TRUE (pumpUntil ([] { return topModal() == nullptr; }));

    addUserPresets ({ "Pads/Airy", "Keys/Warm" });
    // With id 0 and packs present, the two conditions are told apart: export depends on the packs,
    // delete on the current preset.
    processor.presetId = 0;
    probe->menuButton().onClick();
    menu = topModal();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (describe (itemsOf (*menu)),
               "Save Preset... | Import Preset or Pack... | Export Pack | Delete Current Preset (disabled) | "
               "Open Preset Folder | Refresh List");
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (pumpUntil ([] { return topModal() == nullptr; }));
    expectNoDialog();

    // With a user preset current, delete is offered; the export items follow the pack names.
    ASSERT_TRUE (processor.loadUserPreset (0)); // "Keys/Warm"
    probe->tick();
    probe->menuButton().onClick();
    menu = topModal();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (describe (itemsOf (*menu)),
               "Save Preset... | Import Preset or Pack... | Export Pack | Delete Current Preset | "
               "Open Preset Folder | Refresh List");

    // The open window shows only the top level, so a second menu is built to look into the export
    // submenu. The iterator's true makes it descend there. Export ids are 100 plus the index of
    // the pack name, here 100 for "Keys" and 101 for "Pads".
    const auto presetMenu = probe->createPresetMenu (processor.presetManager.getPackNames());
    juce::StringArray exportItems;
    for (juce::PopupMenu::MenuItemIterator it (presetMenu, true); it.next();)
        if (it.getItem().itemID >= 100)
            exportItems.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
    EXPECT_EQ (exportItems, juce::StringArray ("100 Keys", "101 Pads"));

    // "Refresh List" shows a file added outside the plug-in; the current preset stays selected.
    writeFile (presetAt ("Keys/Bright.o42preset"), presetText ("version=\"2\""));
    for (const auto& item : itemsOf (*menu))
        if (item.text == "Refresh List")
            item.handler->getActions().invoke (juce::AccessibilityActionType::press);

    // The choice is handled through the message queue, so the new count has to be waited for.
    EXPECT_TRUE (pumpUntil ([this] { return probe->shownUserPresetCount() == 3; }));
    EXPECT_EQ (namesOf (processor.presetManager), juce::StringArray ("Keys/Bright", "Keys/Warm", "Pads/Airy"));
    // "Bright" sorts before "Warm" and takes id 10000. The current preset moves to 10001, and the
    // selection has to move with it.
    EXPECT_EQ (probe->presetBox().getSelectedId(), 10001);
    EXPECT_EQ (probe->presetBox().getText(), "Warm");
    expectNoDialog();
}

//==============================================================================
TEST_F (PresetDialogsTest, ImportReportsHowManyPresetsItFoundAfterRebuildingTheBox)
{
    // The preset carries its name and pack as attributes, so the same text serves as a file of its
    // own and as part of a pack.
    const auto preset = [] (const juce::String& name) {
        return "<ORVANE42_PRESET name=\"" + name + "\" pack=\"Trio\" version=\"2\"><PARAMS/></ORVANE42_PRESET>";
    };

    struct Case
    {
        const char* fileName;
        juce::String text;
        juce::String message;
        size_t presetsAfter;
    };

    // The cases build on one another: the pack brings the count to 3, the single preset to 4, and
    // the two rejected files leave it there.
    const Case cases[] = {
        { "trio.o42pack", "<ORVANE42_PACK name=\"Trio\" version=\"1\">" + preset ("One") + preset ("Two") + preset ("Three") + "</ORVANE42_PACK>",
          "3 presets imported.", 3 },
        { "solo.o42preset", preset ("Solo"), "1 preset imported.", 4 },
        { "foreign.o42preset", "<SOMETHING_ELSE><PARAMS/></SOMETHING_ELSE>", "No ORVANE 42 preset was found in this file.", 4 },
        // Written as UTF-8, half of a surrogate pair makes text that is not well-formed.
        { "half.o42preset", preset ("Sun " + juce::String::charToString (0xd83d)), "No ORVANE 42 preset was found in this file.", 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto file = writeFile (home.getChildFile ("incoming").getChildFile (c.fileName), c.text);

        // This enters where the file chooser would hand over its result, so no chooser has to be
        // driven.
        probe->importChosenFile (file);
        auto* alert = waitForAlert ("Import");
        ASSERT_NE (alert, nullptr);

        // The box was rebuilt before the message opened.
        EXPECT_EQ (processor.presetManager.presets.size(), c.presetsAfter);
        EXPECT_EQ (probe->shownUserPresetCount(), (int) c.presetsAfter);
        // The last id must be in the box as well: with 3 presets that is 10002.
        EXPECT_NE (probe->presetBox().indexOfItemId (10000 + (int) c.presetsAfter - 1), -1);

        EXPECT_EQ (messageOf (*alert), c.message);
        click (alert, "OK");
    }

    // A cancelled chooser (the empty file), a folder or a missing file: nothing at all.
    for (const auto& file : { juce::File(), home.getChildFile ("incoming"), home.getChildFile ("incoming/gone.o42pack") })
    {
        probe->importChosenFile (file);
        expectNoDialog();
    }
    EXPECT_EQ (processor.presetManager.presets.size(), 4u);
}

TEST_F (PresetDialogsTest, ExportWritesThePackFileOrSaysItCouldNot)
{
    addUserPresets ({ "Keys/Warm", "Keys/Bright" });
    // Factory index 2 has id 3, which the end of the test expects to find unchanged.
    processor.loadFactoryPreset (2);
    probe->tick();
    documents().createDirectory();

    // The chosen name lacks the extension, so the export has to add it: "my sounds" becomes "my
    // sounds.o42pack", and nothing is left under the bare name.
    probe->exportChosenFile ("Keys", documents().getChildFile ("my sounds"));
    expectMessage ("Export Pack", "The pack \"Keys\" was exported. Share this file to give your sounds to a friend.");

    const auto written = documents().getChildFile ("my sounds.o42pack");
    ASSERT_TRUE (written.existsAsFile());
    const auto pack = juce::XmlDocument::parse (written);
    ASSERT_NE (pack, nullptr);
    EXPECT_TRUE (pack->hasTagName ("ORVANE42_PACK"));
    EXPECT_FALSE (documents().getChildFile ("my sounds").exists());

    // No pack has this name. The user is told, and no empty file may be left behind.
    probe->exportChosenFile ("Nowhere", documents().getChildFile ("empty.o42pack"));
    expectMessage ("Export Pack", "Sorry, the pack could not be exported.");
    EXPECT_FALSE (documents().getChildFile ("empty.o42pack").exists());

    // An empty file is what a cancelled chooser delivers, so neither a message nor a file may
    // follow.
    probe->exportChosenFile ("Keys", juce::File());
    expectNoDialog();

    // Exporting changes neither the list nor the current preset.
    EXPECT_EQ (probe->shownUserPresetCount(), 2);
    EXPECT_EQ (processor.presetId.load(), 3);
}

TEST_F (PresetDialogsTest, ImportAndExportGoThroughTheFileChooser)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a desktop file dialog is installed; the framework's own chooser cannot be driven then";

    addUserPresets ({ "Keys/Warm" });
    documents().createDirectory();
    const auto solo = writeFile (home.getChildFile ("incoming/solo.o42preset"),
                                 presetText ("name=\"Solo\" pack=\"Lent\" version=\"2\""));

    const auto waitForChooser = [] {
        juce::FileChooserDialogBox* box = nullptr;
        // The assignment is part of the condition, so after a timeout the box is nullptr and the
        // callers' assertions catch it.
        pumpUntil ([&] { return (box = dynamic_cast<juce::FileChooserDialogBox*> (topModal())) != nullptr; });
        return box;
    };

    // Import: starts in the documents folder; cancelling does nothing.
    probe->chooseMenuItem (2, {});
    auto* chooser = waitForChooser();
    ASSERT_NE (chooser, nullptr);
    EXPECT_EQ (chooser->getName(), "Import a preset or a pack");
    auto* browser = findChild<juce::FileBrowserComponent> (*chooser);
    ASSERT_NE (browser, nullptr);
    // The browser's starting folder is compared before cancelling, as the chooser is gone
    // afterwards.
    EXPECT_EQ (browser->getRoot(), documents());
    click (chooser, "Cancel");
    expectNoDialog();
    EXPECT_EQ (processor.presetManager.presets.size(), 1u);

    probe->chooseMenuItem (2, {});
    chooser = waitForChooser();
    ASSERT_NE (chooser, nullptr);
    // The preset lies outside the folder being shown. A full path in the name field reaches it
    // without browsing there.
    findChild<juce::FileBrowserComponent> (*chooser)->setFileName (solo.getFullPathName());
    click (chooser, "Open");
    expectMessage ("Import", "1 preset imported.");
    EXPECT_EQ (probe->shownUserPresetCount(), 2);

    // Export: starts at the pack's file name in the documents folder, and asks before overwriting.
    for (const bool overwrite : { false, true })
    {
        SCOPED_TRACE (overwrite ? "second export" : "first export");
        // Id 100 stands for the first name in the list passed along, so "Keys" is exported.
        probe->chooseMenuItem (100, { "Keys", "Lent" });
        chooser = waitForChooser();
        ASSERT_NE (chooser, nullptr);
        EXPECT_EQ (chooser->getName(), "Export the pack \"Keys\"");
        browser = findChild<juce::FileBrowserComponent> (*chooser);
        EXPECT_EQ (browser->getSelectedFile (0), documents().getChildFile ("Keys.o42pack"));

        click (chooser, "Save");

        if (overwrite)
        {
            // The file from the first round exists now, so the chooser puts a question on top of
            // itself. Cancelling that only returns to the chooser, which then needs a cancel of
            // its own.
            click (waitForAlert ("File already exists"), "Cancel");
            click (chooser, "Cancel");
            expectNoDialog();
        }
        else
        {
            expectMessage ("Export Pack", "The pack \"Keys\" was exported. Share this file to give your sounds to a friend.");
        }

        EXPECT_TRUE (documents().getChildFile ("Keys.o42pack").existsAsFile());
    }

    // A pack whose folder name takes all 255 bytes a file name holds: the suggested file
    // gives up whole characters to the extension and the temporary file's suffix, so it can
    // still be written.
    const auto longPack = juce::String::repeatedString (juce::String::fromUTF8 ("\xe2\x82\xac"), 85);
    // The euro sign takes 3 bytes in UTF-8, and 85 of them make 255.
    ASSERT_EQ (longPack.getNumBytesAsUTF8(), 255u);
    writeFile (presetAt (longPack + "/Wide.o42preset"), presetText ("version=\"2\""));
    processor.refreshUserPresets();
    probe->tick();
    probe->chooseMenuItem (100, { longPack });
    chooser = waitForChooser();
    ASSERT_NE (chooser, nullptr);
    const auto suggested = findChild<juce::FileBrowserComponent> (*chooser)->getSelectedFile (0);
    // 78 characters take 234 bytes and the extension 8, which makes 242 and leaves 13 for the
    // temporary suffix. A 79th character would leave only 10.
    EXPECT_EQ (suggested, documents().getChildFile (longPack.substring (0, 78) + ".o42pack"));
    click (chooser, "Save");
    expectMessage ("Export Pack", "The pack " + longPack.quoted() + " was exported. Share this file to give your sounds to a friend.");
    EXPECT_TRUE (suggested.existsAsFile());
}

//==============================================================================
TEST_F (PresetDialogsTest, DeletingTheCurrentPresetAsksThenMovesItToTheTrash)
{
    // A fresh account: no trash yet.
    const auto trash = home.getChildFile (".local/share/Trash");
    // This makes sure that the files found in the trash later were put there by this test.
    ASSERT_FALSE (trash.exists());
    addUserPresets ({ "Keys/A", "Keys/B", "Keys/C" });

    // With a factory preset current there is nothing to delete.
    probe->chooseMenuItem (3, processor.presetManager.getPackNames());
    expectNoDialog();

    // Index 1 is "B", the middle one, so there is an entry after it whose id has to change.
    ASSERT_TRUE (processor.loadUserPreset (1));
    probe->tick();
    // This edit stands for the sound being played. Deleting the preset's file must not reset it.
    setPlainValue (processor, "D1_LEVEL", 0.33f);

    probe->chooseMenuItem (3, processor.presetManager.getPackNames());
    auto* question = waitForAlert ("Delete Preset?");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (messageOf (*question), "Delete \"B\"? It will be moved to the recycle bin.");
    EXPECT_EQ (buttonsOf (*question), juce::StringArray ("Delete", "Cancel"));
    click (question, "Cancel");
    expectNoDialog();
    EXPECT_TRUE (presetAt ("Keys/B.o42preset").existsAsFile());

    probe->chooseMenuItem (3, processor.presetManager.getPackNames());
    click (waitForAlert ("Delete Preset?"), "Delete");
    expectNoDialog();

    EXPECT_FALSE (presetAt ("Keys/B.o42preset").exists());
    // The desktop trash keeps two files for an entry: the preset itself under "files" and its
    // record under "info".
    EXPECT_TRUE (trash.getChildFile ("files/B.o42preset").existsAsFile());
    EXPECT_TRUE (trash.getChildFile ("info/B.o42preset.trashinfo").existsAsFile());
    // Id 0 means that no preset is current. No neighbour is loaded in place of the deleted one,
    // and the box shows an empty text.
    EXPECT_EQ (processor.presetId.load(), 0);
    EXPECT_EQ (probe->presetBox().getSelectedId(), 0);
    EXPECT_EQ (probe->presetBox().getText(), "");
    EXPECT_FLOAT_EQ (plainValue (processor, "D1_LEVEL"), 0.33f);

    // The entries after the deleted one move up by one id.
    EXPECT_EQ (probe->presetBox().getItemText (probe->presetBox().indexOfItemId (10001)), "C");
    EXPECT_EQ (probe->presetBox().indexOfItemId (10002), -1);
}

TEST_F (PresetDialogsTest, APresetThatCannotGoToTheTrashIsKeptAndTheUserIsTold)
{
    // A file stands where the trash folder would have to be created.
    writeFile (home.getChildFile (".local/share/Trash"), "not a folder");
    addUserPresets ({ "Keys/A", "Keys/B" });
    const auto fileB = presetAt ("Keys/B.o42preset");
    // The content is kept for comparison, so a file that was emptied or rewritten by the failed
    // move would be noticed too.
    const auto bytes = fileB.loadFileAsString();
    ASSERT_TRUE (processor.loadUserPreset (1));
    probe->tick();

    probe->chooseMenuItem (3, processor.presetManager.getPackNames());
    click (waitForAlert ("Delete Preset?"), "Delete");
    expectMessage ("Delete Preset", "\"B\" could not be moved to the recycle bin, so it was kept.");
    expectNoDialog();

    EXPECT_EQ (fileB.loadFileAsString(), bytes);
    // The list is unchanged, so the preset keeps its id and stays selected in the box.
    EXPECT_EQ (processor.presetId.load(), 10001);
    EXPECT_EQ (probe->presetBox().getSelectedId(), 10001);
    EXPECT_EQ (probe->presetBox().getText(), "B");
}

TEST_F (PresetDialogsTest, AnsweringADialogAfterTheEditorClosedChangesNothing)
{
    addUserPresets ({ "Keys/A" });
    ASSERT_TRUE (processor.loadUserPreset (0));
    probe->tick();
    const auto filesBefore = filesBelow (presetFolder);
    const auto presetFile = presetAt ("Keys/A.o42preset");
    const auto original = presetFile.loadFileAsString();
    // The level now differs from the stored preset, so a save that still went through would show
    // up in the file's content.
    setPlainValue (processor, "D1_LEVEL", 0.2f);

    // The save dialog.
    auto* dialog = openSaveDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("name")->setText ("Ghost");
    // The dialog is a window of its own, so the pointer stays valid without the editor. Its answer
    // then arrives with no editor left to act on it.
    closeEditor();
    click (dialog, "Save");
    expectNoDialog();
    EXPECT_EQ (filesBelow (presetFolder), filesBefore);

    // The replace question.
    openEditor();
    // The name and pack are those of the existing preset, which makes the replace question appear.
    saveThroughDialog ("A", "Keys");
    auto* question = waitForAlert ("Replace Preset?");
    closeEditor();
    click (question, "Replace");
    expectNoDialog();
    EXPECT_EQ (presetFile.loadFileAsString(), original);

    // The delete question.
    openEditor();
    probe->chooseMenuItem (3, processor.presetManager.getPackNames());
    question = waitForAlert ("Delete Preset?");
    closeEditor();
    click (question, "Delete");
    expectNoDialog();
    EXPECT_TRUE (presetFile.existsAsFile());
    // The current preset is kept by the processor, so it survives the closing and reopening of
    // editors.
    EXPECT_EQ (processor.presetId.load(), 10000);

    // A message box just closes.
    openEditor();
    probe->importChosenFile (writeFile (home.getChildFile ("foreign.xml"), "<OTHER/>"));
    auto* message = waitForAlert ("Import");
    closeEditor();
    click (message, "OK");
    expectNoDialog();
}

TEST_F (PresetDialogsTest, OpenPresetFolderCreatesItAndHandsItToTheDesktop)
{
    // A stand-in for the desktop's opener, found first on the PATH, records what it is given.
    const auto bin = home.getChildFile ("bin");
    // The script writes to a ".part" file and renames it when complete. Once this file exists it
    // therefore holds the whole path, and waiting for its existence is enough.
    const auto record = home.getChildFile ("opened.txt");
    // clang-format off
    writeFile (bin.getChildFile ("xdg-open"), "#!/bin/sh\nprintf '%s' \"$1\" > \"" + record.getFullPathName() + ".part\"\n"
                                              "mv \"" + record.getFullPathName() + ".part\" \"" + record.getFullPathName() + "\"\n");
    // clang-format on
    ASSERT_TRUE (bin.getChildFile ("xdg-open").setExecutePermission (true));

    // The folder must be missing at first, or the test could not show that the menu item creates
    // it.
    ASSERT_FALSE (presetFolder.exists());

    // The opener starts at once, with the environment of that moment.
    const auto oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    ::setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    probe->chooseMenuItem (4, {});
    ::setenv ("PATH", oldPath.toRawUTF8(), 1);

    // The folder is there as soon as the menu call returns, without pumping messages.
    EXPECT_TRUE (presetFolder.isDirectory());

    // The opener runs as a separate process, so its record appears some time later. It prints the
    // path without a line end, which allows an exact comparison.
    EXPECT_TRUE (pumpUntil ([&] { return record.existsAsFile(); }));
    EXPECT_EQ (record.loadFileAsString(), presetFolder.getFullPathName());
    expectNoDialog();
}
