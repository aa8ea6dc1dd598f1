#pragma once

#include <cstdint>

/** One deck's 22 parameters as the voices see them for the current block. */
struct DeckSettings
{
    bool on = true;
    int32_t source = 1;     // index into the source list, 0..11
    int32_t filterType = 0; // 0..6
    float semitones = 0.0f;
    float fine = 0.0f; // cents
    float level = 0.8f;
    float pan = 0.0f; // -1 left .. 1 right
    float pulseWidth = 0.5f;
    float formant = 0.0f;   // semitones
    float cutoff = 8000.0f; // Hz
    float resonance = 0.1f;
    float filterEnvAmount = 0.0f;
    float keyTracking = 0.5f;
    float velocitySensitivity = 0.5f;
    float filterAttack = 0.01f;
    float filterDecay = 0.3f;
    float filterSustain = 0.5f;
    float filterRelease = 0.4f;
    float ampAttack = 0.05f;
    float ampDecay = 0.3f;
    float ampSustain = 0.8f;
    float ampRelease = 0.6f;
};

/** The voice-wide parameters as the voices see them for the current block. */
struct GlobalVoiceSettings
{
    float glide = 0.0f;     // seconds
    float lfoPitch = 0.0f;  // semitones
    float lfoFilter = 0.0f; // octaves
    float lfoAmp = 0.0f;
    float tapeWow = 0.3f;
    float tapeFlutter = 0.3f;
    float tapeHiss = 0.2f;
    float tapeAge = 0.2f;
    float tapeStartLag = 0.3f;
    float tapeLength = 9.0f; // seconds, 9 meaning endless
    float tapeSpeed = 0.0f;  // cents
};
