#include "QuenlorAudioProcessor.h"

#include "ParameterLayout.h"

QuenlorAudioProcessor::QuenlorAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMS", createParameterLayout()),
      presetManager (apvts)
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
    currentSampleRate = sampleRate;

    lfoBuffer.clearQuick();
    lfoBuffer.insertMultiple (0, 0.0f, juce::jmax (4096, maximumExpectedSamplesPerBlock));

    const auto volumeDb = apvts.getRawParameterValue ("VOLUME")->load();
    volume.reset ((int) (0.03 * currentSampleRate));
    volume.setCurrentAndTargetValue (juce::Decibels::decibelsToGain (volumeDb, -100.0f));

    noteHeld.fill (false);
    noteSustained.fill (false);
}

void QuenlorAudioProcessor::releaseResources()
{
}

void QuenlorAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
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
    return new juce::GenericAudioProcessorEditor (*this);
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
