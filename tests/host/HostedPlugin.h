#pragma once

// Loads the built VST3 bundle through JUCE's own VST3 hosting, as a host application does.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

struct HostedPlugin
{
    static juce::String bundlePath() { return ORVANE_VST3_BUNDLE; }

    /** The bundle's plug-in description, or nothing when the bundle offers no single plug-in. */
    static std::unique_ptr<juce::PluginDescription> describe()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundlePath());
        if (types.size() != 1)
            return {};
        return std::make_unique<juce::PluginDescription> (*types[0]);
    }

    static std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512)
    {
        auto description = describe();
        if (description == nullptr)
            return {};

        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
        if (instance == nullptr)
            ADD_FAILURE() << "the bundle did not load: " << error;
        return instance;
    }
};
