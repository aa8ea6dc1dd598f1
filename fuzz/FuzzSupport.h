#pragma once

// What every harness needs once per process: a temporary HOME (so no input ever reaches the
// real user's documents), the framework initialised, and a processor ready to play.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "OutsideInputReplay.h"

namespace fuzz
{
inline void setUpProcess()
{
    static bool done = false;

    if (done)
        return;

    done = true;
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-fuzz-home-XXXXXX").string();

    if (::mkdtemp (pattern.data()) == nullptr)
        std::abort();

    ::setenv ("HOME", pattern.c_str(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    ::unsetenv ("XDG_DATA_HOME");

    // Kept for the whole process; the fuzzer ends it without unwinding.
    new juce::ScopedJuceInitialiser_GUI();
}

/** The user's preset folder, emptied. */
inline juce::File freshPresetFolder()
{
    auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    documents.deleteRecursively();
    return documents.getChildFile ("ORVANE 42/Presets");
}

inline juce::File home()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
}
} // namespace fuzz
