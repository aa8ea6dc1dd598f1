// What a big user preset library costs the message thread: importing one pack of many
// presets that all share one name, and of as many distinct names; scanning the library;
// listing its packs; and filling the editor's preset box from it. It prints figures only.
//
// Runs in a temporary HOME of its own. With an X server it also opens the preset box's menus
// on the screen; the second argument "library" leaves the imports out:
//   source scripts/xvfb.sh && start_xvfb &&
//   build-release/benchmarks/orvane_preset_benchmark [number of presets, 20000 by default] [library]

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "EditorProbe.h"
#include "processor/QuenlorAudioProcessor.h"

namespace juce
{
// The framework's own message dispatch, which Linux builds export.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

void installHostXErrorHandler(); // tests/XErrorHandler.cpp

namespace
{
/** Seconds that `work` takes, the best of `runs`. */
double secondsFor (const std::function<void()>& work, int runs = 1)
{
    auto best = 1.0e9;

    for (int run = 0; run < runs; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min (best, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }

    return best;
}

/** A pack file of `count` complete presets of the processor's current sound, named by `nameOf`. */
juce::File writePack (QuenlorAudioProcessor& processor, const juce::File& file, int count,
                      const std::function<juce::String (int)>& nameOf)
{
    const auto preset = processor.presetManager.createPresetXml ("Pad", "Big");
    juce::XmlElement pack ("ORVANE42_PACK");
    pack.setAttribute ("name", "Big");
    pack.setAttribute ("version", 1);

    for (int i = 0; i < count; ++i)
    {
        auto* copy = new juce::XmlElement (*preset);
        copy->setAttribute ("name", nameOf (i));
        pack.addChildElement (copy);
    }

    if (! pack.writeTo (file))
    {
        std::fprintf (stderr, "could not write %s\n", file.getFullPathName().toRawUTF8());
        std::exit (1);
    }

    return file;
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + 1.0e-6 * (double) usage.ru_utime.tv_usec
         + (double) usage.ru_stime.tv_sec + 1.0e-6 * (double) usage.ru_stime.tv_usec;
}

/** Forgets the process's peak memory so far (Linux), so the next reading is the peak since. */
void resetPeakMemory()
{
    if (auto* file = std::fopen ("/proc/self/clear_refs", "w"))
    {
        std::fputs ("5", file);
        std::fclose (file);
    }
}

/** The process's peak resident memory since the last reset, in MB. */
double peakMegabytes()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    return status.fromFirstOccurrenceOf ("VmHWM:", false, false).trim().getDoubleValue() / 1024.0;
}

void importPack (QuenlorAudioProcessor& processor, const juce::File& pack, const char* what, int count)
{
    PresetManager::getUserPresetFolder().deleteRecursively();
    int imported = 0;
    resetPeakMemory();
    const auto cpuBefore = processCpuSeconds();
    const auto seconds = secondsFor ([&] { imported = processor.importPresets (pack); });
    std::printf ("import, %-22s %6d of %6d presets (%5.1f MB pack): %8.2f s (%.2f s of CPU), peak memory %.0f MB\n",
                 what, imported, count, (double) pack.getSize() / 1.0e6, seconds, processCpuSeconds() - cpuBefore,
                 peakMegabytes());
}

/** `count` preset files (not even XML: the scan does not open them), `perPack` to a pack folder. */
void writeLibrary (int count, int perPack)
{
    const auto folder = PresetManager::getUserPresetFolder();
    folder.deleteRecursively();

    for (int i = 0; i < count; ++i)
    {
        const auto file = folder.getChildFile ("Pack " + juce::String (i / perPack)).getChildFile ("Preset " + juce::String (i) + ".o42preset");
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("x");
    }
}

/** Seconds to open a menu on the screen: the framework builds its window with one component
    per entry there and then. The menu is closed again at once. */
double secondsToShow (juce::PopupMenu menu)
{
    const auto seconds = secondsFor ([&] { menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 100, 100, 10, 10 })); });
    juce::PopupMenu::dismissAllActiveMenus();

    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }

    return seconds;
}

/** The first submenu of a menu, not counting the factory categories, or null. */
const juce::PopupMenu* firstPackSubmenu (juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        if (items.getItem().subMenu != nullptr && items.getItem().text.startsWith ("Pack "))
            return items.getItem().subMenu.get();

    return nullptr;
}

void measureLibrary (QuenlorAudioProcessor& processor, int count, int perPack)
{
    writeLibrary (count, perPack);
    auto& manager = processor.presetManager;
    std::printf ("library of %d presets, %d to a pack:\n", count, perPack);

    const auto scan = secondsFor ([&] { processor.refreshUserPresets(); }, 3);
    std::printf ("  scan (refresh list)                      %8.3f s (%d listed)\n", scan, (int) manager.presets.size());

    juce::StringArray packs;
    const auto packNames = secondsFor ([&] { packs = manager.getPackNames(); }, 3);
    std::printf ("  pack names (save dialog, menu)           %8.3f s (%d packs)\n", packNames, packs.size());

    // The last preset current, as after loading it.
    processor.loadUserPreset ((int) manager.presets.size() - 1);

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    const auto open = secondsFor ([&] { editor.reset (processor.createEditor()); });
    std::printf ("  editor opened                            %8.3f s\n", open);

    EditorProbe probe (*dynamic_cast<QuenlorAudioProcessorEditor*> (editor.get()));
    const auto fill = secondsFor ([&] { probe.refreshPresetBox(); }, 3);
    std::printf ("  preset box filled                        %8.3f s (%d items)\n", fill, probe.presetBox().getNumItems());

    const auto tick = secondsFor ([&] { probe.tick(); }, 10);
    std::printf ("  editor timer tick                        %8.3f s\n", tick);

    const auto step = secondsFor ([&] { probe.prevPresetButton().onClick(); }, 1);
    std::printf ("  \"<\" clicked                              %8.3f s\n", step);

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
    {
        auto& root = *probe.presetBox().getRootMenu();
        std::printf ("  preset box's menu shown                  %8.3f s\n", secondsToShow (root));

        if (const auto* pack = firstPackSubmenu (root))
            std::printf ("  a pack's submenu shown                   %8.3f s (%d items)\n", secondsToShow (*pack), pack->getNumItems());
    }

    editor.reset();
}
} // namespace

int main (int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi (argv[1]) : 20000;
    const bool withImports = argc <= 2 || juce::String (argv[2]) != "library";
    installHostXErrorHandler();

    const auto home = juce::File::createTempFile ("orvane-bench-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    {
        juce::ScopedJuceInitialiser_GUI gui;
        QuenlorAudioProcessor processor;

        const auto inbox = home.getChildFile ("in");
        inbox.createDirectory();

        if (withImports)
        {
            const auto oneName = writePack (processor, inbox.getChildFile ("same.o42pack"), count, [] (int) { return juce::String ("Pad"); });
            importPack (processor, oneName, "all named \"Pad\":", count);
            oneName.deleteFile();

            const auto distinct = writePack (processor, inbox.getChildFile ("distinct.o42pack"), count,
                                             [] (int i) { return "Pad " + juce::String (i); });
            importPack (processor, distinct, "all names distinct:", count);
            distinct.deleteFile();
        }

        measureLibrary (processor, count, 100);
        measureLibrary (processor, count, 1);
        measureLibrary (processor, count, count);
    }

    home.deleteRecursively();
    return 0;
}
