/*
 * Holds one pointer per parameter to an atomic float that the parameter tree owns and updates.
 * Nothing is copied or owned here, so each load gives the current value, and the pointers are good
 * only while the tree lives.
 */
#pragma once

#include <array>
#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

#include "ParameterIds.h"

/** Pointers to the parameter tree's raw (plain) values, looked up once so that the audio
    thread reads every parameter without building or searching ID texts. */
struct RawParameters
{
    explicit RawParameters (juce::AudioProcessorValueTreeState& apvts);

    /* Filled by position in the constructor, so moving or inserting a field means changing the
       list there too. */
    struct Deck
    {
        /* A switch stored as a float; the reader takes anything above 0.5 as on. */
        std::atomic<float>* on;
        std::atomic<float>* source;
        std::atomic<float>* semitones;
        std::atomic<float>* fine;
        std::atomic<float>* level;
        std::atomic<float>* pan;
        std::atomic<float>* pulseWidth;
        std::atomic<float>* formant;
        std::atomic<float>* filterType;
        std::atomic<float>* cutoff;
        std::atomic<float>* resonance;
        std::atomic<float>* filterEnvAmount;
        std::atomic<float>* keyTracking;
        std::atomic<float>* velocitySensitivity;
        std::atomic<float>* filterAttack;
        std::atomic<float>* filterDecay;
        std::atomic<float>* filterSustain;
        std::atomic<float>* filterRelease;
        std::atomic<float>* ampAttack;
        std::atomic<float>* ampDecay;
        std::atomic<float>* ampSustain;
        std::atomic<float>* ampRelease;
    };

    /* Index d is the same deck here, in the parameter ids and in the settings the voices read. */
    std::array<Deck, 3> decks;

    /* A choice stored as a float and cut to a whole number when read, like chorusMode below. */
    std::atomic<float>* lfoShape;
    std::atomic<float>* lfoRate;
    std::atomic<float>* lfoPitch;
    std::atomic<float>* lfoFilter;
    std::atomic<float>* lfoAmp;
    std::atomic<float>* lfoModWheel;
    std::atomic<float>* glide;
    std::atomic<float>* bend;
    std::atomic<float>* tapeWow;
    std::atomic<float>* tapeFlutter;
    std::atomic<float>* tapeHiss;
    std::atomic<float>* tapeAge;
    std::atomic<float>* tapeStartLag;
    std::atomic<float>* tapeLength;
    std::atomic<float>* tapeSpeed;
    std::atomic<float>* chorusMode;
    std::atomic<float>* delayMix;
    std::atomic<float>* delaySync;
    std::atomic<float>* delayDivision;
    std::atomic<float>* delayMs;
    std::atomic<float>* delayFeedback;
    std::atomic<float>* delayTone;
    std::atomic<float>* delayWobble;
    std::atomic<float>* delayPingPong;
    std::atomic<float>* reverbMix;
    std::atomic<float>* reverbSize;
    std::atomic<float>* reverbDamping;
    std::atomic<float>* reverbPreDelay;
    std::atomic<float>* reverbTone;
    std::atomic<float>* reverbWidth;
    /* In decibels; -100 or less is read as silence. */
    std::atomic<float>* volume;
};
