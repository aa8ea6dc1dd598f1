#pragma once

// The built bundle driven through its VST3 interfaces directly, as a host other than JUCE's
// drives it: the module's factory, an IComponent, an IEditController, an IAudioProcessor, and
// the parameter changes that travel between host and plug-in with every process call.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

namespace Steinberg
{
class FUnknown;
namespace Vst
{
class IComponent;
class IEditController;
class IAudioProcessor;
class IMidiMapping;
} // namespace Vst
} // namespace Steinberg

class RawVst3Plugin
{
public:
    struct ParameterInfo
    {
        std::uint32_t id = 0;
        juce::String title;
        bool isProgramChange = false;
        bool isMidiController = false; // the framework's stand-ins for MIDI controllers
    };

    /** Loads the module (once per process), creates a component and its controller, connects
        them and makes them ready to process stereo blocks. */
    RawVst3Plugin (double sampleRate = 48000.0, int maxBlockSize = 512);
    ~RawVst3Plugin();

    bool isLoaded() const noexcept { return component != nullptr && controller != nullptr && processor != nullptr; }

    Steinberg::Vst::IComponent& getComponent() const { return *component; }
    Steinberg::Vst::IEditController& getController() const { return *controller; }
    Steinberg::Vst::IMidiMapping* getMidiMapping() const { return midiMapping; }

    const std::vector<ParameterInfo>& getParameters() const noexcept { return parameters; }
    /** The VST3 id of the parameter with this title, or ~0 when there is none. */
    std::uint32_t findParameter (const juce::String& title) const;
    std::uint32_t getProgramParameter() const;

    /** The host's view of every parameter: the controller's normalised values, in order. */
    std::vector<double> getControllerValues() const;
    double getControllerValue (std::uint32_t id) const;

    /** What a host does when the user moves a parameter: the controller takes the value at
        once and the processor receives it with the next block. */
    void setParameter (std::uint32_t id, double normalised);
    /** Only IEditController::setParamNormalized, as a host's controller-side automation does. */
    void setControllerValue (std::uint32_t id, double normalised);
    /** Only a point in the next block's input parameter changes, as a host's automation lane
        does. */
    void sendToProcessor (std::uint32_t id, double normalised);

    /** IComponent::getState. */
    juce::MemoryBlock getState() const;
    /** IComponent::setState, then IEditController::setComponentState with the same bytes, as
        hosts restore a project. Returns setState's result. */
    int setState (const juce::MemoryBlock& state);
    /** Only IComponent::setState. */
    int setComponentStateOnly (const juce::MemoryBlock& state);
    /** Only IEditController::setComponentState (the framework's answers kNotImplemented). */
    int setControllerStateOnly (const juce::MemoryBlock& state);

    /** One block of `numSamples` with these MIDI notes (note, velocity 0..1; velocity 0 is a
        note-off) at its start. Parameter changes the plug-in reports back go to the controller
        and into the next block's input, as a host passes them on. Returns the stereo output. */
    juce::AudioBuffer<float> process (int numSamples, const std::vector<std::pair<int, float>>& notes = {});

private:
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IMidiMapping* midiMapping = nullptr;
    std::unique_ptr<Steinberg::FUnknown, void (*) (Steinberg::FUnknown*)> componentHandler;

    std::vector<ParameterInfo> parameters;
    std::vector<std::pair<std::uint32_t, double>> pendingInput;
    int maxBlock = 512;

    JUCE_DECLARE_NON_COPYABLE (RawVst3Plugin)
};

/** True when every sample the plug-in gave back is a finite number. */
inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;
    return true;
}
