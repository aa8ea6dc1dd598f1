#include "QuenlorAudioProcessor.h"

#include <algorithm>

#include "ParameterLayout.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFileNames.h"
#include "presets/XmlNumbers.h"
#include "presets/XmlReading.h"
#include "presets/XmlTags.h"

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

std::shared_ptr<const PresetIdentity> QuenlorAudioProcessor::currentPreset() const
{
    const std::lock_guard<std::mutex> lock (identityLock);
    return identity;
}

void QuenlorAudioProcessor::setCurrentPreset (PresetIdentity next)
{
    // Built before the lock; the value it replaces is freed after it, when `previous` goes.
    std::shared_ptr<const PresetIdentity> previous = std::make_shared<const PresetIdentity> (std::move (next));

    const std::lock_guard<std::mutex> lock (identityLock);
    std::swap (identity, previous);
    presetId = identity->id;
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

    const juce::ScopedLock lock (presetLock);
    currentProgram = index;
    setCurrentPreset ({ PresetId::forFactory (index), getProgramName (index), juce::File() });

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
    const juce::ScopedLock lock (presetLock);

    if (! juce::isPositiveAndBelow (index, (int) presetManager.presets.size()))
        return false;

    const auto preset = presetManager.presets[(size_t) index];
    const auto document = parseXmlFile (preset.file);

    if (document == nullptr)
        return false;

    if (auto* params = findChildIgnoringCase (*document, parameterStateType))
        presetManager.applyPresetParameters (*params);

    setCurrentPreset ({ PresetId::forUser (index), preset.name, preset.file });
    return true;
}

void QuenlorAudioProcessor::resolvePresetId()
{
    const juce::ScopedLock lock (presetLock);
    auto current = *currentPreset();

    if (PresetId::isFactory (current.id) && current.file == juce::File())
        return;

    current.id = PresetId::none;

    if (current.file != juce::File())
    {
        const auto& presets = presetManager.presets;
        const auto found = std::find_if (presets.begin(), presets.end(), [&] (const UserPreset& p) { return p.file == current.file; });

        if (found != presets.end())
            current.id = PresetId::forUser ((int) std::distance (presets.begin(), found));
        else
            current.file = juce::File();
    }

    setCurrentPreset (std::move (current));
}

void QuenlorAudioProcessor::refreshUserPresets()
{
    const juce::ScopedLock lock (presetLock);
    presetManager.rescan();
    resolvePresetId();
}

int QuenlorAudioProcessor::importPresets (const juce::File& file)
{
    const juce::ScopedLock lock (presetLock);
    const auto imported = presetManager.importFile (file);
    resolvePresetId();
    return imported;
}

bool QuenlorAudioProcessor::deleteUserPreset (int index)
{
    const juce::ScopedLock lock (presetLock);
    const auto before = currentPreset();
    const auto removed = presetManager.deletePreset (index);

    // A preset that could not be moved to the trash is still there, and stays current.
    if (removed && before->id == PresetId::forUser (index))
        setCurrentPreset ({ PresetId::none, before->name, juce::File() });
    else
        resolvePresetId();

    return removed;
}

bool QuenlorAudioProcessor::saveUserPreset (const juce::String& name, const juce::String& pack)
{
    const juce::ScopedLock lock (presetLock);
    const auto file = presetManager.savePreset (name, pack);

    if (file == juce::File())
        return false;

    setCurrentPreset ({ currentPreset()->id, name, file });
    resolvePresetId();
    return true;
}

//==============================================================================
void QuenlorAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Hosts call this on threads of their own, while the message thread works on presets: it
    // takes only the tree's lock (inside copyState) and one consistent copy of the identity.
    // A name or path holding half of a surrogate pair (from a folder that another program
    // named) is written as whole characters: the half alone would make the whole state
    // unreadable.
    auto state = apvts.copyState();
    const auto current = currentPreset();
    state.setProperty ("presetName", withWholeCharacters (current->name), nullptr);
    state.setProperty ("presetId", current->id, nullptr);
    state.setProperty ("userFile", withWholeCharacters (current->file.getFullPathName()), nullptr);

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

    if (xml == nullptr || ! hasTagNameIgnoringCase (*xml, parameterStateType))
        return;

    // The parameter tree takes each parameter's value from the child that carries its id
    // (whatever the child's tag) and reads the text with the framework's number reader.
    // Every such value is read here first and written back as a number within the
    // parameter's range, so no NaN, infinity or overflowing exponent reaches a parameter.
    for (auto* child : xml->getChildIterator())
        if (auto* parameter = apvts.getParameter (child->getStringAttribute ("id")))
            if (child->hasAttribute ("value"))
                child->setAttribute ("value", (double) PresetManager::plainValueFromText (*parameter, child->getStringAttribute ("value")));

    const juce::ScopedLock lock (presetLock);
    const auto restored = juce::ValueTree::fromXml (*xml);
    apvts.replaceState (restored);
    settleParametersOnRestoredValues();

    // Only an absolute path names a file; anything else would be taken relative to the
    // working folder.
    const auto path = restored.getProperty ("userFile").toString();
    PresetIdentity next { readXmlInteger (restored.getProperty ("presetId").toString()),
                          restored.getProperty ("presetName").toString(),
                          juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File() };

    // A factory id beyond the table (from a later version with more presets, or edited by
    // hand) names no preset here. The sound is restored all the same.
    if (PresetId::isFactory (next.id) && PresetId::factoryIndex (next.id) >= getNumPrograms())
        next.id = PresetId::none;

    const auto isUser = PresetId::isUser (next.id);
    setCurrentPreset (std::move (next));

    if (isUser)
        resolvePresetId();

    if (const auto id = currentPreset()->id; PresetId::isFactory (id))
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
