// A MIDI input's process callback and its server's shutdown callback reach one mapper from two
// threads: the shutdown releases the held note once the cycle in progress is done, and no cycle
// touches the mapper after it. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "FakeSink.h"
#include "midi/CallbackTurn.h"
#include "midi/MidiMapper.h"

using namespace ks;

TEST(CallbackTurn, ShutdownReleasesTheHeldNoteAfterTheLastCycleAndNoCycleFollows) {
    test::FakeSink sink;
    MidiSettings settings;
    MidiMapper mapper(sink, settings);
    CallbackTurn turn;
    std::atomic<bool> stop{false};
    std::atomic<long> cycles{0}, skipped{0};

    // The process callback: every cycle plays a note, so one is always held.
    std::thread process([&] {
        for (long k = 0; !stop; ++k) {
            if (!turn.tryTake()) {
                ++skipped;
                std::this_thread::yield();
                continue;
            }
            const int note = static_cast<int>(settings.baseNote) + static_cast<int>(k % 12);
            mapper.handle({MidiEventKind::NoteOn, static_cast<std::uint8_t>(note), k});
            turn.give();
            ++cycles;
        }
    });
    while (cycles < 1000) std::this_thread::yield();

    // The shutdown callback, from a thread of its own while the cycles go on.
    std::thread shutdown([&] {
        turn.takeForGood();
        mapper.handle({MidiEventKind::AllNotesOff, 0, -1});
    });
    shutdown.join();
    const long skippedAtShutdown = skipped;
    while (skipped < skippedAtShutdown + 100) std::this_thread::yield();  // cycles still come
    stop = true;
    process.join();

    ASSERT_FALSE(sink.calls.empty());
    EXPECT_EQ(sink.calls.back(), "off") << "the shutdown's release comes last: no note after it";
    EXPECT_EQ(sink.times.back(), -1);
    EXPECT_EQ(std::count(sink.calls.begin(), sink.calls.end(), "off"), 1);
    EXPECT_EQ(mapper.heldNote(), -1);
    turn.takeForGood();  // a second shutdown call does not wait
    turn.reset();
    EXPECT_TRUE(turn.tryTake()) << "a new client's cycles have the mapper again";
}
