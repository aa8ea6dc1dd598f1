// Writes seed inputs for the harnesses from what the plug-in itself writes: state blobs of
// factory presets, preset files and a pack file.
// Usage: orvane_fuzz_seeds <folder>   (writes <folder>/state, <folder>/preset, <folder>/pack)

#include "FuzzSupport.h"

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;

    fuzz::setUpProcess();
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    QuenlorAudioProcessor processor;
    fuzz::freshPresetFolder();

    for (const auto* kind : { "state", "preset", "pack" })
        out.getChildFile (kind).createDirectory();

    for (int index : { 0, 1, 9, 23, 40, 60 })
    {
        processor.loadFactoryPreset (index);

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        out.getChildFile ("state/factory-" + juce::String (index)).replaceWithData (state.getData(), state.getSize());

        const auto name = processor.getProgramName (index);
        processor.saveUserPreset (name + " & é", "Seeds");
    }

    for (const auto& preset : processor.presetManager.presets)
        preset.file.copyFileTo (out.getChildFile ("preset/" + preset.file.getFileName()));

    processor.presetManager.exportPack ("Seeds", out.getChildFile ("pack/Seeds.o42pack"));

    // A preset and the pack again as UTF-16 text, naming a character beyond U+FFFF, which that
    // encoding writes as a surrogate pair.
    const auto keys = juce::String::charToString (0x1f3b9);
    for (const auto& file : { processor.presetManager.presets.front().file, out.getChildFile ("pack/Seeds.o42pack") })
        out.getChildFile ((file.hasFileExtension (PresetManager::packExtension) ? "pack/" : "preset/") + file.getFileNameWithoutExtension() + " UTF-16")
            .replaceWithText (file.loadFileAsString().replace ("Seeds", "Seeds " + keys), true, true, nullptr);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    out.getChildFile ("state/user").replaceWithData (state.getData(), state.getSize());

    fuzz::freshPresetFolder();
    std::_Exit (0);
}
