/*
 * Resolves every parameter id to the address of its live value, once, in the constructor. The
 * block code afterwards only loads through these pointers, so the tree must already contain its
 * parameters when this runs and must outlive the result.
 */
#include "RawParameters.h"

#include "ParameterLayout.h"

namespace
{
// The tree returns null for an id it does not know. The assertion reports that in debug builds, at
// construction, rather than at the first load in the audio block.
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
        // Joins the deck index and the suffix into the full id. The list below fills the struct by
        // position, so its order must match the fields of Deck: filterType is ninth in both. All
        // fields share one type, so the compiler would accept two swapped entries.
        auto get = [&] (const char* suffix) { return raw (apvts, deckParamId (d, suffix)); };
        // clang-format off
        decks[(size_t) d] = { get (ParamId::Deck::on),   get (ParamId::Deck::source),   get (ParamId::Deck::semitones), get (ParamId::Deck::fine), get (ParamId::Deck::level), get (ParamId::Deck::pan),
                              get (ParamId::Deck::pulseWidth),   get (ParamId::Deck::formant),  get (ParamId::Deck::filterType), get (ParamId::Deck::cutoff), get (ParamId::Deck::resonance),   get (ParamId::Deck::filterEnvAmount),
                              get (ParamId::Deck::keyTracking), get (ParamId::Deck::velocity),   get (ParamId::Deck::filterAttack),   get (ParamId::Deck::filterDecay),   get (ParamId::Deck::filterSustain),    get (ParamId::Deck::filterRelease),
                              get (ParamId::Deck::ampAttack),   get (ParamId::Deck::ampDecay),    get (ParamId::Deck::ampSustain),   get (ParamId::Deck::ampRelease) };
        // clang-format on
    }

    // clang-format off
    lfoShape       = raw (apvts, ParamId::lfoShape);
    // From here on values are assigned by name, so the order is free. A new parameter needs its
    // field in the header and a line here; without the line its pointer stays unset.
    lfoRate        = raw (apvts, ParamId::lfoRate);
    lfoPitch       = raw (apvts, ParamId::lfoPitch);
    lfoFilter      = raw (apvts, ParamId::lfoFilter);
    lfoAmp         = raw (apvts, ParamId::lfoAmp);
    lfoModWheel    = raw (apvts, ParamId::lfoModWheel);
    glide          = raw (apvts, ParamId::glide);
    bend           = raw (apvts, ParamId::bend);
    tapeWow        = raw (apvts, ParamId::tapeWow);
    tapeFlutter    = raw (apvts, ParamId::tapeFlutter);
    tapeHiss       = raw (apvts, ParamId::tapeHiss);
    tapeAge        = raw (apvts, ParamId::tapeAge);
    tapeStartLag   = raw (apvts, ParamId::tapeStartLag);
    tapeLength     = raw (apvts, ParamId::tapeLength);
    tapeSpeed      = raw (apvts, ParamId::tapeSpeed);
    chorusMode     = raw (apvts, ParamId::chorusMode);
    delayMix       = raw (apvts, ParamId::delayMix);
    delaySync      = raw (apvts, ParamId::delaySync);
    delayDivision  = raw (apvts, ParamId::delayDivision);
    delayMs        = raw (apvts, ParamId::delayMs);
    delayFeedback  = raw (apvts, ParamId::delayFeedback);
    delayTone      = raw (apvts, ParamId::delayTone);
    delayWobble    = raw (apvts, ParamId::delayWobble);
    delayPingPong  = raw (apvts, ParamId::delayPingPong);
    reverbMix      = raw (apvts, ParamId::reverbMix);
    reverbSize     = raw (apvts, ParamId::reverbSize);
    reverbDamping  = raw (apvts, ParamId::reverbDamping);
    reverbPreDelay = raw (apvts, ParamId::reverbPreDelay);
    reverbTone     = raw (apvts, ParamId::reverbTone);
    reverbWidth    = raw (apvts, ParamId::reverbWidth);
    // Held in decibels; the block code turns it into a linear gain.
    volume         = raw (apvts, ParamId::volume);
    // clang-format on
}
