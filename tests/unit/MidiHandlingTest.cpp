/*
 * Sends MIDI events, wheel moves and on-screen keys into a whole processor and checks what they do
 * to the voices, the held and sustained key tables, the wheels and the recorded sound. Each case
 * starts from a fresh rig, whose `block` and `run` take a length in samples and events with sample
 * offsets, while `probe` reads the state afterwards. Checks of state mostly use blocks of length
 * 0: the events are handled but nothing is rendered, so a release cannot run out and a released
 * voice is still active. Checks of sound render audio and measure `rig.left`, which keeps growing
 * over successive runs until `clearRecording()`.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ProcessorRig.h"
#include "SignalMeasure.h"

namespace
{
constexpr int c4 = 60;

using Rig = ProcessorRig;

// A voice stays active while its release fades, so `isActive()` alone cannot tell a held note from
// one dying away. A free voice satisfies neither this test nor the next.
bool sounding (const Voice& voice) { return voice.isActive() && ! voice.released; }
bool releasedAndActive (const Voice& voice) { return voice.isActive() && voice.released; }

// Largest absolute sample in [from, to), with `to` cut back to the end of the recording. An empty
// range gives 0, so a check for silence means something only if the samples from `from` on have
// been rendered.
float peak (const std::vector<float>& x, size_t from, size_t to)
{
    float p = 0.0f;
    for (auto i = from; i < std::min (to, x.size()); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}
} // namespace

TEST (Midi, VelocityAndNoteOffForms)
{
    Rig rig;
    rig.block (0, { Rig::noteOn (0, 60, 127), Rig::noteOn (0, 62, 64), Rig::noteOn (0, 64, 1) });

    // A reference, so the checks after the next block see the voices as that block leaves them.
    // Voices are taken in the order of the note-ons, which is why index 0 is note 60, 1 is note 62
    // and 2 is note 64.
    auto& voices = rig.probe.voices();
    EXPECT_EQ (voices[0].velocity, 1.0f);
    EXPECT_FLOAT_EQ (voices[1].velocity, 64.0f / 127.0f);
    EXPECT_FLOAT_EQ (voices[2].velocity, 1.0f / 127.0f);

    // A note-on of velocity 0 ends the note as a note-off does, whatever the release velocity.
    rig.block (0, { Rig::noteOn (0, 60, 0), { 0, juce::MidiMessage::noteOff (1, 62, (juce::uint8) 127) } });
    EXPECT_TRUE (releasedAndActive (voices[0]));
    EXPECT_TRUE (releasedAndActive (voices[1]));
    EXPECT_TRUE (sounding (voices[2]));
    EXPECT_FALSE (rig.probe.noteHeld()[60]);
    EXPECT_FALSE (rig.probe.noteHeld()[62]);
    EXPECT_TRUE (rig.probe.noteHeld()[64]);
}

TEST (Midi, EveryChannelIsHeardAlike)
{
    for (int channel = 1; channel <= 16; ++channel)
    {
        SCOPED_TRACE (channel);
        Rig rig;
        // The next channel, wrapping at the end: 1 gives 2, 15 gives 16 and 16 gives 1, so it is a
        // valid channel and differs from `channel`.
        const int other = channel % 16 + 1;

        // The same note on two channels takes two voices; the second note-on does not restart the
        // first. The wheels and the pedal are moved on one channel only, yet must act on the whole
        // instrument.
        rig.block (0, { Rig::noteOn (0, 60, 100, channel), Rig::noteOn (0, 60, 100, other),
                        Rig::pitchWheel (0, 0, channel), Rig::controller (0, 1, 127, channel),
                        Rig::controller (0, 64, 127, channel) });
        EXPECT_EQ (rig.probe.countActiveVoices(), 2);
        EXPECT_EQ (rig.probe.midiPitchBend(), -1.0f);
        EXPECT_EQ (rig.probe.midiModWheel(), 1.0f);
        EXPECT_TRUE (rig.probe.sustainPedalDown());

        // With the pedal up, a note-off on either channel releases both voices of the note.
        rig.block (0, { Rig::controller (0, 64, 0, channel), Rig::noteOff (0, 60, other) });
        EXPECT_TRUE (releasedAndActive (rig.probe.voices()[0]));
        EXPECT_TRUE (releasedAndActive (rig.probe.voices()[1]));

        // Events at the same offset are handled in list order, so the new note has already started
        // when controller 120 arrives. The count of 0 after a block of no samples shows that the
        // voices, the two releasing ones included, are freed at once rather than faded.
        rig.block (0, { Rig::noteOn (0, 70, 100, channel), Rig::controller (0, 120, 0, channel) });
        EXPECT_EQ (rig.probe.countActiveVoices(), 0);
    }
}

TEST (Midi, SustainPedalStates)
{
    // Pedal down, C4 on and off: C4 keeps sounding until the pedal comes up.
    {
        Rig rig;
        auto& voice = rig.probe.voices()[0];
        // 64 is the lowest value that counts as pedal down, and the 63 sent further on is the
        // highest that counts as up; together they pin the switching point.
        rig.block (0, { Rig::controller (0, 64, 64), Rig::noteOn (0, c4), Rig::noteOff (0, c4) });
        EXPECT_TRUE (sounding (voice));
        EXPECT_TRUE (rig.probe.noteSustained()[c4]);
        EXPECT_FALSE (rig.probe.noteHeld()[c4]);

        // A further pedal-down, and a further note-off, change nothing.
        rig.block (0, { Rig::controller (0, 64, 127), Rig::noteOff (0, c4) });
        EXPECT_TRUE (sounding (voice));

        rig.block (0, { Rig::controller (0, 64, 63) });
        EXPECT_TRUE (releasedAndActive (voice));
        EXPECT_FALSE (rig.probe.noteSustained()[c4]);
        EXPECT_FALSE (rig.probe.sustainPedalDown());

        // A pedal-up while up changes nothing either.
        rig.block (0, { Rig::noteOn (0, 62), Rig::controller (0, 64, 0) });
        EXPECT_TRUE (sounding (rig.probe.voices()[1]));
    }

    // Pedal down, C4 on, off, on again: two voices; the pedal leaves the held key alone and
    // the next note-off releases both.
    {
        Rig rig;
        auto& voices = rig.probe.voices();
        // The second note-on moves the key from sustained back to held. These marks belong to the
        // key and not to a voice, so the pedal-up below spares voice 0 too, although the note-off
        // meant for it has already come.
        rig.block (0, { Rig::controller (0, 64, 127), Rig::noteOn (0, c4), Rig::noteOff (0, c4), Rig::noteOn (0, c4) });
        EXPECT_TRUE (sounding (voices[0]));
        EXPECT_TRUE (sounding (voices[1]));
        EXPECT_TRUE (rig.probe.noteHeld()[c4]);
        EXPECT_FALSE (rig.probe.noteSustained()[c4]);

        rig.block (0, { Rig::controller (0, 64, 0) });
        EXPECT_TRUE (sounding (voices[0]));
        EXPECT_TRUE (sounding (voices[1]));

        rig.block (0, { Rig::noteOff (0, c4) });
        EXPECT_TRUE (releasedAndActive (voices[0]));
        EXPECT_TRUE (releasedAndActive (voices[1]));
    }

    // A held key is not touched by pedal-up; a note-off of a key that is up, pedal down,
    // marks it sustained.
    {
        Rig rig;
        // Key 50 was never played, so its note-off has no voice to act on and only sets the mark,
        // which the pedal-up then clears.
        rig.block (0, { Rig::noteOn (0, 67), Rig::controller (0, 64, 127), Rig::noteOff (0, 50) });
        EXPECT_TRUE (rig.probe.noteSustained()[50]);
        rig.block (0, { Rig::controller (0, 64, 0) });
        EXPECT_TRUE (sounding (rig.probe.voices()[0]));
        EXPECT_FALSE (rig.probe.noteSustained()[50]);
    }
}

TEST (Midi, ThePedalHoldsTheSound)
{
    Rig rig;
    rig.useSingleDeck (Source::saw);
    rig.set ("D1_AR", 0.05f);

    // The note-off comes at sample 256, and the level is measured from 0.4 s on. With a release of
    // 0.05 s the sound would be long gone by then if the pedal had not held it.
    rig.run (rig.seconds (0.5), 512, { Rig::controller (0, 64, 127), Rig::noteOn (0, 57), Rig::noteOff (256, 57) });
    const auto held = peak (rig.left, (size_t) rig.seconds (0.4), rig.left.size());
    EXPECT_GT (held, 0.05f);

    rig.run (rig.seconds (0.5), 512, { Rig::controller (0, 64, 0) });
    // The recording still contains the first run, so 0.9 s is 0.4 s after the pedal came up. The
    // sound must have ended completely, hence the comparison with exactly 0.
    EXPECT_EQ (peak (rig.left, (size_t) rig.seconds (0.9), rig.left.size()), 0.0f);
    EXPECT_EQ (rig.processor.activeVoiceCount.load(), 0);
}

// Keys let go under the pedal ring on until it comes up, and then every one of them is
// released, the lowest and the highest key included.
TEST (Midi, LiftingThePedalReleasesEveryKeyItHeld)
{
    // The keys at both ends and their neighbours are there to catch a walk over the 128 keys that
    // starts late or stops early.
    for (const int key : { 0, 1, c4, 126, 127 })
    {
        SCOPED_TRACE (testing::Message() << "key " << key);
        Rig rig;
        rig.useSingleDeck (Source::saw);
        rig.set ("D1_AR", 0.05f);
        auto& voice = rig.probe.voices()[0];

        rig.run (rig.seconds (0.3), 512, { Rig::controller (0, 64, 127), Rig::noteOn (0, key), Rig::noteOff (256, key) });
        EXPECT_TRUE (sounding (voice));
        EXPECT_EQ (voice.note, key);
        EXPECT_TRUE (rig.probe.noteSustained()[(size_t) key]);
        EXPECT_GT (peak (rig.left, (size_t) rig.seconds (0.2), rig.left.size()), 0.01f);

        rig.block (0, { Rig::controller (0, 64, 0) });
        EXPECT_TRUE (releasedAndActive (voice));
        EXPECT_FALSE (rig.probe.noteSustained()[(size_t) key]);

        // A release of 0.05 s has ended, and the sound with it, well within half a second.
        rig.clearRecording();
        rig.run (rig.seconds (0.5));
        EXPECT_EQ (rig.probe.countActiveVoices(), 0);
        EXPECT_EQ (peak (rig.left, (size_t) rig.seconds (0.4), rig.left.size()), 0.0f);
    }
}

TEST (Midi, StealingTakesFreeThenOldestReleasedThenOldest)
{
    // 17 held notes: the 17th takes the voice of the first.
    {
        Rig rig;
        // Voice i gets note 40 + i. The 17th note, 40 + 16 = 56, finds all 16 voices sounding and
        // must take the oldest, voice 0.
        for (int i = 0; i < 17; ++i)
            rig.block (0, { Rig::noteOn (0, 40 + i) });

        auto& voices = rig.probe.voices();
        EXPECT_EQ (voices[0].note, 56);
        for (size_t v = 1; v < 16; ++v)
            EXPECT_EQ (voices[v].note, 40 + (int) v);
        EXPECT_EQ (rig.probe.countActiveVoices(), 16);
        EXPECT_TRUE (rig.probe.noteHeld()[40]); // its key is still down
    }

    // Some released: the released voice started longest ago goes first, though sounding
    // voices are older.
    {
        Rig rig;
        for (int i = 0; i < 16; ++i)
            rig.block (0, { Rig::noteOn (0, 40 + i) });

        // The keys are let go in the opposite order to their start: 49 (voice 9) first, then 45
        // (voice 5). Voice 5 being taken first shows that the time of the start decides and not
        // the time of the release.
        rig.block (0, { Rig::noteOff (0, 49), Rig::noteOff (0, 45) });
        rig.block (0, { Rig::noteOn (0, 80) });
        EXPECT_EQ (rig.probe.voices()[5].note, 80);
        EXPECT_TRUE (sounding (rig.probe.voices()[5]));
        EXPECT_TRUE (releasedAndActive (rig.probe.voices()[9]));

        rig.block (0, { Rig::noteOn (0, 81) });
        EXPECT_EQ (rig.probe.voices()[9].note, 81);

        // Then the oldest of all again.
        rig.block (0, { Rig::noteOn (0, 82) });
        EXPECT_EQ (rig.probe.voices()[0].note, 82);
    }

    // A free voice is taken before any stealing: the lowest free index.
    {
        Rig rig;
        rig.useSingleDeck (Source::saw);
        rig.set ("D1_AR", 0.001f);
        // Voices 0 and 2 go on sounding while voice 1 is let go at sample 10 and ends within the
        // 0.05 s that follow. Voices 3 and up are free as well, so getting voice 1 proves the
        // search starts from the lowest index.
        rig.block (64, { Rig::noteOn (0, 40), Rig::noteOn (0, 41), Rig::noteOn (0, 42), Rig::noteOff (10, 41) });
        rig.run (rig.seconds (0.05));
        EXPECT_FALSE (rig.probe.voices()[1].isActive());
        rig.block (0, { Rig::noteOn (0, 43) });
        EXPECT_EQ (rig.probe.voices()[1].note, 43);
    }
}

TEST (Midi, NoteCounterAndGlideSource)
{
    Rig rig;
    rig.set ("GLIDE", 0.2f);
    auto& voices = rig.probe.voices();

    rig.block (0, { Rig::noteOn (0, 50, 100, 3) });
    EXPECT_EQ (voices[0].currentPitch, 50.0); // the first note has nothing to glide from
    // The counter runs one ahead of the notes played: 2 after this first note, 4 after the third.
    EXPECT_EQ (rig.probe.noteCounter(), 2);

    // Note 62 goes to voice 1, controller 120 frees both voices, and note 55 starts on voice 0
    // again. Its glide must begin at 62, the last note played, and not at 50, which voice 0 itself
    // had before. No samples are rendered, so the glide has not moved yet and the pitches can be
    // compared exactly.
    rig.block (0, { Rig::noteOn (0, 62, 100, 9), Rig::controller (0, 120, 0), Rig::noteOn (0, 55, 100, 1) });
    EXPECT_EQ (voices[0].currentPitch, 62.0); // after all sound off, from the last note-on
    EXPECT_EQ (voices[0].targetPitch, 55.0);
    EXPECT_EQ (rig.probe.lastNote(), 55.0);
    EXPECT_EQ (rig.probe.noteCounter(), 4);

    // Without glide a note starts on its own pitch. It is found in voice 1 because voice 0 still
    // sounds note 55.
    rig.set ("GLIDE", 0.0f);
    rig.block (0, { Rig::noteOn (0, 70) });
    EXPECT_EQ (voices[1].currentPitch, 70.0);
}

TEST (Midi, AllDecksOffTakesAVoiceThatStaysSilent)
{
    Rig rig;
    for (const auto* id : { "D1_ON", "D2_ON", "D3_ON" })
        rig.set (id, 0.0f);

    // The age counter lives outside the rig and keeps its value from one test to the next, so only
    // its increase by one can be checked.
    const auto stampBefore = voiceAgeCounter.load();
    rig.run (1024, 512, { Rig::noteOn (0, 64) });

    EXPECT_EQ (rig.probe.voices()[0].note, 64);
    EXPECT_EQ (rig.probe.voices()[0].ageStamp, stampBefore + 1);
    EXPECT_EQ (rig.probe.countActiveVoices(), 0);
    EXPECT_EQ (peak (rig.left, 0, rig.left.size()), 0.0f);
}

TEST (Midi, AllSoundOffSilencesAtOnceWhileTheEffectTailsGoOn)
{
    for (const bool effects : { false, true })
    {
        SCOPED_TRACE (effects ? "echo and reverb" : "dry");
        Rig rig;
        rig.useSingleDeck (Source::saw);
        // A release of 2 s far outlasts the 0.2 s rendered after the cut, so silence there cannot
        // come from a normal release running out.
        rig.set ("D1_AR", 2.0f);
        rig.set ("DLY_MIX", effects ? 0.5f : 0.0f);
        rig.set ("DLY_MS", 100.0f);
        rig.set ("REV_MIX", effects ? 0.5f : 0.0f);

        rig.run (rig.seconds (0.3), 512, { Rig::noteOn (0, 60), Rig::noteOn (0, 67), Rig::controller (0, 64, 127) });
        // Index in the recording of the sample at which controller 120 takes effect. It must be
        // worked out before the next block is appended: the current size plus the event's offset
        // of 200.
        const auto cut = rig.left.size() + 200;
        rig.block (512, { Rig::controller (200, 120, 0) });
        rig.run (rig.seconds (0.2));

        EXPECT_GT (peak (rig.left, cut - 100, cut), 0.05f);
        EXPECT_EQ (rig.probe.countActiveVoices(), 0);
        EXPECT_FALSE (rig.probe.noteHeld()[60]);
        EXPECT_TRUE (rig.probe.sustainPedalDown());

        // The echo time of 100 ms fits into the 0.2 s rendered after the cut, so with effects on
        // there is a tail to find. In the dry case every sample from the cut on must be exactly 0.
        const auto after = peak (rig.left, cut, rig.left.size());
        if (effects)
            EXPECT_GT (after, 0.01f);
        else
            EXPECT_EQ (after, 0.0f);
    }
}

TEST (Midi, AllNotesOffReleasesAndThePedalStillSustainsLaterNotes)
{
    Rig rig;
    auto& voices = rig.probe.voices();
    // Key 60 is still held and key 64 is only sustained, so controller 123 has to release a voice
    // of each kind, even though the pedal stays down.
    rig.block (0, { Rig::controller (0, 64, 127), Rig::noteOn (0, 60), Rig::noteOn (0, 64), Rig::noteOff (0, 64) });
    rig.block (0, { Rig::controller (0, 123, 0) });

    EXPECT_TRUE (releasedAndActive (voices[0]));
    EXPECT_TRUE (releasedAndActive (voices[1]));
    EXPECT_FALSE (rig.probe.noteHeld()[60]);
    EXPECT_FALSE (rig.probe.noteSustained()[64]);
    EXPECT_TRUE (rig.probe.sustainPedalDown());

    // Voices 0 and 1 are still releasing, as no samples have been rendered, so the new note goes
    // to the free voice 2.
    rig.block (0, { Rig::noteOn (0, 72), Rig::noteOff (0, 72) });
    EXPECT_TRUE (sounding (voices[2]));
    EXPECT_TRUE (rig.probe.noteSustained()[72]);

    // Other controllers and messages change nothing.
    rig.block (0, { Rig::controller (0, 7, 0), Rig::controller (0, 121, 0), { 0, juce::MidiMessage::channelPressureChange (1, 90) }, { 0, juce::MidiMessage::programChange (1, 5) } });
    EXPECT_TRUE (sounding (voices[2]));
    EXPECT_TRUE (rig.probe.sustainPedalDown());
}

TEST (Midi, WheelsCombineWithTheEditorsWheels)
{
    struct Case
    {
        int wheel;
        float ui;
        float midiBend, target;
    };

    // The MIDI bend is (wheel - 8192) / 8192, so the top value 16383 falls just short of 1. The
    // target is its sum with the editor's wheel, limited to -1 to 1: 12288 gives 0.5, and 0.5 +
    // 0.8 = 1.3 becomes 1, while 10240 gives 0.25, and 0.25 - 0.5 stays -0.25.
    const std::vector<Case> bends {
        { 0, 0.0f, -1.0f, -1.0f },
        { 8192, 0.0f, 0.0f, 0.0f },
        { 16383, 0.0f, 8191.0f / 8192.0f, 8191.0f / 8192.0f },
        { 12288, 0.8f, 0.5f, 1.0f },
        { 4096, -0.8f, -0.5f, -1.0f },
        { 10240, -0.5f, 0.25f, -0.25f },
    };

    for (const auto& c : bends)
    {
        Rig rig;
        rig.processor.uiPitchBend = c.ui;
        rig.block (0, { Rig::pitchWheel (0, c.wheel) });
        EXPECT_EQ (rig.probe.midiPitchBend(), c.midiBend) << c.wheel;
        EXPECT_FLOAT_EQ (rig.probe.bendTarget(), c.target) << c.wheel << " with " << c.ui;
    }

    struct ModCase
    {
        int value;
        float ui, midi, combined;
    };
    // The mod wheels are not added; the larger one wins. A value of 25 is about 0.197 and loses to
    // the editor's 0.3, while 64 is about 0.504 and beats it.
    for (const auto& c : { ModCase { 127, 0.0f, 1.0f, 1.0f }, ModCase { 0, 0.4f, 0.0f, 0.4f },
                           ModCase { 25, 0.3f, 25.0f / 127.0f, 0.3f }, ModCase { 64, 0.3f, 64.0f / 127.0f, 64.0f / 127.0f } })
    {
        Rig rig;
        rig.processor.uiModWheel = c.ui;
        rig.block (0, { Rig::controller (0, 1, c.value) });
        EXPECT_FLOAT_EQ (rig.probe.midiModWheel(), c.midi);
        EXPECT_FLOAT_EQ (rig.probe.modWheel(), c.combined) << c.value << " with " << c.ui;
    }

    // The editor's wheels reach the block without any MIDI.
    Rig rig;
    rig.processor.uiPitchBend = -0.6f;
    rig.processor.uiModWheel = 0.7f;
    rig.block (16);
    EXPECT_FLOAT_EQ (rig.probe.bendTarget(), -0.6f);
    EXPECT_FLOAT_EQ (rig.probe.modWheel(), 0.7f);
}

TEST (Midi, AWheelMoveBendsThePitchByTheRange)
{
    // A sine on A4 (440 Hz); a full wheel bends it by BEND semitones once smoothed.
    for (const float range : { 2.0f, 7.0f })
    {
        Rig rig;
        rig.useSingleDeck (11);
        rig.set ("BEND", range);
        rig.run (rig.seconds (0.3), 512, { Rig::noteOn (0, 69), Rig::pitchWheel (0, 16383) });

        // Only the last 0.1 s of the 0.3 s is measured, which leaves the smoothing of the bend 0.2
        // s to settle.
        const auto n = rig.seconds (0.1);
        const auto* tail = rig.left.data() + rig.left.size() - (size_t) n;
        // The highest wheel value is 8191/8192 of a full bend, so a range of 7 gives about 6.9991
        // semitones.
        const double semitones = range * 8191.0 / 8192.0;
        EXPECT_NEAR (measure::cents (measure::zeroCrossingFrequency (tail, n, rig.sampleRate),
                                     440.0 * std::pow (2.0, semitones / 12.0)),
                     0.0, 2.0);
    }
}

//==============================================================================
TEST (Midi, PrepareWhileANoteSoundsSilencesAndForgetsKeysButNotThePedal)
{
    Rig rig;
    rig.useSingleDeck (Source::saw);
    // Key 60 is held and key 62 sustained, so both tables have an entry that preparing must clear.
    rig.run (2048, 512, { Rig::noteOn (0, 60), Rig::controller (0, 64, 127), Rig::noteOn (0, 62), Rig::noteOff (10, 62) });
    EXPECT_EQ (rig.probe.countActiveVoices(), 2);

    rig.prepare (44100.0, 256);
    EXPECT_EQ (rig.probe.countActiveVoices(), 0);
    for (int k = 0; k < 128; ++k)
    {
        EXPECT_FALSE (rig.probe.noteHeld()[(size_t) k]);
        EXPECT_FALSE (rig.probe.noteSustained()[(size_t) k]);
    }
    EXPECT_TRUE (rig.probe.sustainPedalDown());

    // Emptying the recording makes index 0 the first sample rendered after preparing, so any
    // remainder of the old notes would show in this block.
    rig.clearRecording();
    rig.block (256);
    EXPECT_EQ (peak (rig.left, 0, 256), 0.0f);

    // The pedal is still down: a new note outlasts its note-off.
    rig.block (256, { Rig::noteOn (0, 64), Rig::noteOff (100, 64) });
    EXPECT_TRUE (sounding (rig.probe.voices()[0]));
    EXPECT_TRUE (rig.probe.noteSustained()[64]);
}

//==============================================================================
// A key put down on the editor's keyboard plays like a MIDI note from the start of the next
// block, and letting it go releases the voice.
TEST (Midi, TheOnScreenKeyboardPlaysAndReleasesItsNotes)
{
    Rig rig;
    rig.useSingleDeck (Source::saw);
    rig.set ("D1_AR", 0.05f);
    auto& voice = rig.probe.voices()[0];

    rig.processor.keyboardState.noteOn (1, 64, 0.8f);
    rig.run (rig.seconds (0.2));
    ASSERT_EQ (rig.probe.countActiveVoices(), 1);
    EXPECT_TRUE (sounding (voice));
    EXPECT_EQ (voice.note, 64);
    // The tolerance is one step of MIDI's 7-bit velocity: 0.8 * 127 = 101.6 is not a whole step,
    // so the exact value need not survive.
    EXPECT_NEAR (voice.velocity, 0.8f, 1.0f / 127.0f);
    EXPECT_TRUE (rig.probe.noteHeld()[64]);
    // Sound within the first 32 samples shows that the note starts with the block and is not put
    // off to a later one.
    EXPECT_GT (peak (rig.left, 0, 32), 0.0f);
    EXPECT_GT (peak (rig.left, (size_t) rig.seconds (0.1), rig.left.size()), 0.05f);

    rig.processor.keyboardState.noteOff (1, 64, 0.0f);
    // 64 samples are far shorter than the release of 0.05 s, so the voice must be seen releasing
    // and not yet free.
    rig.block (64);
    EXPECT_TRUE (releasedAndActive (voice));
    EXPECT_FALSE (rig.probe.noteHeld()[64]);

    rig.clearRecording();
    rig.run (rig.seconds (0.5));
    EXPECT_EQ (rig.probe.countActiveVoices(), 0);
    EXPECT_EQ (peak (rig.left, (size_t) rig.seconds (0.4), rig.left.size()), 0.0f);
}
