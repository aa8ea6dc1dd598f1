// render: plays the synth offline and writes a WAV file, or measures its speed.
// Development tooling for tests, benchmarks and listening checks.

#include <iostream>

#include "Benchmark.h"
#include "OfflineRenderer.h"
#include "RenderSupport.h"
#include "presets/FactoryPresets.h"
#include "processor/QuenlorAudioProcessor.h"
#include "processor/vector/WideKernels.h"

namespace
{
const char* const usage =
    "usage: render [options] --out FILE.wav\n"
    "       render --bench [SECONDS]\n"
    "       render --list-presets\n"
    "       render --list-kernels     the kernel builds this processor runs\n"
    "options:\n"
    "  --preset NAME|NUMBER   factory preset by name or 0-based program number (default Init)\n"
    "  --scenario NAME        built-in notes: chord (default), held8, held16\n"
    "  --midi FILE            play a standard MIDI file instead of a scenario\n"
    "  --seconds S            length to render (default: the scenario's 5 s, or the\n"
    "                         MIDI file's last event plus the synth's tail)\n"
    "  --rate HZ              sample rate (default 48000)\n"
    "  --block N              block size in samples (default 512)\n"
    "  --tempo BPM            the host tempo given through the play head (default 120)\n"
    "  --set ID=VALUE         set a parameter to a plain value after the preset (repeatable)\n"
    "  --kernels wide|baseline  the engine's kernels: wide (AVX2, the default where the\n"
    "                         processor has it, an error elsewhere) or baseline (any\n"
    "                         x86-64); before --bench too\n";

// Returns the exit code, so a caller can report an error and leave with one return statement.
int fail (const juce::String& message)
{
    std::cerr << "render: " << message << "\n"
              << usage;
    return 1;
}

// Zero seconds means no length was given: a MIDI timeline then keeps the length set by
// loadMidiFile, and a scenario is handed the 0.
struct Options
{
    juce::String preset { "Init" }, scenario { "chord" }, outPath;
    juce::File midiFile;
    double seconds = 0.0, sampleRate = 48000.0, tempo = 120.0;
    int blockSize = 512;
    juce::StringPairArray parameters;
};

// Returns the process exit code. The preset is loaded first, the parameter overrides go on top,
// and the timeline then fixes the output length before anything is rendered.
int render (const Options& options)
{
    QuenlorAudioProcessor processor;

    // A negative index means not found. It is rejected here because the index selects the program
    // and later looks up the name for the closing message.
    const auto presetIndex = findFactoryPreset (options.preset);
    if (presetIndex < 0)
        return fail ("no factory preset \"" + options.preset + "\"");

    processor.setCurrentProgram (presetIndex);

    // Overrides come after the preset so that they win. If an ID was given twice, the last value
    // holds, and text that is not a number reads as 0.
    for (const auto& id : options.parameters.getAllKeys())
        if (! setPlainParameter (processor.apvts, id, options.parameters[id].getFloatValue()))
            return fail ("no parameter \"" + id + "\"");

    RenderTimeline timeline;

    // A MIDI file takes precedence, so a scenario name given with it is ignored.
    if (options.midiFile != juce::File())
    {
        if (! loadMidiFile (options.midiFile, options.sampleRate, processor.getTailLengthSeconds(), timeline))
            return fail ("cannot read the MIDI file " + options.midiFile.getFullPathName());

        // Replaces the length derived from the file: 2.5 s at 44100 Hz is 110250 samples. Events
        // past a shorter end are left out by the renderer.
        if (options.seconds > 0.0)
            timeline.numSamples = (int) std::lround (options.seconds * options.sampleRate);
    }
    else if (! makeScenario (options.scenario, options.sampleRate, options.seconds, timeline))
    {
        return fail ("no scenario \"" + options.scenario + "\" (" + getScenarioNames().joinIntoString (", ") + ")");
    }

    juce::AudioBuffer<float> output (2, timeline.numSamples);
    {
        // The inner scope ends the renderer before the file is written, which releases the
        // processor's resources and detaches the play head.
        OfflineRenderer renderer (processor, options.sampleRate, options.blockSize, options.tempo);
        renderer.render (timeline.events, output);
    }

    // A relative path is resolved against the working directory, and an absolute one is used as it
    // is.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (options.outPath);
    if (! writeWavFile (file, output, options.sampleRate))
        return fail ("cannot write " + file.getFullPathName());

    std::cout << "wrote " << file.getFullPathName() << ": " << timeline.numSamples << " samples, 2 channels, "
              << options.sampleRate << " Hz, preset \"" << getFactoryPresets()[(size_t) presetIndex].name << "\"\n";
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // Declared first so that JUCE's message manager exists before the processor is created and
    // outlives it.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    Options options;
    juce::StringArray args;
    // Decoding as UTF-8 keeps non-ASCII file and preset names intact.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // Arguments take effect from left to right. The kernel choice applies at once and the list,
    // bench and help options return at once, so --kernels has to precede --bench; the other
    // options are collected for render.
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        // Without a following value this test fails and the argument falls through to the missing
        // value error below.
        if (arg == "--kernels" && i + 1 < args.size())
        {
            const auto& kernels = args[++i];
            if (kernels != "wide" && kernels != "baseline")
                return fail ("no kernels \"" + kernels + "\" (wide, baseline)");

            setWideKernels (kernels == "wide");
            // Reading the state back after asking for the wide kernels shows whether the request
            // took hold.
            if (kernels == "wide" && ! wideKernelsOn())
                return fail ("this processor has no AVX2, so the wide kernels cannot run here");

            continue;
        }

        if (arg == "--list-kernels")
        {
            // Asks for the wide kernels merely to find out whether they can run; the program exits
            // right after, so the setting need not be restored.
            setWideKernels (true);
            std::cout << "baseline\n"
                      << (wideKernelsOn() ? "wide\n" : "");
            return 0;
        }

        if (arg == "--bench")
        {
            // The number is optional. A missing, non-numeric, zero or negative one gives the
            // default of 20 seconds.
            const auto seconds = i + 1 < args.size() ? args[i + 1].getIntValue() : 0;
            runBenchmarks (seconds > 0 ? seconds : 20, std::cout);
            return 0;
        }

        if (arg == "--list-presets")
        {
            const auto& presets = getFactoryPresets();
            for (size_t p = 0; p < presets.size(); ++p)
                std::cout << p << "\t" << presets[p].category << "\t" << presets[p].name << "\n";
            return 0;
        }

        if (arg == "--help" || arg == "-h")
        {
            std::cout << usage;
            return 0;
        }

        // Every argument that gets this far needs a value, so an unknown option in last place is
        // also reported as missing one.
        if (i + 1 >= args.size())
            return fail ("missing value after " + arg);

        // The next argument is taken whatever it looks like, even another option. For --set it is
        // split at the first equals sign; without one it ends as an unknown option.
        const auto value = args[++i];

        // clang-format off
        if (arg == "--preset")          options.preset = value;
        else if (arg == "--scenario")   options.scenario = value;
        else if (arg == "--midi")       options.midiFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (arg == "--seconds")    options.seconds = value.getDoubleValue();
        else if (arg == "--rate")       options.sampleRate = value.getDoubleValue();
        else if (arg == "--block")      options.blockSize = value.getIntValue();
        else if (arg == "--tempo")      options.tempo = value.getDoubleValue();
        else if (arg == "--out" || arg == "-o") options.outPath = value;
        else if (arg == "--set" && value.contains ("="))
            options.parameters.set (value.upToFirstOccurrenceOf ("=", false, false),
                                    value.fromFirstOccurrenceOf ("=", false, false));
        else
            return fail ("unknown option " + arg + " " + value);
        // clang-format on
    }

    // Checked after the loop, so the list, bench and help options work without an output file.
    if (options.outPath.isEmpty())
        return fail ("no output file given");

    // Unreadable numbers parse as 0 and are caught here. A block size of 0 would keep the
    // renderer's loop from advancing, and the rate is a divisor in the play head.
    if (options.sampleRate < 8000.0 || options.blockSize < 1 || options.tempo <= 0.0)
        return fail ("the rate must be at least 8000 Hz, the block at least 1 sample and the tempo above 0");

    return render (options);
}
