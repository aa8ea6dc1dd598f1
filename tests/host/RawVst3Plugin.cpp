/*
 * Drives the plug-in bundle through its bare VST3 interfaces, playing the host's part. The
 * constructor fetches the factory, creates component and controller, links them, copies the
 * component's state across and starts processing; the destructor undoes this. Values from
 * setParameter(), sendToProcessor() and the controller's own edits gather in pendingInput, which
 * process() turns into one block's input changes. What the plug-in reports back goes to the
 * controller and into pendingInput again. Check isLoaded() before calling anything that reaches
 * the plug-in, as those methods don't test their pointers.
 */
#include "RawVst3Plugin.h"

#include <dlfcn.h>

#include <mutex>

#include <juce_audio_basics/juce_audio_basics.h>

// The SDK's declarations only: its implementation is already part of this program's JUCE,
// which hosts VST3 plug-ins.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

using namespace Steinberg;

namespace
{
/** The COM boilerplate for objects that live exactly as long as the host side needs them. */
// clang-format off
#define RAW_VST3_UNCOUNTED_OBJECT(Interface)                                                      \
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override                       \
    {                                                                                             \
        if (FUnknownPrivate::iidEqual (iid, Interface::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid)) \
        {                                                                                         \
            *obj = this;                                                                          \
            return kResultOk;                                                                     \
        }                                                                                         \
        *obj = nullptr;                                                                           \
        return kNoInterface;                                                                      \
    }                                                                                             \
    uint32 PLUGIN_API addRef() override { return 1; }                                             \
    uint32 PLUGIN_API release() override { return 1; }
// clang-format on

class ValueQueue final : public Vst::IParamValueQueue
{
public:
    explicit ValueQueue (Vst::ParamID idIn) : id (idIn) {}

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        // Valid indices run from 0 to size - 1. For others the caller's sampleOffset and value
        // stay untouched.
        if (! juce::isPositiveAndBelow (index, (int32) points.size()))
            return kResultFalse;
        sampleOffset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultTrue;
    }

    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        // Points keep the order they arrive in and are not sorted by offset. The index tells the
        // caller where the new one landed, so the third point gets 2.
        index = (int32) points.size();
        points.emplace_back (sampleOffset, value);
        return kResultTrue;
    }

    // release() never deletes, so the unique_ptr in Changes alone decides how long a queue lives.
    RAW_VST3_UNCOUNTED_OBJECT (Vst::IParamValueQueue)

    Vst::ParamID id;
    std::vector<std::pair<int32, double>> points;
};

class Changes final : public Vst::IParameterChanges
{
public:
    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return juce::isPositiveAndBelow (index, (int32) queues.size()) ? queues[(size_t) index].get() : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        // A parameter has at most one queue, so a repeated id gets its existing queue and the
        // points collect there. Adding ids 5, 9 and 5 again leaves two queues, and the last call
        // reports index 0.
        for (size_t i = 0; i < queues.size(); ++i)
        {
            if (queues[i]->id == id)
            {
                index = (int32) i;
                return queues[i].get();
            }
        }

        index = (int32) queues.size();
        // Each queue is allocated on its own, so pointers already handed out stay valid when the
        // vector grows.
        queues.push_back (std::make_unique<ValueQueue> (id));
        return queues.back().get();
    }

    RAW_VST3_UNCOUNTED_OBJECT (Vst::IParameterChanges)

    std::vector<std::unique_ptr<ValueQueue>> queues;
};

class Events final : public Vst::IEventList
{
public:
    int32 PLUGIN_API getEventCount() override { return (int32) events.size(); }

    tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override
    {
        if (! juce::isPositiveAndBelow (index, (int32) events.size()))
            return kResultFalse;
        e = events[(size_t) index];
        return kResultTrue;
    }

    tresult PLUGIN_API addEvent (Vst::Event& e) override
    {
        // Stores a copy, so the caller's event may go out of scope straight after the call.
        events.push_back (e);
        return kResultTrue;
    }

    RAW_VST3_UNCOUNTED_OBJECT (Vst::IEventList)

    std::vector<Vst::Event> events;
};

/** Receives the controller's edits; they reach the processor with the next block. */
class Handler final : public Vst::IComponentHandler
{
public:
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }

    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        // An edit may arrive on a different thread from the one running process(), so the list is
        // touched only under the lock.
        const std::lock_guard<std::mutex> lock (mutex);
        edits.emplace_back (id, value);
        return kResultOk;
    }

    std::vector<std::pair<uint32, double>> takeEdits()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Taking the list and emptying it happen under one lock, so no edit is delivered twice or
        // lost in between.
        return std::exchange (edits, {});
    }

    RAW_VST3_UNCOUNTED_OBJECT (Vst::IComponentHandler)

private:
    std::mutex mutex;
    std::vector<std::pair<uint32, double>> edits;
};

#undef RAW_VST3_UNCOUNTED_OBJECT

/** The module stays loaded for the rest of the process, as hosts keep it. */
IPluginFactory* getFactory()
{
    // The lambda runs on the first call only and its result is kept. After a failed load, later
    // calls return nullptr without trying again.
    static IPluginFactory* factory = []() -> IPluginFactory* {
        // The library inside the bundle: <Name>.vst3/Contents/x86_64-linux/<Name>.so
        const juce::File bundle (ORVANE_VST3_BUNDLE);
        const auto library = bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
        // RTLD_NOW makes an unresolved function symbol fail here rather than at its first call.
        // RTLD_LOCAL keeps the plug-in's symbols from being used to resolve those of libraries
        // loaded later.
        auto* handle = ::dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return nullptr;

        using EntryFunction = bool (*) (void*);
        using FactoryFunction = IPluginFactory* (*) ();
        auto entry = reinterpret_cast<EntryFunction> (::dlsym (handle, "ModuleEntry"));
        auto getPluginFactory = reinterpret_cast<FactoryFunction> (::dlsym (handle, "GetPluginFactory"));

        // ModuleEntry has to succeed before the factory is requested, and it takes the dlopen
        // handle as its argument.
        if (entry == nullptr || getPluginFactory == nullptr || ! entry (handle))
            return nullptr;

        return getPluginFactory();
    }();

    return factory;
}

template <typename Interface>
Interface* queryInterface (FUnknown* object)
{
    // The pointer returned carries its own reference, which the caller must release. A null object
    // gives nullptr, so results can be passed in unchecked.
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

IPtr<IBStream> makeStream (const juce::MemoryBlock& data)
{
    auto stream = owned (new MemoryStream());
    int32 written = 0;
    if (! data.isEmpty())
        stream->write (const_cast<void*> (data.getData()), (int32) data.getSize(), &written);
    // Writing leaves the position at the end, where a reader would find nothing, so it goes back
    // to the start.
    stream->seek (0, IBStream::kIBSeekSet, nullptr);
    // The returned IPtr adds a reference of its own, which keeps the stream alive when the local
    // owner goes.
    return IPtr<IBStream> (stream.get());
}

Handler& handlerOf (FUnknown* object)
{
    // Valid only for the pointer the constructor stored. The cast goes back through
    // IComponentHandler, the same path by which the Handler was converted to FUnknown.
    return *static_cast<Handler*> (static_cast<Vst::IComponentHandler*> (object));
}
} // namespace

//==============================================================================
RawVst3Plugin::RawVst3Plugin (double sampleRate, int maxBlockSize)
    : componentHandler (new Handler(), [] (FUnknown* h) { delete static_cast<Handler*> (static_cast<Vst::IComponentHandler*> (h)); }),
      maxBlock (maxBlockSize)
{
    // processor is assigned last, so every early return below leaves it null and isLoaded() false.
    auto* factory = getFactory();
    if (factory == nullptr)
        return;

    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo info {};
        // A factory can also list classes of other categories, such as edit controllers. The first
        // audio effect class is the one used.
        if (factory->getClassInfo (i, &info) != kResultOk || juce::String (info.category) != kVstAudioEffectClass)
            continue;

        void* object = nullptr;
        if (factory->createInstance (info.cid, Vst::IComponent::iid, &object) != kResultOk || object == nullptr)
            return;

        component = static_cast<Vst::IComponent*> (object);
        break;
    }

    // component is still null here when no class in the factory matched.
    if (component == nullptr || component->initialize (nullptr) != kResultOk)
        return;

    // The controller is a separate class, and the component supplies the id to create it by.
    TUID controllerId;
    void* object = nullptr;
    if (component->getControllerClassId (controllerId) != kResultOk
        || factory->createInstance (controllerId, Vst::IEditController::iid, &object) != kResultOk
        || object == nullptr)
        return;

    controller = static_cast<Vst::IEditController*> (object);
    controller->initialize (nullptr);

    // Both halves must offer a connection point, and each is told about the other. The two queried
    // references serve only this step and are released at once.
    auto* componentPoint = queryInterface<Vst::IConnectionPoint> (component);
    auto* controllerPoint = queryInterface<Vst::IConnectionPoint> (controller);
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
    }
    if (componentPoint != nullptr)
        componentPoint->release();
    if (controllerPoint != nullptr)
        controllerPoint->release();

    controller->setComponentHandler (static_cast<Vst::IComponentHandler*> (componentHandler.get()));
    midiMapping = queryInterface<Vst::IMidiMapping> (controller);

    // The controller starts from the component's state, as hosts do.
    setControllerStateOnly (getState());

    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller->getParameterInfo (i, info) != kResultOk)
            continue;

        ParameterInfo parameter;
        parameter.id = info.id;
        // The title is UTF-16 in the SDK's own character type, which has the same width as JUCE's,
        // so only the pointer type changes.
        parameter.title = juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title)));
        parameter.isProgramChange = (info.flags & Vst::ParameterInfo::kIsProgramChange) != 0;
        // Recognised by title alone: "MIDI CC 1" would count, "Cutoff" would not.
        parameter.isMidiController = parameter.title.startsWith ("MIDI CC ");
        parameters.push_back (parameter);
    }

    // This is another interface of the component, holding its own reference that the destructor
    // releases.
    processor = queryInterface<Vst::IAudioProcessor> (component);
    if (processor == nullptr)
        return;

    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    component->activateBus (Vst::kEvent, Vst::kInput, 0, true);

    // VST3 wants the setup while the component is inactive, so setupProcessing() precedes
    // setActive(), and setProcessing() comes last. maxBlockSize is a promise that process() keeps
    // by capping its sample count.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlockSize, sampleRate };
    processor->setupProcessing (setup);
    component->setActive (true);
    processor->setProcessing (true);
}

RawVst3Plugin::~RawVst3Plugin()
{
    // A non-null processor implies a non-null component, since it was queried from it. Processing
    // stops before deactivation, the reverse of the start.
    if (processor != nullptr)
    {
        processor->setProcessing (false);
        component->setActive (false);
        processor->release();
    }

    if (midiMapping != nullptr)
        midiMapping->release();

    if (component != nullptr && controller != nullptr)
    {
        // The constructor kept no connection points, so they are queried again to separate the
        // halves while both are still alive.
        auto* componentPoint = queryInterface<Vst::IConnectionPoint> (component);
        auto* controllerPoint = queryInterface<Vst::IConnectionPoint> (controller);
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        if (componentPoint != nullptr)
            componentPoint->release();
        if (controllerPoint != nullptr)
            controllerPoint->release();
    }

    if (controller != nullptr)
    {
        // The Handler is freed after this destructor's body, so the controller has to let go of it
        // first.
        controller->setComponentHandler (nullptr);
        controller->terminate();
        controller->release();
    }

    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }
}

std::uint32_t RawVst3Plugin::findParameter (const juce::String& title) const
{
    for (const auto& parameter : parameters)
        if (parameter.title == title)
            return parameter.id;
    // Titles must match exactly, including case, and the first of several equal ones wins. ~0u is
    // 0xFFFFFFFF.
    return ~0u;
}

std::uint32_t RawVst3Plugin::getProgramParameter() const
{
    for (const auto& parameter : parameters)
        if (parameter.isProgramChange)
            return parameter.id;
    return ~0u;
}

std::vector<double> RawVst3Plugin::getControllerValues() const
{
    std::vector<double> values;
    for (const auto& parameter : parameters)
        values.push_back (controller->getParamNormalized (parameter.id));
    return values;
}

double RawVst3Plugin::getControllerValue (std::uint32_t id) const
{
    return controller->getParamNormalized (id);
}

void RawVst3Plugin::setParameter (std::uint32_t id, double normalised)
{
    controller->setParamNormalized (id, normalised);
    pendingInput.emplace_back (id, normalised);
}

void RawVst3Plugin::setControllerValue (std::uint32_t id, double normalised)
{
    controller->setParamNormalized (id, normalised);
}

void RawVst3Plugin::sendToProcessor (std::uint32_t id, double normalised)
{
    pendingInput.emplace_back (id, normalised);
}

juce::MemoryBlock RawVst3Plugin::getState() const
{
    auto stream = owned (new MemoryStream());
    // On failure the result is an empty block; otherwise the bytes are copied out before the
    // stream is destroyed.
    if (component->getState (stream) != kResultOk)
        return {};
    return { stream->getData(), (size_t) stream->getSize() };
}

int RawVst3Plugin::setState (const juce::MemoryBlock& state)
{
    // The controller receives the state even when the component refuses it, and its own answer is
    // dropped.
    const auto result = setComponentStateOnly (state);
    setControllerStateOnly (state);
    return result;
}

int RawVst3Plugin::setComponentStateOnly (const juce::MemoryBlock& state)
{
    // The temporary stream lives until setState() returns.
    return (int) component->setState (makeStream (state));
}

int RawVst3Plugin::setControllerStateOnly (const juce::MemoryBlock& state)
{
    return (int) controller->setComponentState (makeStream (state));
}

juce::AudioBuffer<float> RawVst3Plugin::process (int numSamples, const std::vector<std::pair<int, float>>& notes)
{
    juce::AudioBuffer<float> output (2, numSamples);
    // Samples the plug-in does not render stay silent. With 1000 requested and a maxBlock of 512,
    // the last 488 remain zero.
    output.clear();

    Changes input, reported;
    // Controller edits join behind values already waiting, so for the same parameter the edit is
    // the later point.
    for (const auto& [id, value] : handlerOf (componentHandler.get()).takeEdits())
        pendingInput.emplace_back (id, value);
    for (const auto& [id, value] : pendingInput)
    {
        int32 index = 0, point = 0;
        // Every value lands at offset 0. Setting one parameter to 0.2 and then 0.6 gives one queue
        // with two points, 0.6 last.
        input.addParameterData (id, index)->addPoint (0, value, point);
    }
    // Emptied before the plug-in runs, because the values it reports are added below for the next
    // block.
    pendingInput.clear();

    Events events;
    for (const auto& [note, velocity] : notes)
    {
        Vst::Event e {};
        e.busIndex = 0;
        e.sampleOffset = 0;
        // The pair (60, 0.8) becomes a note-on for pitch 60, and (60, 0) its note-off. A note id
        // of -1 means none is given, so the two are matched by channel and pitch.
        if (velocity > 0.0f)
        {
            e.type = Vst::Event::kNoteOnEvent;
            e.noteOn = { 0, (int16) note, 0.0f, velocity, 0, -1 };
        }
        else
        {
            e.type = Vst::Event::kNoteOffEvent;
            e.noteOff = { 0, (int16) note, 0.0f, -1, 0.0f };
        }
        events.addEvent (e);
    }

    Vst::AudioBusBuffers bus {};
    // One stereo output bus, the one activated in the constructor, writing straight into the
    // returned buffer.
    bus.numChannels = 2;
    bus.channelBuffers32 = const_cast<float**> (output.getArrayOfWritePointers());

    Vst::ProcessData data {};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = juce::jmin (numSamples, maxBlock);
    data.numInputs = 0;
    data.numOutputs = 1;
    data.outputs = &bus;
    data.inputParameterChanges = &input;
    data.outputParameterChanges = &reported;
    data.inputEvents = &events;

    processor->process (data);

    // A host shows what the plug-in reports and hands it back with the next block.
    for (const auto& queue : reported.queues)
    {
        // A queue may have been added without a point, and back() on an empty vector is undefined.
        if (queue->points.empty())
            continue;
        // Only the last point counts: reported values 0.1 and then 0.4 pass on 0.4, at the start
        // of the next block.
        const auto value = queue->points.back().second;
        controller->setParamNormalized (queue->id, value);
        pendingInput.emplace_back (queue->id, value);
    }

    return output;
}
