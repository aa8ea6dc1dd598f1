/*
 * Turns each event into changes of voice and controller state between two rendered slices. Two
 * flags per note steer the releases: held follows the key, and sustained marks a key let go while
 * the pedal was down. A note-on clears the sustained mark, so lifting the pedal leaves a key that
 * was struck again sounding.
 */
#include "QuenlorAudioProcessor.h"

// MIDI on all channels alike: notes with the sustain pedal, the wheels, and the two
// controllers that stop every note. Voices are taken free first, then released, then oldest.

void QuenlorAudioProcessor::handleMidiMessage (const juce::MidiMessage& message) noexcept
{
    // A note-on with velocity 0 fails this test and is taken as a note-off below, as MIDI
    // prescribes.
    if (message.isNoteOn())
    {
        noteOn (message.getNoteNumber(), message.getFloatVelocity());
    }
    else if (message.isNoteOff())
    {
        noteOff (message.getNoteNumber());
    }
    else if (message.isPitchWheel())
    {
        // The 14-bit wheel rests at 8192: 0 gives -1, 8192 gives 0 and 16383 just under 1.
        midiPitchBend = (float) (message.getPitchWheelValue() - 8192) / 8192.0f;
        updateControllers();
    }
    else if (message.isController())
    {
        const int value = message.getControllerValue();

        switch (message.getControllerNumber())
        {
            case 1:
                midiModWheel = (float) value / 127.0f;
                updateControllers();
                break;

            case 64:
            {
                const bool down = value >= 64;
                // Only the change from down to up releases notes; further values below 64 do
                // nothing.
                if (sustainPedalDown && ! down)
                    releaseSustainedNotes();
                sustainPedalDown = down;
                break;
            }

            case 120: allNotesOff (true); break;
            case 123: allNotesOff (false); break;
            default: break;
        }
    }
}

void QuenlorAudioProcessor::releaseSustainedNotes() noexcept
{
    for (int k = 0; k < 128; ++k)
    {
        if (! noteSustained[(size_t) k] || noteHeld[(size_t) k])
            continue;

        noteSustained[(size_t) k] = false;
        // The same note can sound on several voices, since each note-on takes a voice of its own,
        // so the search does not stop at the first match.
        for (auto& voice : voices)
            if (voice.isActive() && ! voice.released && voice.note == k)
                voice.releaseNote();
    }
}

void QuenlorAudioProcessor::noteOn (int note, float velocity) noexcept
{
    noteHeld[(size_t) note] = true;
    noteSustained[(size_t) note] = false;

    Voice* chosen = nullptr;

    for (auto& voice : voices)
    {
        if (! voice.isActive())
        {
            chosen = &voice;
            break;
        }
    }

    // Among released voices the lowest stamp wins: of 12 and 9, the voice with 9 is taken. Only if
    // none is released does the next search take a voice whose key or pedal still holds it.
    if (chosen == nullptr)
        for (auto& voice : voices)
            if (voice.released && (chosen == nullptr || voice.ageStamp < chosen->ageStamp))
                chosen = &voice;

    if (chosen == nullptr)
        for (auto& voice : voices)
            if (chosen == nullptr || voice.ageStamp < chosen->ageStamp)
                chosen = &voice;

    const int counter = noteCounter;
    noteCounter = counter + 1;

    // lastNote still holds the previous note here and is replaced only after the start. Without
    // glide, -1 is passed, which is no MIDI note.
    const double glideFrom = globalSettings.glide > 0.001f ? lastNote : -1.0;
    chosen->startNote (note, velocity, deckSettings, globalSettings, glideFrom, (juce::uint32) counter);
    lastNote = note;
}

void QuenlorAudioProcessor::noteOff (int note) noexcept
{
    noteHeld[(size_t) note] = false;

    if (sustainPedalDown)
    {
        noteSustained[(size_t) note] = true;
        return;
    }

    for (auto& voice : voices)
        if (voice.isActive() && ! voice.released && voice.note == note)
            voice.releaseNote();
}

void QuenlorAudioProcessor::allNotesOff (bool immediate) noexcept
{
    // An immediate stop zeroes the envelopes of every voice, with no release phase; otherwise
    // active voices fade through their own release. The pedal state is left as it is.
    for (auto& voice : voices)
    {
        if (immediate)
        {
            for (auto& deck : voice.decks)
            {
                deck.ampEnvelope.level = 0.0f;
                deck.ampEnvelope.stage = 0;
                deck.filterEnvelope.level = 0.0f;
                deck.filterEnvelope.stage = 0;
            }
        }
        else if (voice.isActive())
        {
            voice.releaseNote();
        }
    }

    noteHeld.fill (false);
    noteSustained.fill (false);
}
