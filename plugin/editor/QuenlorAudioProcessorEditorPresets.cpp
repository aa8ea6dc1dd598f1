// The editor's preset bar: the preset box and its stepping buttons, the save dialog, and the
// preset menu with import, export and delete.
//
// Every dialog is asynchronous. Each callback that runs once a dialog, menu or chooser has
// closed holds a SafePointer to the editor and does nothing when the window has gone.

#include "editor/QuenlorAudioProcessorEditor.h"

#include <algorithm>
#include <functional>

#include "presets/PresetFileNames.h"
#include "processor/QuenlorAudioProcessor.h"

namespace
{
constexpr int noUserPresetsItemId = 9999;
constexpr int firstExportPackItemId = 100;

enum PresetMenuItem
{
    savePresetItem = 1,
    importItem,
    deleteCurrentItem,
    openFolderItem,
    refreshItem
};

/** A question with a confirm button and "Cancel"; `onConfirm` runs only when confirmed. */
void askToConfirm (juce::Component* associatedComponent, const juce::String& title, const juce::String& message,
                   const juce::String& confirmText, std::function<void()> onConfirm)
{
    auto* dialog = new juce::AlertWindow (title, message, juce::MessageBoxIconType::QuestionIcon, associatedComponent);
    dialog->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create ([onConfirm = std::move (onConfirm)] (int result) {
                                 if (result == 1 && onConfirm != nullptr)
                                     onConfirm();
                             }),
                             true);
}

/** A message with one "OK" button. */
void showMessage (juce::Component* associatedComponent, const juce::String& title, const juce::String& message)
{
    auto* dialog = new juce::AlertWindow (title, message, juce::MessageBoxIconType::InfoIcon, associatedComponent);
    dialog->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    dialog->enterModalState (true, nullptr, true);
}
} // namespace

//==============================================================================
void QuenlorAudioProcessorEditor::refreshPresetBox()
{
    presetBox.clear (juce::dontSendNotification);
    auto& root = *presetBox.getRootMenu();

    // Each run of presets sharing a category (or a pack) becomes one submenu.
    juce::String pendingTitle;
    juce::PopupMenu pendingSubmenu;

    const auto flushSubmenu = [&] {
        if (pendingTitle.isNotEmpty() && pendingSubmenu.getNumItems() > 0)
            root.addSubMenu (pendingTitle, pendingSubmenu);

        pendingSubmenu.clear();
    };

    root.addSectionHeader ("FACTORY");

    for (int i = 0; i < audioProcessor.getNumPrograms(); ++i)
    {
        const auto category = audioProcessor.getProgramCategory (i);
        const auto name = audioProcessor.getProgramName (i);

        if (category == "INIT")
        {
            root.addItem (i + 1, name);
            continue;
        }

        if (category != pendingTitle)
        {
            flushSubmenu();
            pendingTitle = category;
        }

        pendingSubmenu.addItem (i + 1, name);
    }

    flushSubmenu();

    root.addSeparator();
    root.addSectionHeader ("USER PACKS");
    pendingTitle = {};

    const auto& userPresets = audioProcessor.presetManager.presets;

    for (size_t j = 0; j < userPresets.size(); ++j)
    {
        if (userPresets[j].pack != pendingTitle)
        {
            flushSubmenu();
            pendingTitle = userPresets[j].pack;
        }

        pendingSubmenu.addItem (PresetId::forUser ((int) j), userPresets[j].name);
    }

    flushSubmenu();

    if (userPresets.empty())
        root.addItem (noUserPresetsItemId, "(none yet: click SAVE)", false);

    shownUserPresetCount = (int) userPresets.size();
    syncPresetBox();
}

void QuenlorAudioProcessorEditor::syncPresetBox()
{
    // An id that no item carries (0: no current preset) leaves the box on "(your sound)".
    const int id = audioProcessor.presetId.load();

    if (presetBox.getSelectedId() != id)
        presetBox.setSelectedId (id, juce::dontSendNotification);
}

void QuenlorAudioProcessorEditor::stepPreset (int delta)
{
    std::vector<int> cycle;

    for (int i = 0; i < audioProcessor.getNumPrograms(); ++i)
        cycle.push_back (i + 1);

    for (size_t j = 0; j < audioProcessor.presetManager.presets.size(); ++j)
        cycle.push_back (PresetId::forUser ((int) j));

    // With no listed preset current, stepping starts from "Init".
    const auto current = std::find (cycle.begin(), cycle.end(), audioProcessor.presetId.load());
    const int position = current == cycle.end() ? 0 : (int) std::distance (cycle.begin(), current);
    const int count = (int) cycle.size();

    presetBox.setSelectedId (cycle[(size_t) ((position + count + delta) % count)], juce::sendNotificationSync);
}

void QuenlorAudioProcessorEditor::onPresetBoxChange()
{
    const int id = presetBox.getSelectedId();

    if (id <= 0)
        return;

    if (! PresetId::isUser (id))
    {
        audioProcessor.loadFactoryPreset (PresetId::factoryIndex (id));
        // The host shows its current program: tell it, as when it changes the program itself.
        audioProcessor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
    }
    else
        audioProcessor.loadUserPreset (PresetId::userIndex (id));
}

//==============================================================================
void QuenlorAudioProcessorEditor::showSaveDialog()
{
    juce::String defaultName ("My Tape Sound");

    const int id = audioProcessor.presetId.load();
    const auto& userPresets = audioProcessor.presetManager.presets;

    if (PresetId::isUser (id) && juce::isPositiveAndBelow (PresetId::userIndex (id), (int) userPresets.size()))
    {
        // The offered pack follows the current user preset, even if this dialog is cancelled.
        const auto& preset = userPresets[(size_t) PresetId::userIndex (id)];
        defaultName = preset.name;
        lastPack = preset.pack;
    }
    else if (id > 1)
    {
        defaultName = audioProcessor.getProgramName (PresetId::factoryIndex (id)) + " (mine)";
    }

    juce::String message ("Give your sound a name and choose a pack.\n"
                          "A pack is a folder of presets that you can export and share.");

    if (const auto packNames = audioProcessor.presetManager.getPackNames(); ! packNames.isEmpty())
        message << "\n\nYour packs: " << packNames.joinIntoString (", ");

    auto* dialog = new juce::AlertWindow ("Save Preset", message, juce::MessageBoxIconType::NoIcon, this);
    dialog->addTextEditor ("name", defaultName, "Preset name:");
    dialog->addTextEditor ("pack", lastPack, "Pack:");
    dialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The dialog is deleted only after this callback has run, so its fields can still be read.
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create ([safeThis = SafePointer (this), dialog] (int result) {
                                 if (result != 1 || safeThis == nullptr)
                                     return;

                                 const auto name = dialog->getTextEditorContents ("name").trim();
                                 auto pack = dialog->getTextEditorContents ("pack").trim();

                                 if (pack.isEmpty())
                                     pack = "My Presets";

                                 safeThis->saveOrAskToReplace (name, pack);
                             }),
                             true);
}

void QuenlorAudioProcessorEditor::saveOrAskToReplace (const juce::String& name, const juce::String& pack)
{
    // A name of nothing but characters that file names cannot hold is as good as blank.
    if (PresetManager::cleansToNothing (name))
    {
        showMessage (this, "Save Preset", "Please type a name for your preset.");
        return;
    }

    // A blank pack already became "My Presets"; one that cleans to nothing is refused alike.
    if (PresetManager::cleansToNothing (pack))
    {
        showMessage (this, "Save Preset", "Please type a name for your pack.");
        return;
    }

    if (! PresetManager::getPresetFile (pack, name).existsAsFile())
    {
        savePresetAs (name, pack);
        return;
    }

    askToConfirm (this, "Replace Preset?",
                  name.quoted() + " already exists in the pack " + pack.quoted() + ". Replace it?",
                  "Replace",
                  [safeThis = SafePointer (this), name, pack] {
                      if (safeThis != nullptr)
                          safeThis->savePresetAs (name, pack);
                  });
}

void QuenlorAudioProcessorEditor::savePresetAs (const juce::String& name, const juce::String& pack)
{
    // The next dialog offers the pack typed here, whether or not the save works.
    lastPack = pack;

    if (audioProcessor.saveUserPreset (name, pack))
    {
        refreshPresetBox();
        return;
    }

    showMessage (this, "Save Preset",
                 "Sorry, the preset could not be saved in:\n" + PresetManager::getUserPresetFolder().getFullPathName());
}

//==============================================================================
juce::PopupMenu QuenlorAudioProcessorEditor::createPresetMenu (const juce::StringArray& packNames) const
{
    juce::PopupMenu exportMenu;

    for (int i = 0; i < packNames.size(); ++i)
        exportMenu.addItem (firstExportPackItemId + i, packNames[i]);

    juce::PopupMenu menu;
    menu.addItem (savePresetItem, "Save Preset...");
    menu.addItem (importItem, "Import Preset or Pack...");
    menu.addSubMenu ("Export Pack", exportMenu, ! packNames.isEmpty());
    menu.addItem (deleteCurrentItem, "Delete Current Preset", PresetId::isUser (audioProcessor.presetId.load()));
    menu.addSeparator();
    menu.addItem (openFolderItem, "Open Preset Folder");
    menu.addItem (refreshItem, "Refresh List");
    return menu;
}

void QuenlorAudioProcessorEditor::showPresetMenu()
{
    // A choice is matched against the pack names as they were when the menu opened.
    const auto packNames = audioProcessor.presetManager.getPackNames();

    createPresetMenu (packNames).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menuButton).withParentComponent (this),
                                                [safeThis = SafePointer (this), packNames] (int result) {
                                                    if (safeThis != nullptr)
                                                        safeThis->onPresetMenuResult (result, packNames);
                                                });
}

void QuenlorAudioProcessorEditor::onPresetMenuResult (int result, const juce::StringArray& packNames)
{
    switch (result)
    {
        // clang-format off
        case savePresetItem:    showSaveDialog(); return;
        case importItem:        showImportChooser(); return;
        case deleteCurrentItem: confirmDeleteCurrentPreset(); return;
        case openFolderItem:    openPresetFolder(); return;

        // clang-format on
        case refreshItem:
            audioProcessor.refreshUserPresets();
            refreshPresetBox();
            return;

        default:
            break;
    }

    if (juce::isPositiveAndBelow (result - firstExportPackItemId, packNames.size()))
        showExportChooser (packNames[result - firstExportPackItemId]);
}

//==============================================================================
void QuenlorAudioProcessorEditor::showImportChooser()
{
    fileChooser = makeImportChooser (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));

    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safeThis = SafePointer (this)] (const juce::FileChooser& chooser) {
                                  if (safeThis != nullptr)
                                      safeThis->importPresetFile (chooser.getResult());
                              });
}

std::unique_ptr<juce::FileChooser> QuenlorAudioProcessorEditor::makeImportChooser (const juce::File& startFolder)
{
    return std::make_unique<juce::FileChooser> ("Import a preset or a pack", startFolder,
                                                juce::String ("*") + PresetManager::presetExtension + ";*" + PresetManager::packExtension,
                                                true, false, nullptr);
}

void QuenlorAudioProcessorEditor::importPresetFile (const juce::File& file)
{
    // A cancelled chooser gives the empty file.
    if (! file.existsAsFile())
        return;

    const int count = audioProcessor.importPresets (file);
    refreshPresetBox();

    const auto message = count <= 0 ? juce::String ("No ORVANE 42 preset was found in this file.")
                                    : juce::String (count) + (count == 1 ? " preset imported." : " presets imported.");
    showMessage (this, "Import", message);
}

void QuenlorAudioProcessorEditor::showExportChooser (const juce::String& packName)
{
    // A pack's folder name may take all the bytes a file name holds: the suggested file name
    // gives up its last characters to the extension and to what its temporary file's name adds.
    const juce::String extension (PresetManager::packExtension);
    const auto fileName = cleanFileName (packName, maxWrittenNameBytes (extension)) + extension;
    const auto startFile = literalChild (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), fileName);

    fileChooser = std::make_unique<juce::FileChooser> ("Export the pack " + packName.quoted(), startFile,
                                                       "*" + extension, true, false, nullptr);

    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode
                                  | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [safeThis = SafePointer (this), packName] (const juce::FileChooser& chooser) {
                                  if (safeThis != nullptr)
                                      safeThis->exportPackTo (packName, chooser.getResult());
                              });
}

void QuenlorAudioProcessorEditor::exportPackTo (const juce::String& packName, const juce::File& target)
{
    // A cancelled chooser gives the empty file.
    if (target == juce::File())
        return;

    if (audioProcessor.presetManager.exportPack (packName, target))
        showMessage (this, "Export Pack",
                     "The pack " + packName.quoted() + " was exported. Share this file to give your sounds to a friend.");
    else
        showMessage (this, "Export Pack", "Sorry, the pack could not be exported.");
}

//==============================================================================
void QuenlorAudioProcessorEditor::confirmDeleteCurrentPreset()
{
    const int index = PresetId::userIndex (audioProcessor.presetId.load());
    const auto& userPresets = audioProcessor.presetManager.presets;

    if (! juce::isPositiveAndBelow (index, (int) userPresets.size()))
        return;

    const auto name = userPresets[(size_t) index].name;

    askToConfirm (this, "Delete Preset?",
                  "Delete " + name.quoted() + "? It will be moved to the recycle bin.",
                  "Delete",
                  [safeThis = SafePointer (this), index, name] {
                      if (safeThis == nullptr)
                          return;

                      // The box is rebuilt either way. A preset that could not go to the
                      // trash was kept, never deleted outright, and the user is told so.
                      const auto removed = safeThis->audioProcessor.deleteUserPreset (index);
                      safeThis->refreshPresetBox();

                      if (! removed)
                          showMessage (safeThis, "Delete Preset",
                                       name.quoted() + " could not be moved to the recycle bin, so it was kept.");
                  });
}

void QuenlorAudioProcessorEditor::openPresetFolder()
{
    const auto folder = PresetManager::getUserPresetFolder();
    folder.createDirectory();

    // Opens the folder in the desktop's file manager.
    if (folder.isDirectory())
        folder.startAsProcess();
}
