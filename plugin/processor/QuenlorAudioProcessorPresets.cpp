#include "QuenlorAudioProcessor.h"

#include "presets/FactoryPresets.h"

// Programs, the current preset and the plug-in state.

int QuenlorAudioProcessor::getNumPrograms()
{
    return (int) getFactoryPresets().size();
}

int QuenlorAudioProcessor::getCurrentProgram()
{
    return currentProgram;
}

void QuenlorAudioProcessor::setCurrentProgram (int index)
{
    loadFactoryPreset (index);
}

const juce::String QuenlorAudioProcessor::getProgramName (int index)
{
    const auto& presets = getFactoryPresets();
    return juce::isPositiveAndBelow (index, (int) presets.size()) ? juce::String (presets[(size_t) index].name)
                                                                   : juce::String();
}

juce::String QuenlorAudioProcessor::getProgramCategory (int index) const
{
    const auto& presets = getFactoryPresets();
    return juce::isPositiveAndBelow (index, (int) presets.size()) ? juce::String (presets[(size_t) index].category)
                                                                   : juce::String();
}

void QuenlorAudioProcessor::loadFactoryPreset (int index)
{
    const auto& presets = getFactoryPresets();

    if (! juce::isPositiveAndBelow (index, (int) presets.size()))
        return;

    currentProgram = index;
    presetId = index + 1;
    userFile = juce::File();
    presetName = getProgramName (index);

    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());

    for (const auto& [id, value] : presets[(size_t) index].values)
    {
        if (auto* parameter = apvts.getParameter (id))
        {
            const auto& range = parameter->getNormalisableRange();
            parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
        }
    }
}

void QuenlorAudioProcessor::getStateInformation (juce::MemoryBlock&)
{
}

void QuenlorAudioProcessor::setStateInformation (const void*, int)
{
}
