// Cost of sounding voices, reported in nanoseconds per voice and output sample: one voice
// alone, and 4 or 16 rendered as one group (as the processor renders its voices), in the
// kernels this processor runs and in the baseline ones.

#include <vector>

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "processor/vector/WideKernels.h"
#include "processor/voice/Voice.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int violins = 2;
constexpr int arp24 = 1;

/** Voices with three "Violins" decks through "ARP 24" filters, with tape age and hiss on, held
    in sustain; range (0) voices in a group, range (1) 1 for the wide kernels where the
    processor has them, 0 for the baseline. */
void violinVoices (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numVoices = (int) state.range (0);
    setWideKernels (state.range (1) != 0);

    Voice::Decks decks;
    for (size_t d = 0; d < decks.size(); ++d)
    {
        decks[d].on = true;
        decks[d].source = violins;
        decks[d].filterType = arp24;
        decks[d].filterEnvAmount = 0.4f;
        decks[d].pan = (float) d - 1.0f;
        decks[d].fine = 5.0f * (float) d;
    }

    GlobalVoiceSettings global;
    global.tapeAge = 0.5f;
    global.tapeHiss = 0.5f;

    std::vector<Voice> voices ((size_t) numVoices);
    std::vector<Voice*> group;
    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = voices[(size_t) v];
        voice.setSampleRate (sampleRate);
        voice.startNote (48 + 2 * v, 0.8f, decks, global, -1.0, (uint32_t) v + 1u);
        group.push_back (&voice);
    }

    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize), lfo ((size_t) blockSize, 0.25f);

    for (auto _ : state)
    {
        Voice::renderGroup (group.data(), numVoices, left.data(), right.data(), blockSize, decks, global, lfo.data(),
                            0.0f, 0.0f, 1.0f);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }

    state.SetLabel (wideKernelsOn() ? "wide kernels" : "baseline kernels");
    setWideKernels (true);

    // Seconds per voice and sample, printed with its SI prefix ("n" for nanoseconds).
    state.counters["time_per_voice_sample"] = benchmark::Counter (
        (double) state.iterations() * blockSize * numVoices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (violinVoices)->ArgsProduct ({ { 1, 4, 16 }, { 1, 0 } })->ArgNames ({ "voices", "wide" });

BENCHMARK_MAIN();
