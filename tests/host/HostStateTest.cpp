#include "HostedPlugin.h"

// The host stores the plug-in's state in its project and hands it to a new instance.

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
/** Delivers what the plug-in posted to the host side (parameter changes reach the host's
    copies of the values through the message queue). */
void pumpMessages()
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}
} // namespace

TEST (HostState, StateTakenByTheHostRestoresIntoAFreshInstance)
{
    auto original = HostedPlugin::load();
    ASSERT_NE (original, nullptr);
    original->setCurrentProgram (12);
    pumpMessages();

    const auto& parameters = original->getParameters();
    ASSERT_GT (parameters.size(), 97);
    parameters[4]->setValueNotifyingHost (0.3f);   // D1_LEVEL
    parameters[96]->setValueNotifyingHost (0.75f); // VOLUME
    pumpMessages();

    juce::MemoryBlock state;
    original->getStateInformation (state);
    ASSERT_GT (state.getSize(), 9u);
    EXPECT_EQ (juce::String (static_cast<const char*> (state.getData()), 4), "VC2!");

    auto restored = HostedPlugin::load();
    ASSERT_NE (restored, nullptr);
    ASSERT_EQ (restored->getCurrentProgram(), 0);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages();

    EXPECT_EQ (restored->getCurrentProgram(), 12);
    EXPECT_FLOAT_EQ (restored->getParameters()[4]->getValue(), 0.3f);
    EXPECT_FLOAT_EQ (restored->getParameters()[96]->getValue(), 0.75f);

    // The restored instance holds the same 97 values and current preset: its state is the
    // same blob, byte for byte.
    juce::MemoryBlock restoredState;
    restored->getStateInformation (restoredState);
    EXPECT_EQ (restoredState, state);

    // The host keeps the plug-in's own blob inside its wrapper.
    auto wrapper = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (wrapper, nullptr);
    auto* component = wrapper->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);
    juce::MemoryBlock blob;
    ASSERT_TRUE (blob.fromBase64Encoding (component->getAllSubText()));
    const auto* bytes = static_cast<const char*> (blob.getData());
    ASSERT_GT (blob.getSize(), 9u);
    ASSERT_EQ (juce::String (bytes, 4), "VC2!");
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    ASSERT_LE (length + 9, blob.getSize());
    auto xml = juce::parseXML (juce::String::fromUTF8 (bytes + 8, (int) length));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 97);
    EXPECT_EQ (xml->getStringAttribute ("presetId"), "13");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), original->getProgramName (12));
}
