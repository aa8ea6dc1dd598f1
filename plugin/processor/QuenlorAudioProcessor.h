#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "PresetIdentity.h"
#include "PresetIds.h"
#include "RawParameters.h"
#include "processor/effects/Chorus.h"
#include "processor/effects/ReverbSection.h"
#include "processor/effects/TapeEcho.h"
#include "processor/voice/Voice.h"

#include "presets/PresetManager.h"

/** The plug-in's audio processor: owns the parameters, the voices, the effects and the
    current-preset state for the whole life of a plug-in instance. */
class QuenlorAudioProcessor : public juce::AudioProcessor
{
public:
    QuenlorAudioProcessor();
    ~QuenlorAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    //==============================================================================
    // Programs: the factory presets, in table order.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    juce::String getProgramCategory (int index) const;

    /** Makes factory preset `index` current and loads it: every parameter goes to its
        default, then to the preset's listed values. An index outside the table does nothing. */
    void loadFactoryPreset (int index);

    /** Loads user preset `index` of the list: every parameter takes the file's value or its
        default. False, changing nothing, for a bad index or an unreadable file. A file without
        a "PARAMS" element becomes current without changing any parameter. */
    bool loadUserPreset (int index);

    /** Derives `presetId` again from the current user preset's file after the list changed:
        a factory preset stays, a user preset takes its new index, a vanished one leaves none. */
    void resolvePresetId();

    /** Rescans the user preset list. */
    void refreshUserPresets();

    /** Imports a preset or pack file; returns the number of presets written. */
    int importPresets (const juce::File& file);

    /** Moves user preset `index` to the trash; deleting the current one leaves no current
        preset. True when its file was removed; a preset that could not be removed stays, and
        stays current if it was. */
    bool deleteUserPreset (int index);

    /** Saves the current sound as a user preset and makes it current. False when nothing
        was written. */
    bool saveUserPreset (const juce::String& name, const juce::String& pack);

    //==============================================================================
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Members read or written directly by the editor and the tests.
    juce::AudioProcessorValueTreeState apvts;
    juce::MidiKeyboardState keyboardState;
    PresetManager presetManager;

    std::array<std::atomic<float>, 3> deckMeters {};
    std::atomic<int> activeVoiceCount { 0 };
    std::atomic<float> uiPitchBend { 0.0f };
    std::atomic<float> uiModWheel { 0.0f };

    /** 0: none; 1..9999: factory preset id - 1; 10000 + n: user preset n. The current
        preset's id as the editor reads it; it follows every change of the identity below. */
    std::atomic<int> presetId { 1 };

private:
    //==============================================================================
    RawParameters raw; // the audio thread's way to the parameters' current plain values

    std::array<Voice, 16> voices;
    std::array<DeckSettings, 3> deckSettings;
    GlobalVoiceSettings globalSettings;

    Chorus chorus;
    TapeEcho tapeEcho;
    ReverbSection reverbSection;

    juce::Array<float> lfoBuffer;
    double lfoPhase = 0.0;
    float lfoHeldValue = 0.0f;
    juce::Random random;

    double currentSampleRate = 44100.0;

    float bendTarget = 0.0f;
    float smoothedBend = 0.0f;
    float modWheel = 0.0f;
    float bendRange = 2.0f;
    float modWheelVibrato = 1.0f;
    float midiPitchBend = 0.0f;
    float midiModWheel = 0.0f;
    bool sustainPedalDown = false;
    std::array<bool, 128> noteHeld {};
    std::array<bool, 128> noteSustained {};
    double lastNote = -1.0;
    int noteCounter = 1;

    // Threads and locks. The audio thread takes none of these. The host may call the state
    // and program operations on any thread, while the editor works on presets on the message
    // thread.
    // - presetLock serialises every operation that reads and then changes the current preset
    //   or the user preset list: loading, saving, importing, deleting, refreshing, restoring
    //   the state and changing the program. The list changes only under it, and only through
    //   the editor's operations on the message thread, so the editor reads the list there
    //   without it. It is re-entrant, so a host that calls back into a program change while
    //   hearing of a parameter change does not deadlock.
    // - identityLock guards the pointer to the current preset's identity and nothing else: it
    //   is held only to copy or swap that pointer, never while taking another lock or calling
    //   out, so the order is always presetLock, then the parameter tree's own lock, then
    //   identityLock.
    // getStateInformation, getCurrentProgram and getProgramName never take presetLock: a host
    // that saves its project, or asks for the program while it is told of a parameter change,
    // never waits for preset work, and cannot close a circle with a thread that holds it.
    juce::CriticalSection presetLock;
    mutable std::mutex identityLock;
    std::shared_ptr<const PresetIdentity> identity = std::make_shared<const PresetIdentity>();

    std::atomic<int> currentProgram { 0 };

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> volume;

    //==============================================================================
    // The block (in QuenlorAudioProcessorBlock.cpp) and MIDI (in QuenlorAudioProcessorMidi.cpp).
    void readParameters() noexcept;
    void updateControllers() noexcept;
    void fillLfo (int numSamples) noexcept;
    void renderVoices (float* left, float* right, int startSample, int numSamples) noexcept;
    void applyVolume (float* left, float* right, int numSamples) noexcept;
    void recoverFromNonFiniteSound (juce::AudioBuffer<float>& buffer) noexcept;
    void publishMeters() noexcept;

    void handleMidiMessage (const juce::MidiMessage& message) noexcept;
    void noteOn (int note, float velocity) noexcept;
    void noteOff (int note) noexcept;
    void allNotesOff (bool immediate) noexcept;
    void releaseSustainedNotes() noexcept;

    /** After a state restore, brings every parameter to exactly the value its tree holds. */
    void settleParametersOnRestoredValues();

    /** The current preset as one value that no other thread changes: safe on any thread. */
    std::shared_ptr<const PresetIdentity> currentPreset() const;

    /** Makes `next` the current preset and publishes its id to `presetId`. */
    void setCurrentPreset (PresetIdentity next);

    /** The output gain of a VOLUME value in dB: silence at or below -100 dB. */
    static float volumeGain (float decibels) noexcept;

    friend class ProcessorProbe; // lets the tests read the private state

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenlorAudioProcessor)
};
