// The editor's timer: the link from the running engine to the window.

#include "editor/QuenlorAudioProcessorEditor.h"

#include "processor/ParameterLayout.h"
#include "processor/QuenlorAudioProcessor.h"

void QuenlorAudioProcessorEditor::timerCallback()
{
    const int voiceCount = audioProcessor.activeVoiceCount.load();
    const std::array<float, 3> meters { audioProcessor.deckMeters[0].load(),
                                        audioProcessor.deckMeters[1].load(),
                                        audioProcessor.deckMeters[2].load() };

    // A sounding deck turns its reels by at least 0.07 rad a tick, faster with level.
    for (size_t deck = 0; deck < 3; ++deck)
        deckStrips[deck].reel.advance (meters[deck] > 0.01f ? 0.1f * meters[deck] + 0.07f : 0.0f);

    // The header reels turn whenever any voice sounds.
    const auto loudest = juce::jmax (0.0f, meters[0], meters[1], meters[2]);
    mainReel.advance (voiceCount < 1 ? 0.0f : 0.05f * loudest + 0.06f);

    if (voiceCount != lastVoiceCount)
    {
        lastVoiceCount = voiceCount;
        repaint (voiceLampArea());
    }

    const auto rawValue = [this] (const juce::String& id) { return audioProcessor.apvts.getRawParameterValue (id)->load(); };
    const auto enable = [this] (const juce::String& id, bool shouldBeEnabled) { controlsById.at (id)->setEnabled (shouldBeEnabled); };

    // Pulse width matters only for the Pulse source, formant shift only for the tape sources.
    for (int deck = 0; deck < 3; ++deck)
    {
        const int source = juce::roundToInt (rawValue (deckParamId (deck, ParamId::Deck::source)));
        const bool isOn = rawValue (deckParamId (deck, ParamId::Deck::on)) > 0.5f;

        enable (deckParamId (deck, ParamId::Deck::pulseWidth), isOn && source == Source::pulse);
        enable (deckParamId (deck, ParamId::Deck::formant), isOn && Source::isTape (source));
    }

    const auto sync = rawValue (ParamId::delaySync);
    enable (ParamId::delayMs, sync < 0.5f);
    enable (ParamId::delayDivision, sync > 0.5f);

    if ((int) audioProcessor.presetManager.presets.size() != shownUserPresetCount)
        refreshPresetBox();

    syncPresetBox();
}
