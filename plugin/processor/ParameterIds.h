#pragma once

// The IDs of the plug-in's 97 parameters, one name each for the layout, the per-block snapshot,
// the effects and the editor. They are a file format: host projects, the factory table and the
// user preset files address parameters by these texts. Never rename them.

namespace ParamId
{
/** The suffixes of a deck's 22 IDs: deckParamId (0, ParamId::Deck::level) is "D1_LEVEL". */
namespace Deck
{
// clang-format off
inline constexpr const char* on              = "ON";
inline constexpr const char* source          = "SRC";
inline constexpr const char* semitones       = "SEMI";
inline constexpr const char* fine            = "FINE";
inline constexpr const char* level           = "LEVEL";
inline constexpr const char* pan             = "PAN";
inline constexpr const char* pulseWidth      = "PW";
inline constexpr const char* formant         = "FORM";
inline constexpr const char* filterType      = "FTYPE";
inline constexpr const char* cutoff          = "CUT";
inline constexpr const char* resonance       = "RES";
inline constexpr const char* filterEnvAmount = "FENV";
inline constexpr const char* keyTracking     = "FKEY";
inline constexpr const char* velocity        = "VEL";
inline constexpr const char* filterAttack    = "FA";
inline constexpr const char* filterDecay     = "FD";
inline constexpr const char* filterSustain   = "FS";
inline constexpr const char* filterRelease   = "FR";
inline constexpr const char* ampAttack       = "AA";
inline constexpr const char* ampDecay        = "AD";
inline constexpr const char* ampSustain      = "AS";
inline constexpr const char* ampRelease      = "AR";
// clang-format on
} // namespace Deck

// The 31 global IDs.
// clang-format off
inline constexpr const char* lfoShape       = "LFO_SHAPE";
inline constexpr const char* lfoRate        = "LFO_RATE";
inline constexpr const char* lfoPitch       = "LFO_PITCH";
inline constexpr const char* lfoFilter      = "LFO_FILT";
inline constexpr const char* lfoAmp         = "LFO_AMP";
inline constexpr const char* lfoModWheel    = "LFO_MW";
inline constexpr const char* glide          = "GLIDE";
inline constexpr const char* bend           = "BEND";
inline constexpr const char* tapeWow        = "T_WOW";
inline constexpr const char* tapeFlutter    = "T_FLUT";
inline constexpr const char* tapeHiss       = "T_HISS";
inline constexpr const char* tapeAge        = "T_AGE";
inline constexpr const char* tapeStartLag   = "T_START";
inline constexpr const char* tapeLength     = "T_LEN";
inline constexpr const char* tapeSpeed      = "T_SPEED";
inline constexpr const char* chorusMode     = "CH_MODE";
inline constexpr const char* delayMix       = "DLY_MIX";
inline constexpr const char* delaySync      = "DLY_SYNC";
inline constexpr const char* delayDivision  = "DLY_DIV";
inline constexpr const char* delayMs        = "DLY_MS";
inline constexpr const char* delayFeedback  = "DLY_FB";
inline constexpr const char* delayTone      = "DLY_TONE";
inline constexpr const char* delayWobble    = "DLY_WOB";
inline constexpr const char* delayPingPong  = "DLY_PING";
inline constexpr const char* reverbMix      = "REV_MIX";
inline constexpr const char* reverbSize     = "REV_SIZE";
inline constexpr const char* reverbDamping  = "REV_DAMP";
inline constexpr const char* reverbPreDelay = "REV_PRE";
inline constexpr const char* reverbTone     = "REV_TONE";
inline constexpr const char* reverbWidth    = "REV_WIDTH";
inline constexpr const char* volume         = "VOLUME";
// clang-format on
} // namespace ParamId
