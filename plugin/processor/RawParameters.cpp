#include "RawParameters.h"

#include "ParameterLayout.h"

namespace
{
std::atomic<float>* raw (juce::AudioProcessorValueTreeState& apvts, const juce::String& id)
{
    auto* value = apvts.getRawParameterValue (id);
    jassert (value != nullptr);
    return value;
}
} // namespace

RawParameters::RawParameters (juce::AudioProcessorValueTreeState& apvts)
{
    for (int d = 0; d < 3; ++d)
    {
        auto get = [&] (const char* suffix) { return raw (apvts, deckParamId (d, suffix)); };
        decks[(size_t) d] = { get ("ON"),   get ("SRC"),   get ("SEMI"), get ("FINE"), get ("LEVEL"), get ("PAN"),
                              get ("PW"),   get ("FORM"),  get ("FTYPE"), get ("CUT"), get ("RES"),   get ("FENV"),
                              get ("FKEY"), get ("VEL"),   get ("FA"),   get ("FD"),   get ("FS"),    get ("FR"),
                              get ("AA"),   get ("AD"),    get ("AS"),   get ("AR") };
    }

    lfoShape       = raw (apvts, "LFO_SHAPE");
    lfoRate        = raw (apvts, "LFO_RATE");
    lfoPitch       = raw (apvts, "LFO_PITCH");
    lfoFilter      = raw (apvts, "LFO_FILT");
    lfoAmp         = raw (apvts, "LFO_AMP");
    lfoModWheel    = raw (apvts, "LFO_MW");
    glide          = raw (apvts, "GLIDE");
    bend           = raw (apvts, "BEND");
    tapeWow        = raw (apvts, "T_WOW");
    tapeFlutter    = raw (apvts, "T_FLUT");
    tapeHiss       = raw (apvts, "T_HISS");
    tapeAge        = raw (apvts, "T_AGE");
    tapeStartLag   = raw (apvts, "T_START");
    tapeLength     = raw (apvts, "T_LEN");
    tapeSpeed      = raw (apvts, "T_SPEED");
    chorusMode     = raw (apvts, "CH_MODE");
    delayMix       = raw (apvts, "DLY_MIX");
    delaySync      = raw (apvts, "DLY_SYNC");
    delayDivision  = raw (apvts, "DLY_DIV");
    delayMs        = raw (apvts, "DLY_MS");
    delayFeedback  = raw (apvts, "DLY_FB");
    delayTone      = raw (apvts, "DLY_TONE");
    delayWobble    = raw (apvts, "DLY_WOB");
    delayPingPong  = raw (apvts, "DLY_PING");
    reverbMix      = raw (apvts, "REV_MIX");
    reverbSize     = raw (apvts, "REV_SIZE");
    reverbDamping  = raw (apvts, "REV_DAMP");
    reverbPreDelay = raw (apvts, "REV_PRE");
    reverbTone     = raw (apvts, "REV_TONE");
    reverbWidth    = raw (apvts, "REV_WIDTH");
    volume         = raw (apvts, "VOLUME");
}
