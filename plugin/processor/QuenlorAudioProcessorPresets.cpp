#include "QuenlorAudioProcessor.h"

#include "presets/FactoryPresets.h"
#include "presets/XmlReading.h"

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
    presetId = PresetId::forFactory (index);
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

bool QuenlorAudioProcessor::loadUserPreset (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) presetManager.presets.size()))
        return false;

    const auto preset = presetManager.presets[(size_t) index];
    const auto document = parseXmlFile (preset.file);

    if (document == nullptr)
        return false;

    if (auto* params = findChildIgnoringCase (*document, apvts.state.getType().toString()))
        presetManager.applyPresetParameters (*params);

    userFile = preset.file;
    presetName = preset.name;
    presetId = PresetId::forUser (index);
    return true;
}

void QuenlorAudioProcessor::resolvePresetId()
{
    const auto id = presetId.load();

    if (id >= 1 && id <= 9999 && userFile == juce::File())
        return;

    presetId = 0;

    if (userFile == juce::File())
        return;

    const auto& presets = presetManager.presets;

    for (size_t i = 0; i < presets.size(); ++i)
    {
        if (presets[i].file == userFile)
        {
            presetId = PresetId::forUser ((int) i);
            return;
        }
    }

    userFile = juce::File();
}

void QuenlorAudioProcessor::refreshUserPresets()
{
    presetManager.rescan();
    resolvePresetId();
}

int QuenlorAudioProcessor::importPresets (const juce::File& file)
{
    const auto imported = presetManager.importFile (file);
    resolvePresetId();
    return imported;
}

bool QuenlorAudioProcessor::deleteUserPreset (int index)
{
    const auto idBefore = presetId.load();
    const auto removed = presetManager.deletePreset (index);

    // A preset that could not be moved to the trash is still there, and stays current.
    if (removed && idBefore == PresetId::forUser (index))
    {
        userFile = juce::File();
        presetId = 0;
    }
    else
    {
        resolvePresetId();
    }

    return removed;
}

bool QuenlorAudioProcessor::saveUserPreset (const juce::String& name, const juce::String& pack)
{
    const auto file = presetManager.savePreset (name, pack);

    if (file == juce::File())
        return false;

    userFile = file;
    presetName = name;
    resolvePresetId();
    return true;
}

//==============================================================================
void QuenlorAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    state.setProperty ("presetName", presetName, nullptr);
    state.setProperty ("presetId", presetId.load(), nullptr);
    state.setProperty ("userFile", userFile.getFullPathName(), nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void QuenlorAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The framework's XML wrapper: "VC2!", the text's length, the text, a 0 byte. The text is
    // parsed here rather than by getXmlFromBinary, which neither limits the nesting depth nor
    // checks the UTF-8 before decoding it.
    if (data == nullptr || sizeInBytes <= 8)
        return;

    constexpr juce::uint32 magic = 0x21324356; // "VC2!"

    if (juce::ByteOrder::littleEndianInt (data) != magic)
        return;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return;

    const auto xml = parseXmlData (juce::addBytesToPointer (data, 8), (size_t) juce::jmin (sizeInBytes - 8, length));

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    // The parameter tree takes each parameter's value from the child that carries its id
    // (whatever the child's tag) and reads the text with the framework's number reader.
    // Every such value is read here first and written back as a number within the
    // parameter's range, so no NaN, infinity or overflowing exponent reaches a parameter.
    for (auto* child : xml->getChildIterator())
        if (auto* parameter = apvts.getParameter (child->getStringAttribute ("id")))
            if (child->hasAttribute ("value"))
                child->setAttribute ("value", (double) PresetManager::plainValueFromText (*parameter, child->getStringAttribute ("value")));

    apvts.replaceState (juce::ValueTree::fromXml (*xml));
    settleParametersOnRestoredValues();

    const auto& state = apvts.state;
    presetName = state.getProperty ("presetName").toString();
    presetId = readXmlInteger (state.getProperty ("presetId").toString());

    // Only an absolute path names a file; anything else would be taken relative to the
    // working folder.
    const auto path = state.getProperty ("userFile").toString();
    userFile = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    if (PresetId::isUser (presetId))
        resolvePresetId();

    if (const auto id = presetId.load(); PresetId::isFactory (id))
        currentProgram = PresetId::factoryIndex (id);
}

void QuenlorAudioProcessor::settleParametersOnRestoredValues()
{
    // The tree brings a parameter to its restored value only when that value differs from the
    // one it holds. A switch the host left between its steps (0.36 on an on/off parameter,
    // which counts as off) holds "off" already, and would go on reporting 0.36 to the host.
    for (auto* parameter : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto restored = ranged->convertTo0to1 (apvts.getRawParameterValue (ranged->paramID)->load());

            if (ranged->getValue() != restored)
                ranged->setValueNotifyingHost (restored);
        }
    }
}
