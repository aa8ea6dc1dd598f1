// The bundle driven through its raw VST3 interfaces: the MIDI mapping answer, the program a
// host selects before it restores a project, switches restored from in-between values, and
// thousands of corrupted states, and values no parameter can take.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "RawVst3Plugin.h"

// The SDK's declarations only; the implementation is in this program's JUCE.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

using namespace Steinberg;

namespace
{
constexpr int blockSize = 512;
const std::vector<std::pair<int, float>> chordOn { { 48, 0.8f }, { 55, 0.8f }, { 60, 0.8f }, { 64, 0.8f } };
const std::vector<std::pair<int, float>> chordOff { { 48, 0.0f }, { 55, 0.0f }, { 60, 0.0f }, { 64, 0.0f } };

double programValue (const RawVst3Plugin& plugin, int program)
{
    Vst::ParameterInfo info {};
    auto& controller = plugin.getController();
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
        if (controller.getParameterInfo (i, info) == kResultOk && info.id == plugin.getProgramParameter())
            return (double) program / (double) info.stepCount;
    return -1.0;
}

/** The level of each block of a played chord, in dB. */
std::vector<double> playChord (RawVst3Plugin& plugin, int numBlocks)
{
    std::vector<double> levels;
    for (int i = 0; i < numBlocks; ++i)
    {
        const auto block = plugin.process (blockSize, i == 0 ? chordOn : std::vector<std::pair<int, float>> {});
        const auto rms = std::sqrt (0.5 * (std::pow (block.getRMSLevel (0, 0, blockSize), 2.0f) + std::pow (block.getRMSLevel (1, 0, blockSize), 2.0f)));
        levels.push_back (juce::Decibels::gainToDecibels (rms, -200.0));
    }
    plugin.process (blockSize, chordOff);
    return levels;
}

/** Program 7 with the user's changes made after choosing it: the volume at its lowest and
    deck 1 quieter. The state a host saved in its project, and the program it noted. */
struct SavedProject
{
    static constexpr int program = 7;
    juce::MemoryBlock state;
};

SavedProject saveEditedProgram()
{
    RawVst3Plugin plugin;
    SavedProject project;
    if (! plugin.isLoaded())
        return project;

    plugin.setParameter (plugin.getProgramParameter(), programValue (plugin, SavedProject::program));
    plugin.process (blockSize);
    plugin.setParameter (plugin.findParameter ("Volume (dB)"), 0.0);
    plugin.setParameter (plugin.findParameter ("Deck 1 Level"), 0.2);
    plugin.process (blockSize);
    plugin.process (blockSize);
    project.state = plugin.getState();
    return project;
}

/** Selects a program from a thread other than the one that restores the state. */
void selectProgramOnWorkerThread (RawVst3Plugin& plugin, int program)
{
    const auto value = programValue (plugin, program);
    std::thread worker ([&] { plugin.getController().setParamNormalized (plugin.getProgramParameter(), value); });
    worker.join();
}

void expectSameHostValues (const RawVst3Plugin& actual, const RawVst3Plugin& expected)
{
    const auto a = actual.getControllerValues();
    const auto e = expected.getControllerValues();
    ASSERT_EQ (a.size(), e.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (! actual.getParameters()[i].isMidiController)
        {
            EXPECT_NEAR (a[i], e[i], 1.0e-6) << actual.getParameters()[i].title;
        }
    }
}

/** The same chord at the same level once its first blocks have passed, within 1.5 dB (the
    voices' noise differs between instances). */
void expectSameSound (const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    ASSERT_GT (actual.size(), 4u);
    const auto mean = [] (const std::vector<double>& levels) {
        return std::accumulate (levels.begin() + 4, levels.end(), 0.0) / (double) (levels.size() - 4);
    };
    EXPECT_NEAR (mean (actual), mean (expected), 1.5);
}
} // namespace

//==============================================================================
TEST (HostVst3, TheMidiMappingAnswersOnlyForChannelsAndControllersItHas)
{
    RawVst3Plugin plugin;
    ASSERT_TRUE (plugin.isLoaded());
    auto* mapping = plugin.getMidiMapping();
    ASSERT_NE (mapping, nullptr);

    // The controller numbers of VST3 run from 0 to 129 (128 is aftertouch, 129 the pitch
    // wheel), the channels from 0 to 15.
    const struct
    {
        int16 channel;
        int16 controller;
        bool answered;
    } cases[] = {
        // clang-format off
        { 0, 0, true },        { 0, 1, true },           { 0, 64, true },   { 15, Vst::kPitchBend, true },
        { 0, Vst::kAfterTouch, true },                   { 0, 130, false }, { 15, 130, false },
        { 0, 131, false },     { 0, 255, false },        { 0, 32767, false }, { 0, -1, false },
        { 0, -32768, false },  { 16, 1, false },         { -1, 1, false },  { 32767, 1, false },
        { -32768, 0, false },
        // clang-format on
    };

    std::set<Vst::ParamID> answers;
    for (const auto& c : cases)
    {
        Vst::ParamID id = 0x5a5a5a5a;
        const auto result = mapping->getMidiControllerAssignment (0, c.channel, c.controller, id);
        EXPECT_EQ (result == kResultTrue, c.answered) << "channel " << c.channel << ", controller " << c.controller;

        if (c.answered)
        {
            // A stand-in parameter the controller lists, a different one for every pair.
            const auto& parameters = plugin.getParameters();
            const auto listed = std::find_if (parameters.begin(), parameters.end(), [&] (const auto& p) { return p.id == id; });
            ASSERT_NE (listed, parameters.end()) << "channel " << c.channel << ", controller " << c.controller;
            EXPECT_TRUE (listed->isMidiController) << listed->title;
            EXPECT_TRUE (answers.insert (id).second);
        }
    }
}

//==============================================================================
TEST (HostVst3, AProgramSelectedBeforeTheStateIsRestoredKeepsTheUsersChanges)
{
    const auto project = saveEditedProgram();
    ASSERT_FALSE (project.state.isEmpty());

    // What the restored project should hold and sound like: a fresh instance given the state.
    RawVst3Plugin reference;
    ASSERT_TRUE (reference.isLoaded());
    reference.setState (project.state);
    const auto expectedSound = playChord (reference, 24);

    // A host that reopens the project selects the saved program first, from a thread of its
    // own, then restores the state and starts processing.
    RawVst3Plugin reopened;
    ASSERT_TRUE (reopened.isLoaded());
    selectProgramOnWorkerThread (reopened, SavedProject::program);
    ASSERT_EQ (reopened.setComponentStateOnly (project.state), kResultTrue);
    reopened.setControllerStateOnly (project.state);

    expectSameHostValues (reopened, reference);
    const auto sound = playChord (reopened, 24);

    // After the first blocks the host still sees the user's values, and hears them.
    expectSameHostValues (reopened, reference);
    EXPECT_DOUBLE_EQ (reopened.getControllerValue (reopened.findParameter ("Volume (dB)")), 0.0);
    expectSameSound (sound, expectedSound);
}

TEST (HostVst3, AProgramSelectedAfterTheStateIsRestoredReplacesIt)
{
    const auto project = saveEditedProgram();
    ASSERT_FALSE (project.state.isEmpty());
    constexpr int otherProgram = 30;

    RawVst3Plugin reference;
    ASSERT_TRUE (reference.isLoaded());
    selectProgramOnWorkerThread (reference, otherProgram);
    const auto expectedSound = playChord (reference, 24);

    RawVst3Plugin reopened;
    ASSERT_TRUE (reopened.isLoaded());
    ASSERT_EQ (reopened.setState (project.state), kResultTrue);
    selectProgramOnWorkerThread (reopened, otherProgram);
    const auto sound = playChord (reopened, 24);

    expectSameHostValues (reopened, reference);
    EXPECT_NE (reopened.getControllerValue (reopened.findParameter ("Volume (dB)")), 0.0);
    expectSameSound (sound, expectedSound);
}

//==============================================================================
TEST (HostVst3, SwitchesLeftBetweenTheirStepsReportTheRestoredValue)
{
    const juce::StringArray switches { "Deck 1 On", "Deck 2 On", "Deck 3 On", "Delay Sync", "Delay Ping-Pong" };

    // The same switch restored off after the host left it at 0.36, and on after 0.64: each
    // time the tree already holds the restored meaning.
    for (const auto restoredOn : { false, true })
    {
        RawVst3Plugin source;
        ASSERT_TRUE (source.isLoaded());
        for (const auto& name : switches)
            source.setParameter (source.findParameter (name), restoredOn ? 1.0 : 0.0);
        source.process (blockSize);
        const auto state = source.getState();

        RawVst3Plugin plugin;
        ASSERT_TRUE (plugin.isLoaded());
        const auto inBetween = restoredOn ? 0.64 : 0.36;
        for (const auto& name : switches)
            plugin.setParameter (plugin.findParameter (name), inBetween);
        plugin.process (blockSize);
        plugin.process (blockSize);

        ASSERT_EQ (plugin.setState (state), kResultTrue);
        for (const auto& name : switches)
            EXPECT_EQ (plugin.getControllerValue (plugin.findParameter (name)), restoredOn ? 1.0 : 0.0) << name;

        plugin.process (blockSize);
        plugin.process (blockSize);
        for (const auto& name : switches)
            EXPECT_EQ (plugin.getControllerValue (plugin.findParameter (name)), restoredOn ? 1.0 : 0.0) << name << " after processing";

        // The state the plug-in gives back holds the same values.
        RawVst3Plugin copy;
        ASSERT_TRUE (copy.isLoaded());
        copy.setState (plugin.getState());
        expectSameHostValues (copy, plugin);
    }
}

//==============================================================================
TEST (HostVst3, TheFrameworksBypassTravelsInTheStateTrailer)
{
    for (const auto bypassed : { true, false })
    {
        RawVst3Plugin source;
        ASSERT_TRUE (source.isLoaded());
        const auto bypass = source.findParameter ("Bypass");
        ASSERT_NE (bypass, ~0u);
        source.setParameter (bypass, bypassed ? 1.0 : 0.0);
        source.process (blockSize);

        RawVst3Plugin restored;
        ASSERT_TRUE (restored.isLoaded());
        restored.setParameter (bypass, bypassed ? 0.0 : 1.0);
        restored.process (blockSize);
        ASSERT_EQ (restored.setState (source.getState()), kResultTrue);
        EXPECT_EQ (restored.getControllerValue (bypass), bypassed ? 1.0 : 0.0);
    }
}

//==============================================================================
namespace
{
/** The plug-in's parameters as its state holds them (plain values, as text), with the
    program it plays. */
std::map<juce::String, juce::String> processorValues (const RawVst3Plugin& plugin)
{
    std::map<juce::String, juce::String> values;
    // The state starts with the plug-in's blob: "VC2!", the length of its text, the text.
    const auto state = plugin.getState();
    juce::uint32 length = 0;
    if (state.getSize() < 8 || std::memcmp (state.getData(), "VC2!", 4) != 0)
        return values;
    std::memcpy (&length, static_cast<const char*> (state.getData()) + 4, 4);
    if (length > state.getSize() - 8)
        return values;
    const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8, (int) length));
    if (xml == nullptr)
        return values;

    values["presetId"] = xml->getStringAttribute ("presetId");
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        values[param->getStringAttribute ("id")] = param->getStringAttribute ("value");
    return values;
}
} // namespace

TEST (HostVst3, ValuesNoParameterCanTakeAreIgnoredOrClamped)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    // What a host sends, and what the plug-in must do as if it had been sent instead: nothing
    // for a value that is not a number, the nearest end for one outside 0..1.
    const struct
    {
        double sent;
        std::optional<double> meant;
    } values[] = {
        { nan, {} },
        { inf, {} },
        { -inf, {} },
        { 1.5, 1.0 },
        { -nan, {} },
        { -0.25, 0.0 },
        { inf, {} },
        { 1.0e300, 1.0 },
        { -inf, {} },
        { -1.0e300, 0.0 },
        { nan, {} },
    };

    double program7 = -1.0;
    {
        RawVst3Plugin plugin;
        ASSERT_TRUE (plugin.isLoaded());
        program7 = programValue (plugin, 7);
    }

    enum class Path
    {
        controller,
        processor
    };

    for (const auto path : { Path::controller, Path::processor })
    {
        const auto send = [path] (RawVst3Plugin& plugin, std::uint32_t id, double value) {
            if (path == Path::controller)
                plugin.setControllerValue (id, value);
            else
                plugin.sendToProcessor (id, value);
        };
        const auto pathName = path == Path::controller ? "IEditController::setParamNormalized" : "IParameterChanges";

        // A float, a choice, a switch, the program, the framework's Bypass and its stand-in
        // for the mod wheel, each first moved away from its default.
        const std::pair<juce::String, double> targets[] = {
            { "Deck 1 Level", 0.3 },
            { "LFO Shape", 0.5 },
            { "Delay Sync", 1.0 },
            { "Program", program7 },
            { "Bypass", 0.0 },
            { "Mod Wheel", 0.25 },
        };

        for (const auto& [title, start] : targets)
        {
            SCOPED_TRACE (juce::String (pathName) + ", " + title);

            // The plug-in given the values no parameter can take, and one given what they mean.
            RawVst3Plugin plugin, reference;
            ASSERT_TRUE (plugin.isLoaded());
            ASSERT_TRUE (reference.isLoaded());

            std::uint32_t id = title == "Program" ? plugin.getProgramParameter() : plugin.findParameter (title);
            if (title == "Mod Wheel")
            {
                Vst::ParamID modWheel = 0;
                ASSERT_NE (plugin.getMidiMapping(), nullptr);
                ASSERT_EQ (plugin.getMidiMapping()->getMidiControllerAssignment (0, 0, Vst::kCtrlModWheel, modWheel), kResultTrue);
                id = modWheel;
            }
            ASSERT_NE (id, ~0u);

            for (auto* p : { &plugin, &reference })
            {
                send (*p, id, start);
                p->process (blockSize);
            }

            for (const auto& value : values)
            {
                SCOPED_TRACE ("sent " + juce::String (value.sent));
                send (plugin, id, value.sent);
                if (value.meant.has_value())
                    send (reference, id, *value.meant);

                for (const auto& notes : { chordOn, std::vector<std::pair<int, float>> {}, chordOff })
                {
                    EXPECT_TRUE (allFinite (plugin.process (blockSize, notes)));
                    reference.process (blockSize, notes);
                }

                // The host's view, then the same once the controller has read every value back
                // from the processor (as it does when a host hands it the component's state), and
                // the processor's values as its state holds them.
                for (const auto readBack : { false, true })
                {
                    SCOPED_TRACE (readBack ? "read back from the processor" : "as the host sees them");
                    if (readBack)
                    {
                        plugin.setControllerStateOnly (plugin.getState());
                        reference.setControllerStateOnly (reference.getState());
                    }

                    const auto hostValues = plugin.getControllerValues();
                    for (size_t i = 0; i < hostValues.size(); ++i)
                    {
                        EXPECT_TRUE (std::isfinite (hostValues[i]) && hostValues[i] >= 0.0 && hostValues[i] <= 1.0)
                            << plugin.getParameters()[i].title << ": " << hostValues[i];
                    }
                    expectSameHostValues (plugin, reference);
                    EXPECT_EQ (plugin.getControllerValue (id), reference.getControllerValue (id));
                }

                const auto actual = processorValues (plugin);
                ASSERT_FALSE (actual.empty());
                EXPECT_EQ (actual, processorValues (reference));
                for (const auto& [paramId, text] : actual)
                {
                    if (paramId != "presetId")
                    {
                        EXPECT_TRUE (std::isfinite (std::strtod (text.toRawUTF8(), nullptr))) << paramId << " = " << text;
                    }
                }
            }
        }
    }
}
