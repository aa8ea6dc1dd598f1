// What the open editor costs the message thread: the painting that one reel tick asks for,
// and the thread's share of a core over 10 s in a real window, first idle, then with 16
// notes held while another thread plays blocks in real time. An empty window's share comes
// first, as the framework's floor. It prints figures only.
//
// Needs an X server (scripts/xvfb.sh starts one):
//   source scripts/xvfb.sh && start_xvfb && build-tests/benchmarks/orvane_editor_benchmark

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ReelView.h"
#include "processor/QuenlorAudioProcessor.h"

namespace juce
{
// The framework's own message dispatch, which Linux builds export.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

void installHostXErrorHandler(); // tests/XErrorHandler.cpp

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

double threadCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return (double) usage.ru_utime.tv_sec + 1.0e-6 * (double) usage.ru_utime.tv_usec
         + (double) usage.ru_stime.tv_sec + 1.0e-6 * (double) usage.ru_stime.tv_usec;
}

/** Runs the message loop for `seconds` and returns the share of one core it used. */
double runMessageLoopFor (double seconds)
{
    bool finished = false;
    juce::Timer::callAfterDelay ((int) (seconds * 1000.0), [&finished] { finished = true; });

    const auto cpuBefore = threadCpuSeconds();
    const auto start = juce::Time::getMillisecondCounterHiRes();

    while (! finished)
        juce::dispatchNextMessageOnSystemQueue (false);

    const auto wall = 0.001 * (juce::Time::getMillisecondCounterHiRes() - start);
    return (threadCpuSeconds() - cpuBefore) / wall;
}

/** Plays blocks at the pace a sound card would ask for them, holding 16 notes. */
class AudioPlayer : public juce::Thread
{
public:
    explicit AudioPlayer (juce::AudioProcessor& p) : juce::Thread ("audio"), processor (p) {}

    void run() override
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int note = 0; note < 16; ++note)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * note, (juce::uint8) 100), 0);

        const auto blockMs = 1000.0 * blockSize / sampleRate;
        auto due = juce::Time::getMillisecondCounterHiRes();

        while (! threadShouldExit())
        {
            processor.processBlock (buffer, midi);
            midi.clear();

            due += blockMs;
            const auto wait = due - juce::Time::getMillisecondCounterHiRes();
            if (wait > 1.0)
                juce::Thread::sleep ((int) wait);
        }
    }

private:
    juce::AudioProcessor& processor;
};

void findReels (juce::Component& parent, std::vector<ReelView*>& reels)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* reel = dynamic_cast<ReelView*> (child))
            reels.push_back (reel);
        findReels (*child, reels);
    }
}

/** Milliseconds to paint the window areas of the four reels, as a peer repaints them: the
    editor and its children, clipped to each area in turn. */
double paintMillisecondsPerReelTick (juce::Component& editor, const std::vector<ReelView*>& reels)
{
    juce::Image image (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true);

    const auto paintOnce = [&] {
        for (auto* reel : reels)
        {
            juce::Graphics g (image);
            g.reduceClipRegion (editor.getLocalArea (reel, reel->getLocalBounds()));
            editor.paintEntireComponent (g, true);
        }
    };

    for (int i = 0; i < 20; ++i)
        paintOnce();

    constexpr int rounds = 300;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < rounds; ++i)
        paintOnce();
    return (juce::Time::getMillisecondCounterHiRes() - start) / rounds;
}
} // namespace

int main()
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::fprintf (stderr, "needs an X server: source scripts/xvfb.sh && start_xvfb\n");
        return 1;
    }

    // A throw-away HOME: the processor scans the user preset folder at once.
    std::string home = (std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX").string();
    if (::mkdtemp (home.data()) == nullptr)
        return 1;
    ::setenv ("HOME", home.c_str(), 1);
    ::setenv ("JUCE_FONT_PATH", "/usr/share/fonts/truetype/dejavu", 0);

    installHostXErrorHandler();

    {
        juce::ScopedJuceInitialiser_GUI juce;

        {
            // The framework's own share: an empty window of the same size with a tooltip
            // window, as the editor has, polling the mouse.
            struct EmptyWindow : public juce::Component
            {
                void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
            };

            EmptyWindow window;
            juce::TooltipWindow tooltips { &window, 600 };
            window.setBounds (40, 30, 1400, 846);
            window.addToDesktop (0);
            window.setVisible (true);
            runMessageLoopFor (1.0);
            std::printf ("message thread, empty window idle for 10 s: %.2f %% of one core\n",
                         100.0 * runMessageLoopFor (10.0));
            window.removeFromDesktop();
        }

        QuenlorAudioProcessor processor;
        processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        juce::Component window;
        window.setBounds (40, 30, editor->getWidth(), editor->getHeight());
        window.addAndMakeVisible (*editor);
        window.addToDesktop (0);
        window.setVisible (true);

        runMessageLoopFor (1.0); // first paint of the whole window

        std::vector<ReelView*> reels;
        findReels (*editor, reels);
        std::printf ("paint per reel tick (%d reel areas): %.3f ms\n", (int) reels.size(),
                     paintMillisecondsPerReelTick (*editor, reels));

        std::printf ("message thread, editor open and idle for 10 s: %.2f %% of one core\n",
                     100.0 * runMessageLoopFor (10.0));

        AudioPlayer player (processor);
        player.startThread();
        runMessageLoopFor (1.0); // the notes reach their sustain
        const auto busy = runMessageLoopFor (10.0);
        std::printf ("message thread, 16 notes held for 10 s (%d voices sounding): %.2f %% of one core\n",
                     processor.activeVoiceCount.load(), 100.0 * busy);
        player.stopThread (2000);

        processor.editorBeingDeleted (editor.get());
        window.removeChildComponent (editor.get());
        editor.reset();
        window.removeFromDesktop();
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return 0;
}
