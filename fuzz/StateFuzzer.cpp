// The host's state blob: setStateInformation with the input as it stands, then a few
// short blocks with notes; then the state the plug-in writes must restore the same
// parameters into another instance, as a host reopening its project does.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::setUpProcess();

    static QuenlorAudioProcessor processor;
    static juce::AudioBuffer<float> buffer (2, 256);
    static bool prepared = false;

    if (! prepared)
    {
        processor.setRateAndBufferSizeDetails (48000.0, 256);
        prepared = true;
    }

    // Each input starts from the same sound.
    processor.loadFactoryPreset (0);
    processor.prepareToPlay (48000.0, 256);
    outside::restoreAndPlay (processor, data, size, buffer);

    // The output is always finite (a non-finite block is dropped), so the parameters are
    // checked themselves: nothing from the blob may leave one of them non-finite.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (! std::isfinite (processor.apvts.getRawParameterValue (ranged->getParameterID())->load()))
                std::abort();

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                std::abort();

    // What a parameter plays is what the next state holds: text that the parser read one way
    // and a value tree kept another (an attribute given twice) would come back otherwise.
    static QuenlorAudioProcessor reopened;
    reopened.loadFactoryPreset (1);

    if (outside::firstParameterChangedOnReopening (processor, reopened).isNotEmpty())
        std::abort();

    return 0;
}
