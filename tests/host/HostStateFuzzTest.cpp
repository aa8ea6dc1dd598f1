// Corrupted project files: states the plug-in wrote, mutated in many deterministic ways, are
// handed to the bundle through IComponent::setState and IEditController::setComponentState as
// a host restores a project, and each is followed by a played chord. None may crash or hang
// the host or make the sound non-finite, and a state that must be rejected changes nothing.

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "RawVst3Plugin.h"

namespace
{
constexpr int blockSize = 128;
const char* const trailerId = "JUCEPrivateData";
constexpr size_t trailerIdSize = 15;

/** Where the parts of a state lie: the plug-in's own blob ("VC2!", its text length L, the
    text, a 0 byte), then the framework's trailer (a 0 int64, its private data, the private
    data's length as an int64, and its identifier). */
struct Layout
{
    size_t size = 0;
    size_t pluginSize = 0;   // the plug-in's blob, from byte 0
    size_t lengthOffset = 0; // the trailer's length field
    juce::uint64 privateSize = 0;

    static Layout of (const juce::MemoryBlock& state)
    {
        Layout layout;
        layout.size = state.getSize();
        layout.lengthOffset = layout.size - trailerIdSize - 8;
        std::memcpy (&layout.privateSize, (const char*) state.getData() + layout.lengthOffset, 8);
        layout.pluginSize = layout.lengthOffset - (size_t) layout.privateSize - 8;
        return layout;
    }

    /** The largest trailer length that still fits in front of the trailer's fixed parts. */
    juce::uint64 largestFittingLength() const { return (juce::uint64) (lengthOffset - 8); }
};

void writeUint64 (juce::MemoryBlock& state, size_t offset, juce::uint64 value)
{
    state.copyFrom (&value, (int) offset, 8);
}

void writeUint32 (juce::MemoryBlock& state, size_t offset, juce::uint32 value)
{
    state.copyFrom (&value, (int) offset, 4);
}

enum class Expect
{
    anything,     // accepted or rejected, as long as nothing breaks
    rejected,     // must change no parameter
    pluginRejects // the plug-in's part must change none of its parameters (the framework's
                  // intact trailer may still set its own Bypass)
};

struct Mutation
{
    juce::MemoryBlock state;
    Expect expect;
    juce::String what;
};

/** Every kind of damage, each many times with seeded choices. */
std::vector<Mutation> mutate (const juce::MemoryBlock& base, juce::Random& random)
{
    const auto layout = Layout::of (base);
    std::vector<Mutation> out;
    const auto add = [&] (juce::MemoryBlock state, Expect expect, juce::String what) {
        out.push_back ({ std::move (state), expect, std::move (what) });
    };

    // The trailer's length, grown: huge values, values just past the data, and random ones.
    std::vector<juce::uint64> grown { 0x7fffffffull, 0x80000000ull, 0x100000000ull + 29, 0x7fffffffffffffffull,
                                      0xffffffffffffffffull, 0x8000000000000000ull, 0xffffffffull,
                                      (juce::uint64) layout.size, (juce::uint64) layout.size + 1 };
    for (juce::uint64 k = 1; k <= 48; ++k)
        grown.push_back (layout.largestFittingLength() + k);
    for (int i = 0; i < 40; ++i)
        grown.push_back (layout.largestFittingLength() + 1 + ((juce::uint64) random.nextInt64() >> (1 + random.nextInt (63))));

    for (const auto length : grown)
    {
        auto state = base;
        writeUint64 (state, layout.lengthOffset, length);
        add (state, Expect::rejected, "trailer length " + juce::String ((juce::int64) length));
    }

    // The trailer's length, shrunk: the plug-in's part then ends inside the trailer.
    for (juce::uint64 k = 1; k <= juce::jmin<juce::uint64> (24, layout.privateSize); ++k)
    {
        auto state = base;
        writeUint64 (state, layout.lengthOffset, layout.privateSize - k);
        add (state, Expect::anything, "trailer length shrunk by " + juce::String ((int) k));
    }

    // The plug-in's own length field: grown, shrunk, zero and negative.
    juce::uint32 textLength = 0;
    std::memcpy (&textLength, (const char*) base.getData() + 4, 4);
    for (const auto length : { 0u, 0x80000000u, 0xffffffffu, 0xfffffff0u })
    {
        auto state = base;
        writeUint32 (state, 4, length);
        add (state, Expect::pluginRejects, "text length " + juce::String ((juce::int64) length));
    }
    for (const auto length : { 1u, textLength - 1, textLength + 1, textLength + 2, textLength + 9, textLength + 40,
                               (juce::uint32) layout.size, 0x7fffffffu, (juce::uint32) random.nextInt (1 << 20) })
    {
        auto state = base;
        writeUint32 (state, 4, length);
        add (state, Expect::anything, "text length " + juce::String ((juce::int64) length));
    }

    // A broken magic: the plug-in's part is not its blob.
    for (int i = 0; i < 4; ++i)
    {
        auto state = base;
        static_cast<char*> (state.getData())[random.nextInt (4)] ^= (char) (1 << random.nextInt (8));
        add (state, Expect::pluginRejects, "magic");
    }

    // Bit flips in the trailer, and in the plug-in's framing around its text: its magic, its
    // length and its closing 0 byte. (Damage inside the text is the XML reader's business, and
    // its own tests mutate it.)
    const int framing[] = { 0, 1, 2, 3, 4, 5, 6, 7, (int) layout.pluginSize - 1 };
    for (int i = 0; i < 500; ++i)
    {
        auto state = base;
        const auto flips = 1 + random.nextInt (8);
        const auto trailerOnly = i % 2 == 0;
        for (int f = 0; f < flips; ++f)
        {
            const auto offset = trailerOnly || random.nextBool()
                                  ? (int) layout.pluginSize + random.nextInt ((int) (layout.size - layout.pluginSize))
                                  : framing[random.nextInt ((int) std::size (framing))];
            static_cast<char*> (state.getData())[offset] ^= (char) (1 << random.nextInt (8));
        }
        add (state, Expect::anything, trailerOnly ? "trailer bit flips" : "framing and trailer bit flips");
    }

    // Truncations, anywhere and close to the end.
    for (int i = 0; i < 60; ++i)
    {
        auto state = base;
        const auto keep = i < 30 ? (size_t) random.nextInt ((int) layout.size) : layout.size - 1 - (size_t) random.nextInt (48);
        state.setSize (keep);
        add (state, Expect::anything, "truncated to " + juce::String ((int) keep));
    }

    // Bytes inserted or removed in the framing or the trailer, which moves the trailer's parts
    // against each other and against the end.
    for (int i = 0; i < 60; ++i)
    {
        const auto at = random.nextBool() ? (size_t) random.nextInt (9)
                                          : layout.pluginSize - 1 + (size_t) random.nextInt ((int) (layout.size - layout.pluginSize + 1));
        const auto count = (size_t) (1 + random.nextInt (16));
        juce::MemoryBlock state;
        state.append (base.getData(), at);
        if (i % 2 == 0)
        {
            for (size_t b = 0; b < count; ++b)
            {
                const auto byte = (char) random.nextInt (256);
                state.append (&byte, 1);
            }
            state.append ((const char*) base.getData() + at, layout.size - at);
        }
        else if (at + count < layout.size)
        {
            state.append ((const char*) base.getData() + at + count, layout.size - at - count);
        }
        add (state, Expect::anything, i % 2 == 0 ? "bytes inserted" : "bytes removed");
    }

    // Noise of every size, with and without a trailer of any length behind it.
    for (int i = 0; i < 40; ++i)
    {
        juce::MemoryBlock state ((size_t) random.nextInt (i < 20 ? 64 : 4096));
        random.fillBitsRandomly (state.getData(), state.getSize());
        const auto withTrailer = i % 2 == 0;
        if (withTrailer)
        {
            const juce::uint64 zero = 0;
            const auto length = (juce::uint64) random.nextInt64();
            state.append (&zero, 8);
            state.append (&length, 8);
            state.append (trailerId, trailerIdSize);
        }
        add (state, withTrailer ? Expect::rejected : Expect::anything, "noise");
    }

    return out;
}

/** Ends the process when the loop stops making progress: a hang counts as a failure. */
class Watchdog
{
public:
    explicit Watchdog (std::chrono::seconds limitIn) : limit (limitIn), thread ([this] { watch(); }) {}

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        wake.notify_one();
        thread.join();
    }

    void progress (const juce::String& what)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        current = what;
        lastProgress = std::chrono::steady_clock::now();
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex);
        while (! finished)
        {
            wake.wait_for (lock, std::chrono::seconds (1));
            if (! finished && std::chrono::steady_clock::now() - lastProgress > limit)
            {
                std::fprintf (stderr, "state restore hangs on: %s\n", current.toRawUTF8());
                std::abort();
            }
        }
    }

    std::chrono::seconds limit;
    std::mutex mutex;
    std::condition_variable wake;
    bool finished = false;
    juce::String current;
    std::chrono::steady_clock::time_point lastProgress = std::chrono::steady_clock::now();
    std::thread thread;
};

/** The host's values of the plug-in's parameters, and of the framework's Bypass unless told. */
std::vector<double> hostValues (const RawVst3Plugin& plugin, bool withBypass = true)
{
    auto values = plugin.getControllerValues();
    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto& parameter = plugin.getParameters()[i];
        if (parameter.isMidiController || (! withBypass && parameter.title == "Bypass"))
            values[i] = 0.0;
    }
    return values;
}
} // namespace

TEST (HostStateFuzz, MutatedStatesNeitherCrashNorHangNorBreakTheSound)
{
    RawVst3Plugin plugin (48000.0, blockSize);
    ASSERT_TRUE (plugin.isLoaded());

    // The states to damage: the first program as it starts, two programs with changes, one
    // of them bypassed (its trailer then says so).
    std::vector<juce::MemoryBlock> bases;
    bases.push_back (plugin.getState());
    {
        RawVst3Plugin source (48000.0, blockSize);
        const auto program = source.getProgramParameter();
        source.setParameter (program, 12.0 / 60.0);
        source.process (blockSize);
        source.setParameter (source.findParameter ("Delay Mix"), 0.7);
        source.setParameter (source.findParameter ("Deck 2 On"), 0.36);
        source.process (blockSize);
        bases.push_back (source.getState());

        source.setParameter (program, 45.0 / 60.0);
        source.process (blockSize);
        source.setParameter (source.findParameter ("Bypass"), 1.0);
        source.setParameter (source.findParameter ("Reverb Mix"), 0.9);
        source.process (blockSize);
        bases.push_back (source.getState());
    }

    // A state that differs from every base: what a rejected state must leave in place.
    plugin.setParameter (plugin.getProgramParameter(), 25.0 / 60.0);
    plugin.process (blockSize);
    plugin.setParameter (plugin.findParameter ("Volume (dB)"), 0.1);
    plugin.setParameter (plugin.findParameter ("Tape Age"), 0.9);
    plugin.process (blockSize);
    const auto marker = plugin.getState();
    plugin.setState (marker); // the host's values as the plug-in's own, at their precision
    const auto markerValues = hostValues (plugin);
    const auto markerPluginValues = hostValues (plugin, false);

    for (const auto& base : bases)
    {
        ASSERT_GT (base.getSize(), 40u);
        ASSERT_EQ (std::memcmp ((const char*) base.getData() + base.getSize() - trailerIdSize, trailerId, trailerIdSize), 0);
        ASSERT_NE (base, marker);
    }

    juce::Random random (0x0a42);
    Watchdog watchdog (std::chrono::seconds (60));
    int driven = 0, rejectedChecked = 0;

    for (int round = 0; round < 3; ++round)
    {
        for (const auto& base : bases)
        {
            for (const auto& mutation : mutate (base, random))
            {
                watchdog.progress (mutation.what);

                if (mutation.expect != Expect::anything && hostValues (plugin) != markerValues)
                {
                    plugin.setState (marker);
                    ASSERT_EQ (hostValues (plugin), markerValues);
                }

                plugin.setState (mutation.state);
                ++driven;

                const auto values = hostValues (plugin);
                for (const auto value : values)
                    ASSERT_TRUE (value >= 0.0 && value <= 1.0) << mutation.what;

                if (mutation.expect == Expect::rejected)
                {
                    ASSERT_EQ (values, markerValues) << "a rejected state changed parameters: " << mutation.what;
                }

                if (mutation.expect == Expect::pluginRejects)
                {
                    ASSERT_EQ (hostValues (plugin, false), markerPluginValues) << "a rejected state changed parameters: " << mutation.what;
                }

                if (mutation.expect != Expect::anything)
                    ++rejectedChecked;

                for (const auto& notes : { std::vector<std::pair<int, float>> { { 57, 1.0f }, { 64, 0.7f }, { 72, 0.5f } },
                                           std::vector<std::pair<int, float>> {},
                                           std::vector<std::pair<int, float>> { { 57, 0.0f }, { 64, 0.0f }, { 72, 0.0f } } })
                    ASSERT_TRUE (allFinite (plugin.process (blockSize, notes))) << mutation.what;
            }
        }
    }

    std::cout << "mutated states driven through the bundle: " << driven << " (" << rejectedChecked
              << " that must be rejected)" << std::endl;
    RecordProperty ("mutatedStates", driven);
}
