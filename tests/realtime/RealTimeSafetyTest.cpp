#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <thread>

#include "ProcessorRig.h"

// The audio thread must not touch the heap once the processor is prepared. This program
// routes the C allocator (which operator new, juce::HeapBlock and everything else reach in
// the end) through a counter that counts only on a thread that has marked itself as being
// inside a block. Replacing the allocator is why these tests are a program of their own: a
// sanitizer brings its own allocator, and no other test should run on top of this one.

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
}

namespace
{
// Only the marked thread counts, so the count needs no atomics, and each scope reads its own
// share of it: no test sees another's allocations, whatever order the tests run in.
thread_local bool countingAllocations = false;
thread_local int allocationsCounted = 0;

void noteAllocation() noexcept
{
    if (countingAllocations)
        ++allocationsCounted;
}

/** Marks this thread as the audio thread while it lives, and counts its allocations. */
class AudioThreadScope
{
public:
    AudioThreadScope() : countAtStart (allocationsCounted) { countingAllocations = true; }
    ~AudioThreadScope() { countingAllocations = false; }

    /** The allocations this thread has made since the scope began. */
    int allocations() const noexcept { return allocationsCounted - countAtStart; }

private:
    const int countAtStart;
};
} // namespace

extern "C"
{
    void* malloc (size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : ENOMEM;
    }
}

namespace
{
class Blocks : public ::testing::TestWithParam<double>
{
};

/** A random channel message that the plug-in acts on, on any channel. */
juce::MidiMessage randomMessage (juce::Random& random)
{
    const int channel = random.nextInt ({ 1, 17 });
    const int note = random.nextInt ({ 20, 109 });

    switch (random.nextInt (10))
    {
        case 0:
        case 1:
        case 2: return juce::MidiMessage::noteOn (channel, note, (juce::uint8) random.nextInt ({ 1, 128 }));
        case 3:
        case 4: return juce::MidiMessage::noteOff (channel, note);
        case 5: return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 0);
        case 6: return juce::MidiMessage::pitchWheel (channel, random.nextInt (16384));
        case 7: return juce::MidiMessage::controllerEvent (channel, 1, random.nextInt (128));
        case 8: return juce::MidiMessage::controllerEvent (channel, 64, random.nextInt (128));
        default:
        {
            const int controllers[] = { 120, 123, 7, 74 };
            return juce::MidiMessage::controllerEvent (channel, controllers[random.nextInt (4)], random.nextInt (128));
        }
    }
}

int randomBlockSize (juce::Random& random)
{
    // Mostly short and ordinary blocks, with the extremes now and then.
    switch (random.nextInt (8))
    {
        case 0: return 1;
        case 1: return 4096;
        case 2: return random.nextInt ({ 2, 64 });
        default: return random.nextInt ({ 64, 1025 });
    }
}
} // namespace

TEST_P (Blocks, AllocateNothingAndStayFinite)
{
    const double sampleRate = GetParam();
    juce::Random random (0x5eed + (juce::int64) sampleRate);

    ProcessorRig rig (sampleRate, 512);
    auto& processor = rig.processor;
    const auto& parameters = processor.getParameters();

    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    // The first block longer than the prepared size may grow the buffers, once: the
    // longest block, with the reverb on so that its work buffers grow too.
    rig.set ("REV_MIX", 0.5f);
    processor.processBlock (buffer, midi);

    const auto totalSamples = (juce::int64) (4.0 * sampleRate);
    juce::int64 rendered = 0;
    int blocks = 0, allocations = 0, nonFinite = 0;
    float loudest = 0.0f;

    while (rendered < totalSamples)
    {
        const int n = randomBlockSize (random);

        // The host moves parameters between blocks, anywhere in their ranges.
        for (int changes = random.nextInt (4); --changes >= 0;)
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());

        midi.clear();
        for (int events = random.nextInt (8); --events >= 0;)
            midi.addEvent (randomMessage (random), random.nextInt (n + 1));

        buffer.setSize (2, n, false, false, true);

        {
            const AudioThreadScope scope;
            processor.processBlock (buffer, midi);
            allocations += scope.allocations();
        }

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto* x = buffer.getReadPointer (channel);
            for (int i = 0; i < n; ++i)
            {
                nonFinite += std::isfinite (x[i]) ? 0 : 1;
                loudest = std::max (loudest, std::abs (x[i]));
            }
        }

        rendered += n;
        ++blocks;
    }

    EXPECT_EQ (allocations, 0) << "over " << blocks << " blocks";
    EXPECT_EQ (nonFinite, 0);
    EXPECT_LE (loudest, 1.0f);
    EXPECT_GT (loudest, 0.0f); // the random notes did play
}

TEST (RealTimeSafetyCounter, SeesEachAllocationOnTheMarkedThreadOnly)
{
    // A second thread, started before anything is counted, allocates while the scope lives.
    std::atomic<bool> go { false }, done { false };
    std::thread other ([&] {
        while (! go.load())
            std::this_thread::yield();
        auto elsewhere = std::make_unique<int> (5);
        done = *elsewhere == 5;
    });

    {
        const AudioThreadScope scope;
        juce::HeapBlock<float> block (1000);
        auto owned = std::make_unique<int> (3);
        ASSERT_EQ (*owned, 3);
        EXPECT_EQ (scope.allocations(), 2);

        go = true;
        while (! done.load())
            std::this_thread::yield();
        EXPECT_EQ (scope.allocations(), 2);
    }

    other.join();
}

INSTANTIATE_TEST_SUITE_P (RealTimeSafety, Blocks, ::testing::Values (44100.0, 48000.0, 96000.0, 192000.0),
                          [] (const ::testing::TestParamInfo<double>& param) {
                              return "At" + std::to_string ((int) param.param) + "Hz";
                          });
