// Importing a file into the user preset library, as a preset file and as a pack file.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::setUpProcess();
    static QuenlorAudioProcessor processor;

    fuzz::freshPresetFolder();

    for (const auto* name : { "in.o42preset", "in.o42pack" })
        processor.importPresets (outside::writeBytes (fuzz::home().getChildFile (name), data, size));

    return 0;
}
