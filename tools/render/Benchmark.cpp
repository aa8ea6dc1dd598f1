/*
 * Measures how fast the synth and its effects run, charging only this thread's CPU time around the
 * processing calls. Every whole-synth scenario gets a fresh processor and an OfflineRenderer,
 * renders in one-second chunks and yields audio seconds per CPU second. The effects are then timed
 * on their own, block by block on repeated noise, as nanoseconds per stereo sample. The printed
 * heading reports the kernels in force on entry, so they must be chosen before runBenchmarks is
 * called.
 */
#include "Benchmark.h"

#include <ctime>
#include <iomanip>

#include "OfflineRenderer.h"
#include "RenderSupport.h"
#include "processor/ParameterLayout.h"
#include "processor/QuenlorAudioProcessor.h"
#include "processor/effects/Chorus.h"
#include "processor/effects/ReverbSection.h"
#include "processor/effects/TapeEcho.h"
#include "processor/vector/WideKernels.h"

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchBlock = 512;

// Counts time this thread spends running, so being preempted does not inflate a result, and work
// done on other threads would not show up. Use the difference between two calls.
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

void setWorstCase (juce::AudioProcessorValueTreeState& state)
{
    for (int deck = 0; deck < 3; ++deck)
    {
        setPlainParameter (state, deckParamId (deck, ParamId::Deck::on), 1.0f);
        setPlainParameter (state, deckParamId (deck, ParamId::Deck::source), (float) Source::violins);
        setPlainParameter (state, deckParamId (deck, ParamId::Deck::filterType), (float) FilterType::arp24);
        setPlainParameter (state, deckParamId (deck, ParamId::Deck::resonance), 0.7f);
        setPlainParameter (state, deckParamId (deck, ParamId::Deck::filterEnvAmount), 1.0f);
    }

    setPlainParameter (state, ParamId::tapeAge, 0.8f);
    setPlainParameter (state, ParamId::tapeHiss, 0.5f);
    setPlainParameter (state, ParamId::chorusMode, 3.0f); // "I + II"
    setPlainParameter (state, ParamId::delayMix, 0.5f);
    setPlainParameter (state, ParamId::delayWobble, 1.0f);
    setPlainParameter (state, ParamId::delayPingPong, 1.0f);
    setPlainParameter (state, ParamId::reverbMix, 0.5f);
}

struct Scenario
{
    const char* title;
    const char* preset;
    const char* notes;
    bool worstCase;
};

// Needs at least one second, or nothing is timed and the result is 0/0. As an example, 20 s of
// audio that took 0.5 s of CPU time gives 40.
double realTimeFactor (const Scenario& scenario, int seconds)
{
    QuenlorAudioProcessor processor;
    processor.setCurrentProgram (findFactoryPreset (scenario.preset));

    if (scenario.worstCase)
        setWorstCase (processor.apvts);

    RenderTimeline timeline;
    makeScenario (scenario.notes, benchRate, 1.0, timeline);

    OfflineRenderer renderer (processor, benchRate, benchBlock, 120.0);

    // Render one second at a time into a buffer already in memory, so only the
    // processing is timed; the notes start in the first second and are held.
    juce::AudioBuffer<float> output (2, (int) benchRate);
    // Writing every sample makes the system back the buffer with memory before timing starts. The
    // value does not matter, since render clears the buffer.
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (output.getWritePointer (channel), 1.0f, output.getNumSamples());

    const juce::MidiBuffer none;
    double elapsed = 0.0;

    for (int second = 0; second < seconds; ++second)
    {
        const auto start = threadCpuSeconds();
        // Later calls pass no events, otherwise the notes would start again each second; the
        // renderer keeps its own position between calls. A call covers 48000 samples, that is 93
        // blocks of 512 and a last one of 384.
        renderer.render (second == 0 ? timeline.events : none, output);
        elapsed += threadCpuSeconds() - start;
    }

    return seconds / elapsed;
}

/** CPU nanoseconds per stereo sample of one effect (or all three) on noise. */
template <typename ProcessFunction>
double nanosecondsPerSample (int seconds, ProcessFunction&& process)
{
    juce::AudioBuffer<float> noise (2, (int) benchRate);
    // The fixed seed gives the same noise on every run, so results can be compared.
    juce::Random random (42);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (channel, i, random.nextFloat() * 0.5f - 0.25f);

    juce::AudioBuffer<float> block (2, benchBlock);
    // Integer division drops a partial block: 20 s gives 1875 blocks, while one second of noise
    // holds 93.
    const auto blocks = seconds * (int) benchRate / benchBlock;
    const auto blocksInNoise = noise.getNumSamples() / benchBlock;

    // The effects run here outside the processor, so denormals are switched off here too; decaying
    // feedback could otherwise slow the measurement.
    juce::ScopedNoDenormals noDenormals;
    double busy = 0.0;

    for (int b = 0; b < blocks; ++b)
    {
        // Wraps after 93 blocks, so block 93 reads from offset 0 again.
        const auto offset = (b % blocksInNoise) * benchBlock;
        // The effects write in place, so fresh input is copied in each time, outside the timed
        // span.
        block.copyFrom (0, 0, noise, 0, offset, benchBlock);
        block.copyFrom (1, 0, noise, 1, offset, benchBlock);

        const auto start = threadCpuSeconds();
        process (block.getWritePointer (0), block.getWritePointer (1), benchBlock);
        busy += threadCpuSeconds() - start;
    }

    // A left and right pair counts as one sample: 0.0096 s over 960000 samples is 10 ns.
    return busy * 1.0e9 / ((double) blocks * benchBlock);
}
} // namespace

void runBenchmarks (int secondsPerScenario, std::ostream& out)
{
    const Scenario scenarios[] = {
        { "Init, 8 held notes", "Init", "held8", false },
        { "Worst case, 16 held notes", "Init", "held16", true },
        { "Floating Cathedral, 16 held notes", "Floating Cathedral", "held16", false },
        { "Tape Organ, 16 held notes", "Tape Organ", "held16", false },
    };

    out << std::fixed << std::setprecision (1)
        << "Real-time factor at 48 kHz, 512-sample blocks, one thread, "
        << (wideKernelsOn() ? "wide" : "baseline") << " kernels (" << secondsPerScenario << " s of audio each):\n";

    for (const auto& scenario : scenarios)
        out << "  " << std::left << std::setw (36) << scenario.title
            << realTimeFactor (scenario, secondsPerScenario) << "x\n";

    Chorus chorus;
    TapeEcho echo;
    ReverbSection reverb;
    chorus.prepare (benchRate);
    echo.prepare (benchRate);
    reverb.prepare (benchRate);

    // The labels printed below name some of these settings, so change both together.
    const auto runChorus = [&] (float* l, float* r, int n) { chorus.process (l, r, n, 3); };
    const auto runEcho = [&] (float* l, float* r, int n) { echo.process (l, r, n, 380.0f, 0.38f, 0.45f, 1.0f, 0.5f, true); };
    const auto runReverb = [&] (float* l, float* r, int n) { reverb.process (l, r, n, 0.6f, 0.5f, 20.0f, 0.6f, 1.0f, 0.5f); };

    const auto chorusNs = nanosecondsPerSample (secondsPerScenario, runChorus);
    const auto echoNs = nanosecondsPerSample (secondsPerScenario, runEcho);
    const auto reverbNs = nanosecondsPerSample (secondsPerScenario, runReverb);
    // Runs in place, so the echo hears the chorus output and the reverb hears the echo. The
    // effects still hold the state left by their solo runs.
    const auto allNs = nanosecondsPerSample (secondsPerScenario, [&] (float* l, float* r, int n) {
        runChorus (l, r, n);
        runEcho (l, r, n);
        runReverb (l, r, n);
    });

    out << "Effects alone at 48 kHz, 512-sample blocks (ns per stereo sample):\n"
        << "  chorus \"I + II\"                    " << chorusNs << "\n"
        << "  tape echo (wobble 1, ping-pong)     " << echoNs << "\n"
        << "  reverb                              " << reverbNs << "\n"
        << "  all three in series                 " << allNs << "\n"
        << std::flush;
}
