// Writes seed inputs for the harnesses from what the plug-in itself writes: state blobs of
// factory presets, preset files and a pack file.
// Usage: orvane_fuzz_seeds <folder>   (writes <folder>/state, <folder>/preset, <folder>/pack)

#include "FuzzSupport.h"
#include "presets/Utf16Surrogates.h"

namespace
{
/** The text as UTF-16 after a little-endian byte order mark, with a surrogate pair for every
    character beyond U+FFFF. (File::replaceWithText would write one 16-bit unit for each
    character and so lose the high bits of those.) */
juce::MemoryBlock littleEndianUtf16 (const juce::String& text)
{
    juce::MemoryOutputStream bytes; // writeShort writes the low byte first
    bytes.writeShort ((short) 0xfeff);

    for (const auto character : text)
    {
        if (character < 0x10000)
        {
            bytes.writeShort ((short) character);
        }
        else
        {
            bytes.writeShort ((short) highSurrogateOf (character));
            bytes.writeShort ((short) lowSurrogateOf (character));
        }
    }

    return bytes.getMemoryBlock();
}
} // namespace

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
    {
        const auto text = littleEndianUtf16 (file.loadFileAsString().replace ("Seeds", "Seeds " + keys));
        out.getChildFile ((file.hasFileExtension (PresetManager::packExtension) ? "pack/" : "preset/") + file.getFileNameWithoutExtension() + " UTF-16")
            .replaceWithData (text.getData(), text.getSize());
    }

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    out.getChildFile ("state/user").replaceWithData (state.getData(), state.getSize());

    fuzz::freshPresetFolder();
    std::_Exit (0);
}
