// Loading a preset file that lies in the user preset folder, and exporting its pack.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::setUpProcess();
    static QuenlorAudioProcessor processor;

    const auto folder = fuzz::freshPresetFolder();
    outside::writeBytes (folder.getChildFile ("Pack/in.o42preset"), data, size);
    processor.refreshUserPresets();

    if (processor.presetManager.presets.size() != 1 || ! processor.loadUserPreset (0))
        return 0;

    for (auto* parameter : processor.getParameters())
        if (! std::isfinite (parameter->getValue()))
            std::abort();

    processor.presetManager.exportPack ("Pack", fuzz::home().getChildFile ("out.o42pack"));
    return 0;
}
