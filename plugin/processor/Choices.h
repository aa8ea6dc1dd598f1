#pragma once

// The indices of the deck choice parameters, as the engine switches on them. The order is the
// order of the choice lists in ParameterLayout.cpp, and it is a file format: presets and host
// projects store these indices.

/** The deck sources ("Dn_SRC"): eight modelled tape sources, then four plain waveforms. */
namespace Source
{
enum : int
{
    flute,
    strings,
    violins,
    cello,
    choir,
    maleChoir,
    brass,
    vibes,
    saw,
    pulse,
    triangle,
    sine
};

inline constexpr int count = 12;
inline constexpr int numTapeSources = vibes + 1;

/** The modelled tape sources get the tape's pitch motion and its tape stage; the plain
    waveforms do not. */
constexpr bool isTape (int source) noexcept { return source <= vibes; }
} // namespace Source

/** The deck filter types ("Dn_FTYPE"): three voicings of the four-pole ladder, then four
    responses of the state-variable filter. */
namespace FilterType
{
enum : int
{
    moog24,
    arp24,
    jupiter12,
    juno24,
    synthex12,
    highPass12,
    bandPass12
};

inline constexpr int count = 7;

constexpr bool isLadder (int type) noexcept { return type == moog24 || type == arp24 || type == juno24; }
} // namespace FilterType
