#include "QuenlorAudioProcessor.h"

#include "ParameterLayout.h"
#include "editor/QuenlorAudioProcessorEditor.h"

QuenlorAudioProcessor::QuenlorAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, parameterStateType, createParameterLayout()),
      presetManager (apvts),
      raw (apvts)
{
    lfoBuffer.insertMultiple (0, 0.0f, 4096);
    loadFactoryPreset (0);
}

QuenlorAudioProcessor::~QuenlorAudioProcessor() = default;

const juce::String QuenlorAudioProcessor::getName() const
{
    return "ORVANE 42";
}

void QuenlorAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // The buffers below are replaced. A host may prepare again (a new sample rate) while its
    // audio thread still delivers blocks, and the VST3 wrapper does not hold them back: the
    // framework's callback lock, which it holds around every block, keeps the two apart.
    const juce::ScopedLock lock (getCallbackLock());

    currentSampleRate = sampleRate;

    for (auto& voice : voices)
        voice.setSampleRate (currentSampleRate);

    chorus.prepare (currentSampleRate);
    tapeEcho.prepare (currentSampleRate);
    reverbSection.prepare (currentSampleRate);

    lfoBuffer.clearQuick();
    lfoBuffer.insertMultiple (0, 0.0f, juce::jmax (4096, maximumExpectedSamplesPerBlock));

    volume.reset ((int) (0.03 * currentSampleRate));
    volume.setCurrentAndTargetValue (volumeGain (raw.volume->load()));

    // Every voice falls silent and the held and sustained keys are forgotten; the pedal stays.
    allNotesOff (true);
}

void QuenlorAudioProcessor::releaseResources()
{
}

double QuenlorAudioProcessor::getTailLengthSeconds() const
{
    return 6.0;
}

bool QuenlorAudioProcessor::acceptsMidi() const
{
    return true;
}

bool QuenlorAudioProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* QuenlorAudioProcessor::createEditor()
{
    return new QuenlorAudioProcessorEditor (*this);
}

bool QuenlorAudioProcessor::hasEditor() const
{
    return true;
}

void QuenlorAudioProcessor::changeProgramName (int, const juce::String&)
{
}

bool QuenlorAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuenlorAudioProcessor();
}
