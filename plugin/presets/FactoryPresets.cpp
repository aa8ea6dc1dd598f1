#include "FactoryPresets.h"

// The factory sounds. Each entry lists plain parameter values (hertz, seconds, decibels,
// choice indices, 0/1 for switches); everything an entry leaves out is loaded at its
// default. Categories stand together, in the order the preset box shows them.

const std::vector<FactoryPreset>& getFactoryPresets()
{
    // clang-format off
    static const std::vector<FactoryPreset> factoryPresets
    {
        { "INIT", "Init", {  // 0
            { "D1_ON", 1.0f }
        } },
        { "FLUTES", "Pastoral Flute", {  // 1
            { "D1_ON", 1.0f }, { "D1_SRC", 0.0f }, { "D1_LEVEL", 0.85f }, { "D1_AA", 0.06f }, { "D1_AD", 0.3f },
            { "D1_AS", 0.85f }, { "D1_AR", 0.5f }, { "D1_CUT", 9000.0f }, { "D1_RES", 0.1f }, { "D2_ON", 0.0f },
            { "D3_ON", 0.0f }, { "T_WOW", 0.4f }, { "DLY_MIX", 0.16f }, { "DLY_MS", 420.0f }, { "DLY_FB", 0.35f },
            { "REV_MIX", 0.2f }, { "REV_SIZE", 0.6f }, { "VOLUME", -2.56f }
        } },
        { "FLUTES", "Breathy Flute", {  // 2
            { "D1_ON", 1.0f }, { "D1_SRC", 0.0f }, { "D1_LEVEL", 0.8f }, { "D1_AA", 0.08f }, { "D1_AR", 0.6f },
            { "D1_FORM", 2.0f }, { "D2_ON", 1.0f }, { "D2_SRC", 0.0f }, { "D2_SEMI", 12.0f },
            { "D2_LEVEL", 0.22f }, { "D2_FTYPE", 5.0f }, { "D2_CUT", 1500.0f }, { "D2_AA", 0.12f },
            { "D2_AR", 0.5f }, { "D3_ON", 0.0f }, { "T_HISS", 0.3f }, { "REV_MIX", 0.22f }, { "VOLUME", -2.19f }
        } },
        { "FLUTES", "Two Flutes", {  // 3
            { "D1_ON", 1.0f }, { "D1_SRC", 0.0f }, { "D1_LEVEL", 0.7f }, { "D1_PAN", -0.45f }, { "D1_AA", 0.05f },
            { "D2_ON", 1.0f }, { "D2_SRC", 0.0f }, { "D2_LEVEL", 0.7f }, { "D2_PAN", 0.45f }, { "D2_FINE", 7.0f },
            { "D2_AA", 0.07f }, { "D3_ON", 0.0f }, { "REV_MIX", 0.25f }, { "T_WOW", 0.45f }, { "VOLUME", -2.17f }
        } },
        { "FLUTES", "Flute and Choir", {  // 4
            { "D1_ON", 1.0f }, { "D1_SRC", 0.0f }, { "D1_LEVEL", 0.75f }, { "D1_AA", 0.08f }, { "D2_ON", 1.0f },
            { "D2_SRC", 4.0f }, { "D2_LEVEL", 0.5f }, { "D2_AA", 0.25f }, { "D2_AR", 1.0f }, { "D3_ON", 0.0f },
            { "REV_MIX", 0.3f }, { "VOLUME", -3.67f }
        } },
        { "FLUTES", "Lonely Flute", {  // 5
            { "D1_ON", 1.0f }, { "D1_SRC", 0.0f }, { "D1_LEVEL", 0.85f }, { "D1_AA", 0.1f }, { "D1_AR", 0.9f },
            { "D2_ON", 0.0f }, { "D3_ON", 0.0f }, { "T_AGE", 0.5f }, { "T_HISS", 0.35f }, { "T_WOW", 0.5f },
            { "REV_MIX", 0.45f }, { "REV_SIZE", 0.85f }, { "REV_PRE", 40.0f }, { "DLY_MIX", 0.22f },
            { "DLY_PING", 1.0f }, { "DLY_MS", 520.0f }, { "VOLUME", -9.77f }
        } },
        { "FLUTES", "Moog Flute Swell", {  // 6
            { "D1_ON", 1.0f }, { "D1_SRC", 0.0f }, { "D1_LEVEL", 0.9f }, { "D1_FTYPE", 0.0f },
            { "D1_CUT", 700.0f }, { "D1_RES", 0.3f }, { "D1_FENV", 0.8f }, { "D1_FA", 0.4f }, { "D1_FD", 2.0f },
            { "D1_FS", 0.6f }, { "D1_AA", 0.15f }, { "D1_AR", 0.7f }, { "D2_ON", 0.0f }, { "D3_ON", 0.0f },
            { "REV_MIX", 0.2f }, { "VOLUME", -1.67f }
        } },
        { "STRINGS", "Tape Strings", {  // 7
            { "D1_ON", 1.0f }, { "D1_SRC", 1.0f }, { "D1_LEVEL", 0.85f }, { "D1_AA", 0.05f }, { "D1_AR", 0.6f },
            { "D2_ON", 0.0f }, { "D3_ON", 0.0f }, { "REV_MIX", 0.18f }, { "VOLUME", -1.79f }
        } },
        { "STRINGS", "Violins Swell", {  // 8
            { "D1_ON", 1.0f }, { "D1_SRC", 2.0f }, { "D1_LEVEL", 0.85f }, { "D1_AA", 0.6f }, { "D1_AD", 1.0f },
            { "D1_AS", 0.9f }, { "D1_AR", 1.2f }, { "D2_ON", 0.0f }, { "D3_ON", 0.0f }, { "REV_MIX", 0.35f },
            { "REV_SIZE", 0.75f }, { "VOLUME", -4.8f }
        } },
        { "STRINGS", "Warm Cello", {  // 9
            { "D1_ON", 1.0f }, { "D1_SRC", 3.0f }, { "D1_LEVEL", 0.85f }, { "D1_AA", 0.1f }, { "D1_AR", 0.7f },
            { "D1_CUT", 3000.0f }, { "D2_ON", 1.0f }, { "D2_SRC", 3.0f }, { "D2_SEMI", -12.0f },
            { "D2_LEVEL", 0.3f }, { "D2_FINE", 8.0f }, { "D2_AA", 0.15f }, { "D3_ON", 0.0f }, { "REV_MIX", 0.22f },
            { "VOLUME", -3.82f }
        } },
        { "STRINGS", "String Orchestra", {  // 10
            { "D1_ON", 1.0f }, { "D1_SRC", 1.0f }, { "D1_LEVEL", 0.65f }, { "D1_AA", 0.1f }, { "D2_ON", 1.0f },
            { "D2_SRC", 2.0f }, { "D2_SEMI", 12.0f }, { "D2_LEVEL", 0.4f }, { "D2_PAN", 0.35f },
            { "D2_AA", 0.15f }, { "D3_ON", 1.0f }, { "D3_SRC", 3.0f }, { "D3_LEVEL", 0.5f }, { "D3_PAN", -0.35f },
            { "D3_AA", 0.12f }, { "REV_MIX", 0.3f }, { "REV_SIZE", 0.7f }, { "VOLUME", -3.74f }
        } },
        { "STRINGS", "Ensemble Strings", {  // 11
            { "D1_ON", 1.0f }, { "D1_SRC", 1.0f }, { "D1_LEVEL", 0.85f }, { "D1_AA", 0.08f }, { "D1_AR", 0.7f },
            { "D2_ON", 0.0f }, { "D3_ON", 0.0f }, { "CH_MODE", 3.0f }, { "T_AGE", 0.1f }, { "REV_MIX", 0.15f },
            { "VOLUME", -0.12f }
        } },
        { "STRINGS", "Strings and Brass", {  // 12
            { "D1_ON", 1.0f }, { "D1_SRC", 1.0f }, { "D1_LEVEL", 0.7f }, { "D1_AA", 0.08f }, { "D2_ON", 1.0f },
            { "D2_SRC", 6.0f }, { "D2_LEVEL", 0.4f }, { "D2_AA", 0.15f }, { "D2_FTYPE", 0.0f },
            { "D2_CUT", 3000.0f }, { "D3_ON", 0.0f }, { "REV_MIX", 0.25f }, { "VOLUME", -1.13f }
        } },
        { "STRINGS", "Pizzicato Tape", {  // 13
            { "D1_ON", 1.0f }, { "D1_SRC", 1.0f }, { "D1_LEVEL", 0.9f }, { "D1_AA", 0.002f }, { "D1_AD", 0.15f },
            { "D1_AS", 0.0f }, { "D1_AR", 0.15f }, { "D1_CUT", 2500.0f }, { "D1_FENV", 0.5f }, { "D1_FA", 0.002f },
            { "D1_FD", 0.2f }, { "D1_FS", 0.0f }, { "D2_ON", 0.0f }, { "D3_ON", 0.0f }, { "DLY_MIX", 0.25f },
            { "DLY_MS", 330.0f }, { "REV_MIX", 0.15f }, { "VOLUME", 5.77f }
        } },
        { "STRINGS", "Slow Jupiter Strings", {  // 14
            { "D1_ON", 1.0f }, { "D1_SRC", 1.0f }, { "D1_LEVEL", 0.8f }, { "D1_FTYPE", 2.0f },
            { "D1_CUT", 900.0f }, { "D1_RES", 0.35f }, { "D1_FENV", 0.9f }, { "D1_FA", 1.2f }, { "D1_FD", 2.0f },
            { "D1_FS", 0.6f }, { "D1_AA", 0.5f }, { "D1_AR", 1.0f }, { "D2_ON", 1.0f }, { "D2_SRC", 2.0f },
            { "D2_SEMI", 12.0f }, { "D2_LEVEL", 0.4f }, { "D2_FTYPE", 2.0f }, { "D2_CUT", 900.0f },
            { "D2_RES", 0.35f }, { "D2_FENV", 0.9f }, { "D2_FA", 1.5f }, { "D2_FD", 2.0f }, { "D2_FS", 0.6f },
            { "D2_AA", 0.7f }, { "D2_AR", 1.0f }, { "D3_ON", 0.0f }, { "REV_MIX", 0.3f }, { "VOLUME", -6.3f }
        } },
        { "CHOIRS", "Choir Aah", {  // 15
            { "D1_ON", 1.0f }, { "D1_SRC", 4.0f }, { "D1_LEVEL", 0.9f }, { "D1_AA", 0.15f }, { "D1_AR", 0.8f },
            { "D2_ON", 0.0f }, { "D3_ON", 0.0f }, { "REV_MIX", 0.3f }, { "VOLUME", -3.89f }
        } },
        { "CHOIRS", "Male Choir Ooh", {  // 16
            { "D1_ON", 1.0f }, { "D1_SRC", 5.0f }, { "D1_LEVEL", 0.9f }, { "D1_AA", 0.18f }, { "D1_AR", 0.9f },
            { "D2_ON", 0.0f }, { "D3_ON", 0.0f }, { "REV_MIX", 0.3f }, { "VOLUME", -2.99f }
        } },
        { "CHOIRS", "Mixed Choir", {  // 17
            { "D1_ON", 1.0f }, { "D1_SRC", 4.0f }, { "D1_LEVEL", 0.75f }, { "D1_PAN", -0.25f }, { "D1_AA", 0.2f },
            { "D2_ON", 1.0f }, { "D2_SRC", 5.0f }, { "D2_LEVEL", 0.7f }, { "D2_PAN", 0.25f }, { "D2_AA", 0.2f },
            { "D3_ON", 0.0f }, { "REV_MIX", 0.35f }, { "VOLUME", -6.14f }
        } },
        { "CHOIRS", "Cathedral Choir", {  // 18
            { "D1_ON", 1.0f }, { "D1_SRC", 4.0f }, { "D1_LEVEL", 0.8f }, { "D1_AA", 0.3f }, { "D1_AR", 1.4f },
            { "D2_ON", 1.0f }, { "D2_SRC", 4.0f }, { "D2_SEMI", 12.0f }, { "D2_LEVEL", 0.25f }, { "D2_AA", 0.4f },
            { "D2_AR", 1.5f }, { "D3_ON", 0.0f }, { "REV_MIX", 0.55f }, { "REV_SIZE", 0.95f },
            { "REV_PRE", 50.0f }, { "REV_DAMP", 0.4f }, { "T_AGE", 0.3f }, { "VOLUME", -12.03f }
        } },
        { "CHOIRS", "Juno Choir Pad", {  // 19
            { "D1_ON", 1.0f }, { "D1_SRC", 4.0f }, { "D1_LEVEL", 0.8f }, { "D1_FTYPE", 3.0f },
            { "D1_CUT", 2500.0f }, { "D1_RES", 0.2f }, { "D1_AA", 0.4f }, { "D1_AR", 1.0f }, { "D2_ON", 1.0f },
            { "D2_SRC", 8.0f }, { "D2_LEVEL", 0.15f }, { "D2_FTYPE", 3.0f }, { "D2_CUT", 1200.0f },
            { "D2_AA", 0.5f }, { "D2_AR", 1.0f }, { "D3_ON", 0.0f }, { "CH_MODE", 3.0f }, { "REV_MIX", 0.25f },
            { "VOLUME", 0.4f }
        } },
        { "CHOIRS", "Angel Voices", {  // 20
            { "D1_ON", 1.0f }, { "D1_SRC", 4.0f }, { "D1_LEVEL", 0.7f }, { "D1_SEMI", 12.0f }, { "D1_AA", 0.3f },
            { "D1_AR", 1.2f }, { "D2_ON", 1.0f }, { "D2_SRC", 0.0f }, { "D2_LEVEL", 0.3f }, { "D2_SEMI", 12.0f },
            { "D2_AA", 0.3f }, { "D3_ON", 0.0f }, { "REV_MIX", 0.45f }, { "REV_SIZE", 0.85f },
            { "VOLUME", -7.35f }
        } },
        { "CHOIRS", "Ghost Choir", {  // 21
            { "D1_ON", 1.0f }, { "D1_SRC", 5.0f }, { "D1_LEVEL", 0.85f }, { "D1_AA", 0.4f }, { "D1_AR", 1.4f },
            { "D2_ON", 0.0f }, { "D3_ON", 0.0f }, { "T_AGE", 0.7f }, { "T_HISS", 0.5f }, { "T_WOW", 0.7f },
            { "T_START", 0.6f }, { "DLY_MIX", 0.3f }, { "DLY_WOB", 0.6f }, { "REV_MIX", 0.5f },
            { "VOLUME", -6.67f }
        } },
        { "CHOIRS", "Choir Swell", {  // 22
            { "D1_ON", 1.0f }, { "D1_SRC", 4.0f }, { "D1_LEVEL", 0.9f }, { "D1_AA", 1.5f }, { "D1_AD", 2.0f },
            { "D1_AS", 0.9f }, { "D1_AR", 1.5f }, { "D1_FTYPE", 0.0f }, { "D1_CUT", 900.0f }, { "D1_FENV", 0.6f },
            { "D1_FA", 1.5f }, { "D1_FD", 2.0f }, { "D1_FS", 0.7f }, { "D2_ON", 0.0f }, { "D3_ON", 0.0f },
            { "REV_MIX", 0.35f }, { "VOLUME", -5.49f }
        } },
        { "BRASS & VIBES", "Tape Brass", {  // 23
            { "D1_ON", 1.0f }, { "D1_SRC", 6.0f }, { "D1_LEVEL", 0.9f }, { "D1_AA", 0.04f }, { "D1_AR", 0.25f },
            { "D1_FTYPE", 0.0f }, { "D1_CUT", 3500.0f }, { "D1_FENV", 0.4f }, { "D1_FA", 0.08f },
            { "D1_FD", 0.5f }, { "D1_FS", 0.6f }, { "D2_ON", 0.0f }, { "D3_ON", 0.0f }, { "REV_MIX", 0.2f },
            { "VOLUME", -1.24f }
        } },
        { "BRASS & VIBES", "Brass Swell", {  // 24
            { "D1_ON", 1.0f }, { "D1_SRC", 6.0f }, { "D1_LEVEL", 0.9f }, { "D1_AA", 0.6f }, { "D1_AD", 1.0f },
            { "D1_AS", 0.9f }, { "D1_AR", 0.6f }, { "D1_FTYPE", 0.0f }, { "D1_CUT", 1500.0f }, { "D1_FENV", 0.7f },
            { "D1_FA", 0.7f }, { "D1_FD", 1.5f }, { "D1_FS", 0.7f }, { "D2_ON", 0.0f }, { "D3_ON", 0.0f },
            { "REV_MIX", 0.3f }, { "VOLUME", -3.83f }
        } },
        { "BRASS & VIBES", "Brass and Strings", {  // 25
            { "D1_ON", 1.0f }, { "D1_SRC", 6.0f }, { "D1_LEVEL", 0.6f }, { "D1_AA", 0.1f }, { "D2_ON", 1.0f },
            { "D2_SRC", 1.0f }, { "D2_LEVEL", 0.6f }, { "D2_AA", 0.1f }, { "D3_ON", 0.0f }, { "REV_MIX", 0.28f },
            { "VOLUME", -2.29f }
        } },
        { "BRASS & VIBES", "Tape Vibes", {  // 26
            { "D1_ON", 1.0f }, { "D1_SRC", 7.0f }, { "D1_LEVEL", 0.9f }, { "D1_AA", 0.002f }, { "D1_AD", 2.0f },
            { "D1_AS", 0.5f }, { "D1_AR", 1.0f }, { "D2_ON", 0.0f }, { "D3_ON", 0.0f }, { "REV_MIX", 0.3f },
            { "VOLUME", -0.34f }
        } },
        { "BRASS & VIBES", "Dream Vibes", {  // 27
            { "D1_ON", 1.0f }, { "D1_SRC", 7.0f }, { "D1_LEVEL", 0.9f }, { "D1_AA", 0.002f }, { "D1_AD", 2.5f },
            { "D1_AS", 0.5f }, { "D1_AR", 1.5f }, { "D2_ON", 0.0f }, { "D3_ON", 0.0f }, { "CH_MODE", 1.0f },
            { "DLY_MIX", 0.35f }, { "DLY_PING", 1.0f }, { "DLY_MS", 450.0f }, { "DLY_FB", 0.5f },
            { "REV_MIX", 0.4f }, { "VOLUME", -1.78f }
        } },
        { "BRASS & VIBES", "Brass Stab", {  // 28
            { "D1_ON", 1.0f }, { "D1_SRC", 6.0f }, { "D1_LEVEL", 0.9f }, { "D1_AA", 0.005f }, { "D1_AD", 0.25f },
            { "D1_AS", 0.2f }, { "D1_AR", 0.2f }, { "D1_FTYPE", 0.0f }, { "D1_CUT", 1800.0f }, { "D1_FENV", 0.7f },
            { "D1_FA", 0.003f }, { "D1_FD", 0.2f }, { "D1_FS", 0.2f }, { "D2_ON", 0.0f }, { "D3_ON", 0.0f },
            { "REV_MIX", 0.15f }, { "VOLUME", 6.0f }
        } },
        { "LAYERS", "Three Tapes", {  // 29
            { "D1_ON", 1.0f }, { "D1_SRC", 0.0f }, { "D1_LEVEL", 0.55f }, { "D1_AA", 0.08f }, { "D2_ON", 1.0f },
            { "D2_SRC", 1.0f }, { "D2_LEVEL", 0.55f }, { "D2_AA", 0.1f }, { "D3_ON", 1.0f }, { "D3_SRC", 4.0f },
            { "D3_LEVEL", 0.45f }, { "D3_AA", 0.2f }, { "REV_MIX", 0.3f }, { "VOLUME", -4.53f }
        } },
        { "LAYERS", "Floating Cathedral", {  // 30
            { "D1_ON", 1.0f }, { "D1_SRC", 4.0f }, { "D1_LEVEL", 0.7f }, { "D1_AA", 0.4f }, { "D1_AR", 1.5f },
            { "D2_ON", 1.0f }, { "D2_SRC", 1.0f }, { "D2_SEMI", 12.0f }, { "D2_LEVEL", 0.4f }, { "D2_AA", 0.5f },
            { "D2_AR", 1.5f }, { "D3_ON", 1.0f }, { "D3_SRC", 0.0f }, { "D3_SEMI", 12.0f }, { "D3_LEVEL", 0.3f },
            { "D3_AA", 0.5f }, { "REV_MIX", 0.55f }, { "REV_SIZE", 0.95f }, { "REV_PRE", 40.0f },
            { "VOLUME", -10.85f }
        } },
        { "LAYERS", "Autumn Layers", {  // 31
            { "D1_ON", 1.0f }, { "D1_SRC", 3.0f }, { "D1_LEVEL", 0.65f }, { "D1_AA", 0.15f }, { "D2_ON", 1.0f },
            { "D2_SRC", 2.0f }, { "D2_LEVEL", 0.5f }, { "D2_AA", 0.25f }, { "D3_ON", 1.0f }, { "D3_SRC", 0.0f },
            { "D3_SEMI", 12.0f }, { "D3_LEVEL", 0.3f }, { "D3_AA", 0.2f }, { "DLY_MIX", 0.2f },
            { "DLY_MS", 480.0f }, { "REV_MIX", 0.3f }, { "VOLUME", -4.81f }
        } },
        { "LAYERS", "Moonlit Orchestra", {  // 32
            { "D1_ON", 1.0f }, { "D1_SRC", 1.0f }, { "D1_LEVEL", 0.6f }, { "D1_AA", 0.25f }, { "D2_ON", 1.0f },
            { "D2_SRC", 6.0f }, { "D2_LEVEL", 0.35f }, { "D2_AA", 0.35f }, { "D2_FTYPE", 0.0f },
            { "D2_CUT", 2200.0f }, { "D3_ON", 1.0f }, { "D3_SRC", 0.0f }, { "D3_SEMI", 12.0f },
            { "D3_LEVEL", 0.3f }, { "D3_AA", 0.3f }, { "REV_MIX", 0.4f }, { "VOLUME", -2.92f }
        } },
        { "LAYERS", "Velvet Wash", {  // 33
            { "D1_ON", 1.0f }, { "D1_SRC", 1.0f }, { "D1_LEVEL", 0.65f }, { "D1_AA", 0.4f }, { "D1_AR", 1.3f },
            { "D2_ON", 1.0f }, { "D2_SRC", 4.0f }, { "D2_LEVEL", 0.5f }, { "D2_AA", 0.5f }, { "D2_AR", 1.3f },
            { "D3_ON", 1.0f }, { "D3_SRC", 7.0f }, { "D3_LEVEL", 0.25f }, { "D3_AD", 2.0f }, { "D3_AS", 0.4f },
            { "CH_MODE", 3.0f }, { "REV_MIX", 0.4f }, { "VOLUME", -3.0f }
        } },
        { "LAYERS", "Dusty Memory", {  // 34
            { "D1_ON", 1.0f }, { "D1_SRC", 1.0f }, { "D1_LEVEL", 0.75f }, { "D1_AA", 0.2f }, { "D2_ON", 1.0f },
            { "D2_SRC", 0.0f }, { "D2_LEVEL", 0.45f }, { "D2_AA", 0.2f }, { "D3_ON", 0.0f }, { "T_AGE", 0.8f },
            { "T_HISS", 0.5f }, { "T_WOW", 0.55f }, { "REV_MIX", 0.3f }, { "VOLUME", -4.78f }
        } },
        { "LAYERS", "Pastel Skies", {  // 35
            { "D1_ON", 1.0f }, { "D1_SRC", 2.0f }, { "D1_LEVEL", 0.6f }, { "D1_AA", 0.4f }, { "D2_ON", 1.0f },
            { "D2_SRC", 4.0f }, { "D2_SEMI", 12.0f }, { "D2_LEVEL", 0.4f }, { "D2_AA", 0.5f }, { "D3_ON", 1.0f },
            { "D3_SRC", 0.0f }, { "D3_SEMI", 12.0f }, { "D3_LEVEL", 0.3f }, { "D3_AA", 0.4f },
            { "REV_MIX", 0.45f }, { "CH_MODE", 1.0f }, { "VOLUME", -2.58f }
        } },
        { "LAYERS", "Marble Hall", {  // 36
            { "D1_ON", 1.0f }, { "D1_SRC", 4.0f }, { "D1_LEVEL", 0.65f }, { "D1_AA", 0.4f }, { "D2_ON", 1.0f },
            { "D2_SRC", 3.0f }, { "D2_LEVEL", 0.55f }, { "D2_AA", 0.4f }, { "D3_ON", 1.0f }, { "D3_SRC", 6.0f },
            { "D3_LEVEL", 0.2f }, { "D3_AA", 0.6f }, { "D3_FTYPE", 0.0f }, { "D3_CUT", 1500.0f },
            { "REV_MIX", 0.55f }, { "REV_SIZE", 0.9f }, { "REV_PRE", 35.0f }, { "VOLUME", -10.99f }
        } },
        { "ANALOG TAPE", "Jupiter Tape Pad", {  // 37
            { "D1_ON", 1.0f }, { "D1_SRC", 1.0f }, { "D1_LEVEL", 0.8f }, { "D1_FTYPE", 2.0f },
            { "D1_CUT", 2500.0f }, { "D1_RES", 0.3f }, { "D1_FENV", 0.4f }, { "D1_FA", 0.3f }, { "D1_FD", 1.5f },
            { "D1_FS", 0.5f }, { "D1_AA", 0.3f }, { "D1_AR", 1.0f }, { "D2_ON", 1.0f }, { "D2_SRC", 8.0f },
            { "D2_SEMI", -12.0f }, { "D2_LEVEL", 0.25f }, { "D2_FTYPE", 2.0f }, { "D2_CUT", 1500.0f },
            { "D2_RES", 0.3f }, { "D2_AA", 0.4f }, { "D2_AR", 1.0f }, { "D3_ON", 0.0f }, { "REV_MIX", 0.28f },
            { "VOLUME", -4.43f }
        } },
        { "ANALOG TAPE", "ARP Tape Lead", {  // 38
            { "D1_ON", 1.0f }, { "D1_SRC", 0.0f }, { "D1_LEVEL", 0.65f }, { "D1_AA", 0.03f }, { "D1_AR", 0.3f },
            { "D2_ON", 1.0f }, { "D2_SRC", 8.0f }, { "D2_LEVEL", 0.4f }, { "D2_FTYPE", 1.0f },
            { "D2_CUT", 3000.0f }, { "D2_RES", 0.45f }, { "D2_FENV", 0.5f }, { "D2_FA", 0.01f }, { "D2_FD", 0.6f },
            { "D2_FS", 0.4f }, { "D2_AA", 0.02f }, { "D2_AR", 0.3f }, { "D3_ON", 0.0f }, { "GLIDE", 0.12f },
            { "DLY_MIX", 0.2f }, { "DLY_MS", 360.0f }, { "REV_MIX", 0.15f }, { "VOLUME", 1.12f }
        } },
        { "ANALOG TAPE", "Juno Tape Pad", {  // 39
            { "D1_ON", 1.0f }, { "D1_SRC", 1.0f }, { "D1_LEVEL", 0.8f }, { "D1_FTYPE", 3.0f },
            { "D1_CUT", 3500.0f }, { "D1_RES", 0.15f }, { "D1_AA", 0.3f }, { "D1_AR", 1.0f }, { "D2_ON", 1.0f },
            { "D2_SRC", 9.0f }, { "D2_LEVEL", 0.3f }, { "D2_PW", 0.35f }, { "D2_FTYPE", 3.0f },
            { "D2_CUT", 2200.0f }, { "D2_AA", 0.4f }, { "D2_AR", 1.0f }, { "D3_ON", 0.0f }, { "CH_MODE", 1.0f },
            { "REV_MIX", 0.25f }, { "VOLUME", -2.14f }
        } },
        { "ANALOG TAPE", "Synthex Choir Sweep", {  // 40
            { "D1_ON", 1.0f }, { "D1_SRC", 4.0f }, { "D1_LEVEL", 0.75f }, { "D1_AA", 0.3f }, { "D1_AR", 1.0f },
            { "D2_ON", 1.0f }, { "D2_SRC", 8.0f }, { "D2_LEVEL", 0.3f }, { "D2_FTYPE", 4.0f },
            { "D2_CUT", 400.0f }, { "D2_RES", 0.5f }, { "D2_FENV", 1.0f }, { "D2_FA", 1.5f }, { "D2_FD", 3.0f },
            { "D2_FS", 0.4f }, { "D2_AA", 0.3f }, { "D2_AR", 1.2f }, { "D3_ON", 0.0f }, { "REV_MIX", 0.3f },
            { "CH_MODE", 2.0f }, { "VOLUME", -1.29f }
        } },
        { "ANALOG TAPE", "Moog Tape Bass", {  // 41
            { "D1_ON", 1.0f }, { "D1_SRC", 3.0f }, { "D1_SEMI", -12.0f }, { "D1_LEVEL", 0.8f },
            { "D1_FTYPE", 0.0f }, { "D1_CUT", 1500.0f }, { "D1_AA", 0.003f }, { "D1_AD", 0.4f }, { "D1_AS", 0.7f },
            { "D1_AR", 0.2f }, { "D2_ON", 1.0f }, { "D2_SRC", 8.0f }, { "D2_SEMI", -12.0f }, { "D2_LEVEL", 0.45f },
            { "D2_FTYPE", 0.0f }, { "D2_CUT", 300.0f }, { "D2_RES", 0.3f }, { "D2_FENV", 0.6f },
            { "D2_FA", 0.002f }, { "D2_FD", 0.2f }, { "D2_FS", 0.2f }, { "D2_AA", 0.003f }, { "D2_AS", 0.8f },
            { "D2_AR", 0.2f }, { "D3_ON", 0.0f }, { "T_WOW", 0.15f }, { "VOLUME", -0.13f }
        } },
        { "ANALOG TAPE", "Pulse Brass Layer", {  // 42
            { "D1_ON", 1.0f }, { "D1_SRC", 6.0f }, { "D1_LEVEL", 0.75f }, { "D1_AA", 0.05f }, { "D1_FTYPE", 0.0f },
            { "D1_CUT", 3000.0f }, { "D1_FENV", 0.4f }, { "D1_FA", 0.08f }, { "D1_FD", 0.5f }, { "D1_FS", 0.6f },
            { "D2_ON", 1.0f }, { "D2_SRC", 9.0f }, { "D2_LEVEL", 0.3f }, { "D2_PW", 0.3f }, { "D2_FTYPE", 2.0f },
            { "D2_CUT", 2000.0f }, { "D2_RES", 0.2f }, { "D2_AA", 0.05f }, { "D3_ON", 0.0f }, { "REV_MIX", 0.2f },
            { "VOLUME", -4.02f }
        } },
        { "ANALOG TAPE", "Resonant Tape Sweep", {  // 43
            { "D1_ON", 1.0f }, { "D1_SRC", 1.0f }, { "D1_LEVEL", 0.8f }, { "D1_FTYPE", 4.0f },
            { "D1_CUT", 300.0f }, { "D1_RES", 0.7f }, { "D1_FENV", 1.0f }, { "D1_FA", 3.0f }, { "D1_FD", 4.0f },
            { "D1_FS", 0.3f }, { "D1_AA", 0.6f }, { "D1_AR", 1.5f }, { "D2_ON", 0.0f }, { "D3_ON", 0.0f },
            { "REV_MIX", 0.35f }, { "T_AGE", 0.3f }, { "VOLUME", -6.8f }
        } },
        { "ANALOG TAPE", "Triangle Flute Lead", {  // 44
            { "D1_ON", 1.0f }, { "D1_SRC", 0.0f }, { "D1_LEVEL", 0.7f }, { "D1_AA", 0.03f }, { "D1_AR", 0.3f },
            { "D2_ON", 1.0f }, { "D2_SRC", 10.0f }, { "D2_SEMI", 12.0f }, { "D2_LEVEL", 0.35f },
            { "D2_AA", 0.04f }, { "D2_AR", 0.3f }, { "D3_ON", 0.0f }, { "GLIDE", 0.08f }, { "DLY_MIX", 0.2f },
            { "REV_MIX", 0.18f }, { "VOLUME", -0.21f }
        } },
        { "ANALOG TAPE", "Tape Organ", {  // 45
            { "D1_ON", 1.0f }, { "D1_SRC", 0.0f }, { "D1_LEVEL", 0.7f }, { "D1_AA", 0.01f }, { "D1_AS", 1.0f },
            { "D1_AR", 0.1f }, { "D2_ON", 1.0f }, { "D2_SRC", 0.0f }, { "D2_SEMI", 12.0f }, { "D2_LEVEL", 0.5f },
            { "D2_AA", 0.01f }, { "D2_AS", 1.0f }, { "D2_AR", 0.1f }, { "D3_ON", 1.0f }, { "D3_SRC", 0.0f },
            { "D3_SEMI", 19.0f }, { "D3_LEVEL", 0.3f }, { "D3_AA", 0.01f }, { "D3_AS", 1.0f }, { "D3_AR", 0.1f },
            { "CH_MODE", 2.0f }, { "REV_MIX", 0.15f }, { "VOLUME", -3.86f }
        } },
        { "ANALOG TAPE", "Sine Choir", {  // 46
            { "D1_ON", 1.0f }, { "D1_SRC", 4.0f }, { "D1_LEVEL", 0.8f }, { "D1_AA", 0.25f }, { "D1_AR", 1.0f },
            { "D2_ON", 1.0f }, { "D2_SRC", 11.0f }, { "D2_SEMI", 12.0f }, { "D2_LEVEL", 0.2f }, { "D2_AA", 0.3f },
            { "D2_AR", 1.0f }, { "D3_ON", 0.0f }, { "REV_MIX", 0.35f }, { "CH_MODE", 1.0f }, { "VOLUME", -1.53f }
        } },
        { "CINEMATIC", "Epic Ascent", {  // 47
            { "D1_ON", 1.0f }, { "D1_SRC", 1.0f }, { "D1_LEVEL", 0.65f }, { "D1_AA", 1.2f }, { "D1_AD", 2.0f },
            { "D1_AS", 0.9f }, { "D1_AR", 1.5f }, { "D2_ON", 1.0f }, { "D2_SRC", 4.0f }, { "D2_LEVEL", 0.5f },
            { "D2_AA", 1.5f }, { "D2_AS", 0.9f }, { "D2_AR", 1.5f }, { "D3_ON", 1.0f }, { "D3_SRC", 6.0f },
            { "D3_LEVEL", 0.35f }, { "D3_AA", 1.8f }, { "D3_AS", 0.9f }, { "D3_AR", 1.2f }, { "D3_FTYPE", 0.0f },
            { "D3_CUT", 1500.0f }, { "D3_FENV", 0.5f }, { "D3_FA", 1.8f }, { "D3_FD", 2.0f }, { "D3_FS", 0.7f },
            { "REV_MIX", 0.45f }, { "REV_SIZE", 0.85f }, { "VOLUME", -8.34f }
        } },
        { "CINEMATIC", "Prog Intro", {  // 48
            { "D1_ON", 1.0f }, { "D1_SRC", 0.0f }, { "D1_LEVEL", 0.7f }, { "D1_AA", 0.05f }, { "D2_ON", 1.0f },
            { "D2_SRC", 1.0f }, { "D2_LEVEL", 0.5f }, { "D2_AA", 0.15f }, { "D3_ON", 0.0f }, { "DLY_MIX", 0.3f },
            { "DLY_SYNC", 1.0f }, { "DLY_DIV", 3.0f }, { "DLY_FB", 0.45f }, { "REV_MIX", 0.3f },
            { "VOLUME", -4.53f }
        } },
        { "CINEMATIC", "Dark Brass Swell", {  // 49
            { "D1_ON", 1.0f }, { "D1_SRC", 6.0f }, { "D1_SEMI", -12.0f }, { "D1_LEVEL", 0.8f }, { "D1_AA", 1.5f },
            { "D1_AD", 2.0f }, { "D1_AS", 0.9f }, { "D1_AR", 1.5f }, { "D1_FTYPE", 0.0f }, { "D1_CUT", 900.0f },
            { "D1_FENV", 0.6f }, { "D1_FA", 1.8f }, { "D1_FD", 2.0f }, { "D1_FS", 0.7f }, { "D2_ON", 1.0f },
            { "D2_SRC", 3.0f }, { "D2_LEVEL", 0.6f }, { "D2_AA", 1.5f }, { "D2_AR", 1.5f }, { "D3_ON", 0.0f },
            { "REV_MIX", 0.4f }, { "REV_SIZE", 0.85f }, { "VOLUME", -8.06f }
        } },
        { "CINEMATIC", "Eerie Voices", {  // 50
            { "D1_ON", 1.0f }, { "D1_SRC", 4.0f }, { "D1_LEVEL", 0.7f }, { "D1_FORM", 7.0f }, { "D1_AA", 0.5f },
            { "D1_AR", 1.5f }, { "D2_ON", 1.0f }, { "D2_SRC", 5.0f }, { "D2_LEVEL", 0.6f }, { "D2_FORM", -7.0f },
            { "D2_AA", 0.6f }, { "D2_AR", 1.5f }, { "D3_ON", 0.0f }, { "T_AGE", 0.6f }, { "T_HISS", 0.4f },
            { "T_WOW", 0.6f }, { "REV_MIX", 0.5f }, { "VOLUME", -9.56f }
        } },
        { "CINEMATIC", "Space Tape", {  // 51
            { "D1_ON", 1.0f }, { "D1_SRC", 7.0f }, { "D1_LEVEL", 0.7f }, { "D1_AD", 3.0f }, { "D1_AS", 0.4f },
            { "D1_AR", 2.0f }, { "D2_ON", 1.0f }, { "D2_SRC", 4.0f }, { "D2_SEMI", 12.0f }, { "D2_LEVEL", 0.45f },
            { "D2_FORM", 5.0f }, { "D2_AA", 0.8f }, { "D2_AR", 2.0f }, { "D3_ON", 0.0f }, { "DLY_MIX", 0.4f },
            { "DLY_PING", 1.0f }, { "DLY_MS", 620.0f }, { "DLY_FB", 0.55f }, { "REV_MIX", 0.6f },
            { "REV_SIZE", 0.9f }, { "VOLUME", -6.69f }
        } },
        { "CINEMATIC", "Haunted Mellow", {  // 52
            { "D1_ON", 1.0f }, { "D1_SRC", 0.0f }, { "D1_LEVEL", 0.85f }, { "D1_FORM", -4.0f }, { "D1_AA", 0.2f },
            { "D1_AR", 1.2f }, { "D2_ON", 0.0f }, { "D3_ON", 0.0f }, { "T_AGE", 0.7f }, { "T_HISS", 0.45f },
            { "T_WOW", 0.6f }, { "REV_MIX", 0.5f }, { "DLY_MIX", 0.25f }, { "DLY_WOB", 0.5f }, { "VOLUME", -8.3f }
        } },
        { "CINEMATIC", "Slow Dawn", {  // 53
            { "D1_ON", 1.0f }, { "D1_SRC", 1.0f }, { "D1_LEVEL", 0.8f }, { "D1_AA", 3.0f }, { "D1_AD", 3.0f },
            { "D1_AS", 0.9f }, { "D1_AR", 3.0f }, { "D2_ON", 1.0f }, { "D2_SRC", 0.0f }, { "D2_LEVEL", 0.4f },
            { "D2_AA", 4.0f }, { "D2_AS", 0.9f }, { "D2_AR", 3.0f }, { "D3_ON", 0.0f }, { "REV_MIX", 0.5f },
            { "REV_SIZE", 0.9f }, { "VOLUME", -7.98f }
        } },
        { "CINEMATIC", "Eight Second Strings", {  // 54
            { "D1_ON", 1.0f }, { "D1_SRC", 1.0f }, { "D1_LEVEL", 0.85f }, { "D1_AA", 0.05f }, { "D1_AR", 0.6f },
            { "D2_ON", 1.0f }, { "D2_SRC", 2.0f }, { "D2_LEVEL", 0.45f }, { "D2_SEMI", 12.0f }, { "D2_AA", 0.08f },
            { "D2_AR", 0.6f }, { "D3_ON", 0.0f }, { "T_LEN", 8.0f }, { "T_START", 0.5f }, { "T_WOW", 0.45f },
            { "REV_MIX", 0.25f }, { "VOLUME", -3.63f }
        } },
        { "DARKWAVE", "Cold Tape Choir", {  // 55
            { "D1_ON", 1.0f }, { "D1_SRC", 5.0f }, { "D1_LEVEL", 0.8f }, { "D1_AA", 0.3f }, { "D1_AR", 1.2f },
            { "D1_FTYPE", 0.0f }, { "D1_CUT", 2500.0f }, { "D2_ON", 1.0f }, { "D2_SRC", 4.0f },
            { "D2_SEMI", -12.0f }, { "D2_LEVEL", 0.4f }, { "D2_AA", 0.4f }, { "D2_AR", 1.2f }, { "D3_ON", 0.0f },
            { "T_AGE", 0.5f }, { "REV_MIX", 0.5f }, { "DLY_MIX", 0.25f }, { "DLY_SYNC", 1.0f },
            { "DLY_DIV", 1.0f }, { "VOLUME", -6.11f }
        } },
        { "DARKWAVE", "Black Strings", {  // 56
            { "D1_ON", 1.0f }, { "D1_SRC", 3.0f }, { "D1_LEVEL", 0.8f }, { "D1_AA", 0.2f }, { "D1_AR", 1.0f },
            { "D2_ON", 1.0f }, { "D2_SRC", 1.0f }, { "D2_LEVEL", 0.5f }, { "D2_AA", 0.25f }, { "D2_FTYPE", 0.0f },
            { "D2_CUT", 1200.0f }, { "D3_ON", 0.0f }, { "T_AGE", 0.6f }, { "REV_MIX", 0.4f }, { "REV_SIZE", 0.8f },
            { "VOLUME", -7.96f }
        } },
        { "DARKWAVE", "Dead Flute", {  // 57
            { "D1_ON", 1.0f }, { "D1_SRC", 0.0f }, { "D1_SEMI", -12.0f }, { "D1_LEVEL", 0.9f }, { "D1_AA", 0.15f },
            { "D1_AR", 1.0f }, { "D2_ON", 0.0f }, { "D3_ON", 0.0f }, { "T_AGE", 0.8f }, { "T_HISS", 0.4f },
            { "REV_MIX", 0.5f }, { "REV_SIZE", 0.85f }, { "VOLUME", -10.66f }
        } },
        { "DARKWAVE", "Midnight Cello", {  // 58
            { "D1_ON", 1.0f }, { "D1_SRC", 3.0f }, { "D1_LEVEL", 0.8f }, { "D1_AA", 0.25f }, { "D1_AR", 1.2f },
            { "D1_CUT", 2200.0f }, { "D2_ON", 1.0f }, { "D2_SRC", 3.0f }, { "D2_SEMI", 12.0f },
            { "D2_LEVEL", 0.3f }, { "D2_FINE", -9.0f }, { "D2_AA", 0.4f }, { "D2_AR", 1.2f },
            { "D2_CUT", 2200.0f }, { "D3_ON", 0.0f }, { "REV_MIX", 0.45f }, { "DLY_MIX", 0.2f },
            { "VOLUME", -6.14f }
        } },
        { "DARKWAVE", "Ash Voices", {  // 59
            { "D1_ON", 1.0f }, { "D1_SRC", 4.0f }, { "D1_LEVEL", 0.85f }, { "D1_FORM", -6.0f }, { "D1_AA", 0.4f },
            { "D1_AR", 1.5f }, { "D2_ON", 0.0f }, { "D3_ON", 0.0f }, { "T_AGE", 0.7f }, { "T_HISS", 0.35f },
            { "REV_MIX", 0.5f }, { "REV_DAMP", 0.7f }, { "VOLUME", -8.86f }
        } },
        { "DARKWAVE", "Tape Wraith", {  // 60
            { "D1_ON", 1.0f }, { "D1_SRC", 2.0f }, { "D1_LEVEL", 0.65f }, { "D1_AA", 0.5f }, { "D1_AR", 1.5f },
            { "D2_ON", 1.0f }, { "D2_SRC", 0.0f }, { "D2_LEVEL", 0.5f }, { "D2_AA", 0.5f }, { "D2_AR", 1.5f },
            { "D3_ON", 0.0f }, { "T_WOW", 0.8f }, { "T_START", 0.8f }, { "T_AGE", 0.5f }, { "DLY_MIX", 0.3f },
            { "DLY_WOB", 0.8f }, { "REV_MIX", 0.45f }, { "VOLUME", -7.05f }
        } },
    };
    // clang-format on

    return factoryPresets;
}
