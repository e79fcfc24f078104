// The byte stream a JACK port delivers, read into events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi/MidiByteParser.h"

using namespace ks;

namespace {

// Turns an event into the short words the cases expect; unlike the mapper's sink, a note-off names
// its note.
std::string describe(const MidiEvent& e) {
    switch (e.kind) {
        case MidiEventKind::NoteOn: return "on " + std::to_string(e.note);
        case MidiEventKind::NoteOff: return "off " + std::to_string(e.note);
        case MidiEventKind::AllNotesOff: return "all off";
        case MidiEventKind::Start: return "start";
        case MidiEventKind::Continue: return "continue";
        case MidiEventKind::Stop: return "stop";
        case MidiEventKind::Clock: return "clock";
    }
    return "?";
}

// Feeds one byte at a time with time 0 and collects an event whenever feed says one is complete,
// so a byte yields at most one event.
std::vector<std::string> parse(const std::vector<int>& bytes, MidiByteParser& p) {
    std::vector<std::string> out;
    MidiEvent e;
    for (int b : bytes)
        if (p.feed(static_cast<std::uint8_t>(b), 0, e)) out.push_back(describe(e));
    return out;
}

struct Stream {
    const char* name;
    std::vector<int> bytes;
    std::vector<std::string> expected;
};

class ByteStreams : public ::testing::TestWithParam<Stream> {};

TEST_P(ByteStreams, GiveTheseEvents) {
    MidiByteParser p;
    EXPECT_EQ(parse(GetParam().bytes, p), GetParam().expected);
}

// Status bytes 0x80 to 0x9F are read on any channel. A clock byte inside a note's data is reported
// at once without breaking the note. Controllers 123 and 120 both release, and controller 7 gives
// nothing. Program change and channel pressure take one data byte. A sysex, ended or not, ends
// running status, and its body is never read as notes.
INSTANTIATE_TEST_SUITE_P(
    Parser, ByteStreams,
    ::testing::Values(
        Stream{"NoteOnAndOffOnAnyChannel", {0x90, 60, 100, 0x8F, 60, 0}, {"on 60", "off 60"}},
        Stream{"VelocityZeroIsANoteOff", {0x93, 62, 0}, {"off 62"}},
        Stream{"RunningStatus", {0x90, 60, 100, 62, 100, 60, 0}, {"on 60", "on 62", "off 60"}},
        Stream{"RealTimeInsideANote", {0x90, 60, 0xF8, 100}, {"clock", "on 60"}},
        Stream{"Transport", {0xFA, 0xFB, 0xFC, 0xFE}, {"start", "continue", "stop"}},
        Stream{"AllNotesOffAndAllSoundOff", {0xB0, 123, 0, 0xB5, 120, 0, 0xB0, 7, 100}, {"all off", "all off"}},
        Stream{"SystemResetReleases", {0xFF}, {"all off"}},
        Stream{"ProgramChangeHasOneDataByte", {0xC0, 5, 0x90, 61, 1}, {"on 61"}},
        Stream{"RunningStatusOfOneByteMessages", {0xD0, 5, 6, 7, 0x90, 61, 1}, {"on 61"}},
        Stream{"SysexBodyIsNotReadAsRunningStatusNotes", {0x90, 60, 1, 0xF0, 61, 100, 62, 100}, {"on 60"}},
        Stream{"StatusByteInsideSysexEndsIt", {0xF0, 1, 2, 0x90, 60, 100}, {"on 60"}},
        Stream{"SysexSkippedWithClockInside", {0xF0, 1, 2, 0xF8, 3, 0xF7, 0x90, 60, 1}, {"clock", "on 60"}},
        Stream{"SysexEndsRunningStatus", {0x90, 60, 1, 0xF0, 1, 0xF7, 62, 1}, {"on 60"}},
        Stream{"UnterminatedSysexEndsAtTheNextStatus", {0xF0, 1, 2, 3, 0x80, 60, 0}, {"off 60"}},
        Stream{"SystemCommonDataSkipped", {0xF2, 0x10, 0x20, 0xF1, 0x30, 0xF3, 5}, {}},
        Stream{"DataWithoutAnyStatusSkipped", {60, 100, 61, 100}, {}},
        Stream{"StatusCutsAMessageShort", {0x90, 60, 0x90, 62, 100}, {"on 62"}},
        Stream{"StrayEndOfSysex", {0xF7, 60, 100}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// i & 0x7F keeps every filler byte below 0x80, so none is a status byte and none may give an
// event; the parser must then read a note straight after 0xF7.
TEST(Parser, SysexOfAnyLengthCostsNothingAndLeavesTheParserReady) {
    MidiByteParser p;
    MidiEvent e;
    p.feed(0xF0, 0, e);
    for (int i = 0; i < 5'000'000; ++i) ASSERT_FALSE(p.feed(static_cast<std::uint8_t>(i & 0x7F), 0, e));
    p.feed(0xF7, 0, e);
    EXPECT_EQ(parse({0x90, 64, 90}, p), std::vector<std::string>{"on 64"});
}

// The event completes on the third byte, so its time is 30, not the 10 of the status byte.
TEST(Parser, KeepsTheTimeOfTheByteThatCompletesTheMessage) {
    MidiByteParser p;
    MidiEvent e;
    p.feed(0x90, 10, e);
    p.feed(60, 20, e);
    ASSERT_TRUE(p.feed(100, 30, e));
    EXPECT_EQ(e.timeNs, 30);
}

}  // namespace
