#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "processor/Choices.h"
#include "processor/filters/FilterRun.h"
#include "processor/sources/SourceLanes.h"
#include "processor/vector/FastMath.h"
#include "processor/voice/DeckVoice.h"
#include "processor/voice/TapeModel.h"
#include "processor/voice/VoiceSettings.h"

/** Output level of each source, by source index. */
inline constexpr std::array<float, Source::count> sourceLevels {
    0.357f, // Flute
    0.622f, // Strings
    0.757f, // Violins
    0.479f, // Cello
    0.695f, // Choir
    0.448f, // Male Choir
    0.576f, // Brass
    0.503f, // Vibes
    0.431f, // Saw
    0.274f, // Pulse
    0.428f, // Triangle
    0.363f, // Sine
};

/** Counts note starts across every instance in the process; each start keeps its value as the
    voice's age stamp. */
extern std::atomic<int32_t> voiceAgeCounter;

/** One voice: a note played on three decks at once, with the tape model (glide, wow, flutter,
    drift, start lag and speed offset on the pitch; age, hiss and tape length on the tape
    sources). A voice is idle when the amplitude envelopes of all three decks are idle.
    Voice.cpp opens with a picture of the passes a chunk goes through. */
struct Voice
{
    using Decks = std::array<DeckSettings, 3>;

    /** Starts `note` (velocity 0..1). A glide runs from glideFromNote when the glide time is
        above 0.001 s and glideFromNote is not negative. The note's random tape phases, drift,
        hiss and source seeds all follow from noteCounter. */
    void startNote (int newNote, float newVelocity, const Decks& deckSettings,
                    const GlobalVoiceSettings& global, double glideFromNote, uint32_t noteCounter) noexcept;

    /** Hands the sample rate to the voice and to every deck's source, envelopes and filter,
        recomputes the envelope coefficients and clears the filter states. */
    void setSampleRate (double newSampleRate) noexcept;

    /** True while any deck's amplitude envelope runs: the voice sounds and is counted. */
    bool isActive() const noexcept
    {
        for (const auto& deck : decks)
            if (deck.ampEnvelope.stage != Envelope::idle)
                return true;
        return false;
    }

    /** Moves every running envelope to its release. */
    void releaseNote() noexcept;

    /** Adds numSamples of the voice into left and right. `lfo` holds the LFO's values for the
        same samples, or is null for an LFO at 0. */
    void render (float* left, float* right, int numSamples, const Decks& deckSettings,
                 const GlobalVoiceSettings& global, const float* lfo, float bendSemitones,
                 float modWheel, float modWheelVibrato) noexcept;

    /** Renders the voices of a group as render would render each of them in turn, adding
        them into left and right in the group's order. The shared modulation of up to four
        voices and the filters of all the group's decks run side by side, so that their
        sample-by-sample chains overlap. */
    static void renderGroup (Voice* const* group, int numVoices, float* left, float* right, int numSamples,
                             const Decks& deckSettings, const GlobalVoiceSettings& global, const float* lfo,
                             float bendSemitones, float modWheel, float modWheelVibrato) noexcept;

    std::array<DeckVoice, 3> decks;
    double sampleRate = 44100.0;
    double currentPitch = 60.0;
    double targetPitch = 60.0;
    double timeSinceNoteOn = 0.0;
    double wowPhase = 0.0;
    double flutterPhase = 0.0;
    double dropoutPhase = 0.0;
    float velocity = 1.0f;
    float drift = 0.0f;
    int note = 60;
    int ageStamp = 0;
    int sampleCounter = 0;
    bool released = false;
    uint32_t randomState = 0x2545F491u;

private:
    static constexpr int chunkSize = SourceModel::maxChunk;
    static_assert (chunkSize <= maxFilterRunLength);

    /** What one render call works out once for a deck. */
    struct DeckBlock
    {
        float leftGain, rightGain, tuning, velocityScale;
        double keyOctaves;
        bool tape;
    };

    /** What one render call carries from chunk to chunk. */
    struct CallState
    {
        const Decks* deckSettings;
        const GlobalVoiceSettings* global;
        const float* lfo;
        float bendSemitones, vibratoDepth, halfLfoAmp;
        std::array<DeckBlock, 3> block;
        double glideFactor;
        double f0Pitch, f0; // the base frequency, recomputed only when the pitch moves
        TapeModel tape;
        TapeMotion motion;
    };

    /** The per-sample values of the chunk that every deck of the voice shares, and the
        voice's sample counter at the chunk's start. */
    struct Modulation
    {
        float lfo[chunkSize];
        float tremolo[chunkSize];
        double f0[chunkSize];
        double tapeRatio[chunkSize];
        uint32_t firstSample;
    };

    /** A deck's part of the chunk being rendered: its played frequencies, its tape stage's
        output (its source's oscillators until the source is finished), its hiss, the filter
        coefficients in force from the chunk's start and from each of its cutoff updates (every
        eighth sample from firstUpdate on), the gain after the filter and the filter's output
        times that gain. The deck sounds for the first `length` samples of the chunk. */
    struct DeckChunk
    {
        double frequencies[chunkSize];
        float input[chunkSize];
        float hissShare[chunkSize];
        float gain[chunkSize];
        float output[chunkSize];
        FilterCoefficients coefficients[chunkSize / 8 + 1];
        int firstUpdate;
        int length;
        bool sourcePending; // a tape source whose filters and tape stage are still to run
    };

    /** The chunk's per-sample values that the decks' tape stages share. */
    struct SharedChunk
    {
        float fades[chunkSize];
        float ageDips[chunkSize];
    };

    void beginRender (const Decks& deckSettings, const GlobalVoiceSettings& global, const float* lfo,
                      float bendSemitones, float modWheel, float modWheelVibrato) noexcept;
    void beginChunk (int chunkStart, int chunkLength) noexcept;
    void readLfo (const CallState& c, Modulation& m, int chunkStart, int chunkLength) const noexcept;
    void runAmpEnvelopes (const CallState& c, const Modulation& m, int chunkLength) noexcept;
    template <int numLanes>
    struct ModulationLanes;

    template <bool wide>
    static void runGroupModulation (Voice* const* group, int numVoices, int chunkLength) noexcept;
    template <typename Voices>
    static void runSharedModulation (Voice* const* voices, int numVoices, int chunkLength) noexcept;
    template <int numLanes, typename Doubles, typename Floats>
    static void scatterModulation (Voice* const* voices, int numVoices, const ModulationLanes<numLanes>& out,
                                   const std::array<Floats, 3>& hissStates, const std::array<bool, 3>& anyHiss,
                                   const Doubles& pitchNow, const Doubles& f0Pitch, const Doubles& f0, int chunkLength) noexcept;
    void finishSharedModulation (double pitchNow, const double* tapeCents, const float* dropouts,
                                 int chunkLength) noexcept;
    void prepareDecks() noexcept;
    void runOscillators (const CallState& c, const Modulation& m, size_t deck) noexcept;
    void runFilterEnvelope (const CallState& c, const Modulation& m, size_t deck, uint32_t chunkCounter) noexcept;
    static void finishSources (Voice* const* group, int numVoices, int chunkLength) noexcept;
    SourceLane sourceLane (size_t deck) noexcept;
    static void filterChunk (Voice* const* group, int numVoices, int chunkLength) noexcept;
    void mixChunk (float* left, float* right, int chunkLength) const noexcept;
    template <typename Sample>
    void mixSamples (float* left, float* right, int j) const noexcept;

    CallState call {};
    Modulation modulation {};
    std::array<DeckChunk, 3> chunk {};
    SharedChunk shared {};
};
