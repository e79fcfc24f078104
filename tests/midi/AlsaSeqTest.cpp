// The ALSA sequencer's typed events through the same mapping the JACK port uses, and
// the port itself where the machine has a sequencer.
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "FakeSink.h"
#include "midi/MidiMapper.h"
#include "midi/alsa/AlsaSeqInput.h"
#include "midi/alsa/AlsaSeqTranslator.h"

using namespace ks;
using namespace ks::test;

namespace {

// Three distinct sequencer addresses: every built event is sent to kSelf, the address the
// translator is built with in the tests, from kKeyboard unless a test names another sender such as
// kOtherSender.
constexpr snd_seq_addr_t kSelf{128, 0};
constexpr snd_seq_addr_t kKeyboard{20, 0};
constexpr snd_seq_addr_t kOtherSender{24, 1};

// Clears the whole event first, so fields a test does not set are zero rather than stack garbage,
// then stamps the source and the destination.
snd_seq_event_t event(snd_seq_event_type_t type, snd_seq_addr_t from = kKeyboard) {
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    ev.type = type;
    ev.source = from;
    ev.dest = kSelf;
    return ev;
}
snd_seq_event_t noteOn(int note, int velocity, snd_seq_addr_t from = kKeyboard) {
    auto ev = event(SND_SEQ_EVENT_NOTEON, from);
    // Channel 3 is arbitrary: the expectations never depend on it, so any channel is expected to
    // play.
    snd_seq_ev_set_noteon(&ev, 3, note, velocity);
    return ev;
}
snd_seq_event_t noteOff(int note) {
    auto ev = event(SND_SEQ_EVENT_NOTEOFF);
    // Release velocity 64 is arbitrary; the tests expect the release whatever its value.
    snd_seq_ev_set_noteoff(&ev, 3, note, 64);
    return ev;
}
snd_seq_event_t controller(unsigned param, int value) {
    auto ev = event(SND_SEQ_EVENT_CONTROLLER);
    snd_seq_ev_set_controller(&ev, 0, param, value);
    return ev;
}
// The event only points at the bytes (ALSA's sysex events carry a pointer and a length), so the
// vector must outlive every use of the event; longSysex is a namespace-level object for this
// reason.
snd_seq_event_t sysex(std::vector<unsigned char>& bytes) {
    auto ev = event(SND_SEQ_EVENT_SYSEX);
    snd_seq_ev_set_sysex(&ev, bytes.size(), bytes.data());
    return ev;
}
// Subscription changes come from the system announce port and name both ends of the connection;
// dest defaults to kSelf so a test can also give a connection to another port.
snd_seq_event_t unsubscribed(snd_seq_addr_t sender, snd_seq_addr_t dest = kSelf) {
    auto ev = event(SND_SEQ_EVENT_PORT_UNSUBSCRIBED, {SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE});
    ev.data.connect.sender = sender;
    ev.data.connect.dest = dest;
    return ev;
}
// Client and port exits also come from the announce port and carry the departed address in
// data.addr; for a client exit the tests give port 0.
snd_seq_event_t exited(snd_seq_event_type_t type, snd_seq_addr_t who) {
    auto ev = event(type, {SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE});
    ev.data.addr = who;
    return ev;
}

struct AlsaSequence {
    const char* name;
    std::vector<snd_seq_event_t> events;
    std::vector<std::string> expected;
};

class AlsaSequences : public ::testing::TestWithParam<AlsaSequence> {};

// Each event is translated with time 0 and passed on only when translate returns true, so events
// that mean nothing to the mapper never reach it.
TEST_P(AlsaSequences, GiveTheseCalls) {
    FakeSink sink;
    MidiSettings settings;
    MidiMapper mapper(sink, settings);
    AlsaSeqTranslator translator(kSelf);
    for (const auto& ev : GetParam().events) {
        MidiEvent e;
        if (translator.translate(ev, 0, e)) mapper.handle(e);
    }
    EXPECT_EQ(sink.calls, GetParam().expected);
}

// 70000 bytes, more than fits in one short buffer, start with 0xF0 and end with 0xF7; all the
// filler bytes are 0x10, data bytes that would read as notes if the body were parsed.
std::vector<unsigned char> longSysex = [] {
    std::vector<unsigned char> b(70000, 0x10);
    b.front() = 0xF0;
    b[1] = 0x90;  // looks like a note-on inside; must not play
    b[2] = 60;
    b[3] = 100;
    b.back() = 0xF7;
    return b;
}();

// With default settings, note 60 is expected to play tone 1 and note 71 tone 12. Velocity 0 on a
// note-on releases. A note-off for an earlier note is ignored once a later note is held.
// Controllers 7 and 1 do nothing, while 123 releases. Unsubscribing, or a client or port exiting,
// releases only when it matches the sender of the held note and the connection into kSelf.
INSTANTIATE_TEST_SUITE_P(
    Alsa, AlsaSequences,
    ::testing::Values(
        AlsaSequence{"NotesAndVelocityZero",
                     {noteOn(60, 100), noteOn(71, 1), noteOn(71, 0), noteOn(72, 100)},
                     {"on 1", "on 12", "off"}},
        AlsaSequence{"NoteOffMatchesTheLastNote",
                     {noteOn(60, 100), noteOn(62, 100), noteOff(60), noteOff(62)},
                     {"on 1", "on 3", "off"}},
        AlsaSequence{"Transport",
                     {event(SND_SEQ_EVENT_START), event(SND_SEQ_EVENT_STOP), event(SND_SEQ_EVENT_CONTINUE)},
                     {"start", "stop", "resume"}},
        AlsaSequence{"ControllersOnlyReleaseWhenAllNotesOff",
                     {noteOn(64, 90), controller(7, 100), controller(1, 0), controller(123, 0)},
                     {"on 5", "off"}},
        AlsaSequence{"ResetReleases", {noteOn(64, 90), event(SND_SEQ_EVENT_RESET)}, {"on 5", "off"}},
        AlsaSequence{"SysexPlaysNothing", {sysex(longSysex), noteOn(61, 9)}, {"on 2"}},
        AlsaSequence{"SenderUnsubscribingMidNoteReleasesIt",
                     {noteOn(65, 90), unsubscribed(kKeyboard)},
                     {"on 6", "off"}},
        AlsaSequence{"AnotherSenderUnsubscribingLeavesTheNote",
                     {noteOn(65, 90), unsubscribed(kOtherSender), unsubscribed(kKeyboard, {130, 0})},
                     {"on 6"}},
        AlsaSequence{"SenderClientExitingMidNoteReleasesIt",
                     {noteOn(65, 90), exited(SND_SEQ_EVENT_CLIENT_EXIT, {kKeyboard.client, 0})},
                     {"on 6", "off"}},
        AlsaSequence{"SenderPortExitingMidNoteReleasesIt",
                     {noteOn(65, 90), exited(SND_SEQ_EVENT_PORT_EXIT, kKeyboard)},
                     {"on 6", "off"}},
        AlsaSequence{"OtherClientExitingLeavesTheNote",
                     {noteOn(65, 90), exited(SND_SEQ_EVENT_CLIENT_EXIT, {kOtherSender.client, 0})},
                     {"on 6"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Pulses 20,833,333 ns apart are 125 ms per six pulses; 48 pulses give eight steps, enough for the
// mapper to report tempo 125.
TEST(Alsa, ClockFollowsThroughTheSequencerEvents) {
    FakeSink sink;
    MidiSettings settings;
    settings.followClock = true;
    MidiMapper mapper(sink, settings);
    AlsaSeqTranslator translator(kSelf);
    const auto clock = event(SND_SEQ_EVENT_CLOCK);
    for (int i = 0; i < 6 * 8; ++i) {
        MidiEvent e;
        // Times start at one second and go up by one pulse period per event; translate must accept
        // every clock event.
        ASSERT_TRUE(translator.translate(clock, 1'000'000'000 + i * 20'833'333LL, e));
        mapper.handle(e);
    }
    ASSERT_FALSE(sink.calls.empty());
    EXPECT_EQ(sink.calls.back(), "tempo 125");
}

// Where the machine has no sequencer (containers), the port cannot open and says why by
// returning false; where it has one, the port exists under the program's name.
TEST(Alsa, OpensThePortOnlyWhereASequencerExists) {
    struct stat st;
    // The sequencer's device node decides what the test expects, so the test passes both on
    // machines with a sequencer and in containers without one.
    const bool haveSequencer = stat("/dev/snd/seq", &st) == 0;
    FakeSink sink;
    MidiSettings settings;
    MidiMapper mapper(sink, settings);
    AlsaSeqInput input(mapper);
    // The first argument is the client name the port is registered under.
    const bool opened = input.start("Kreidon Synth 3 test", "hw");
    EXPECT_EQ(opened, haveSequencer);
    // running must agree with the result of start; client and port numbers are only checked when
    // the port opened.
    EXPECT_EQ(input.running(), opened);
    if (opened) {
        EXPECT_GE(input.client(), 0);
        EXPECT_GE(input.port(), 0);
    }
    // stop is called whether or not start succeeded, and must leave the input not running.
    input.stop();
    EXPECT_FALSE(input.running());
}

}  // namespace
