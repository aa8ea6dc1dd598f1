// Cost of one sounding voice, reported in nanoseconds per output sample.

#include <vector>

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "processor/voice/Voice.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int violins = 2;
constexpr int arp24 = 1;

/** Three "Violins" decks through "ARP 24" filters, with tape age and hiss on, held in sustain. */
void voiceWithThreeViolinDecks (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;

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

    Voice voice;
    voice.setSampleRate (sampleRate);
    voice.startNote (60, 0.8f, decks, global, -1.0, 1);

    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize), lfo ((size_t) blockSize, 0.25f);

    for (auto _ : state)
    {
        voice.render (left.data(), right.data(), blockSize, decks, global, lfo.data(), 0.0f, 0.0f, 1.0f);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }

    // Seconds per sample, printed with its SI prefix ("n" for nanoseconds).
    state.counters["time_per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (voiceWithThreeViolinDecks);

BENCHMARK_MAIN();
