/*
 * Stands in for the performer in the MIDI tests: each override records one short word, with any
 * tone or tempo value, together with its time. A test then compares the whole call list, or the
 * times, against what it expects. The mapper tests use this to see which calls a sequence of
 * events produced and in what order.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "midi/PerformanceSink.h"

namespace ks::test {

// Writes down every call, as short words: "on 3", "off", "start", "resume", "stop", "tempo 125".
struct FakeSink : PerformanceSink {
    // Kept in step with times: entry i of calls happened at times[i], because add pushes onto
    // both.
    std::vector<std::string> calls;
    std::vector<std::int64_t> times;
    void noteOn(int tone, std::int64_t t) override { add("on " + std::to_string(tone), t); }
    void noteOff(std::int64_t t) override { add("off", t); }
    void start(std::int64_t t) override { add("start", t); }
    void resume(std::int64_t t) override { add("resume", t); }
    void stop(std::int64_t t) override { add("stop", t); }
    void followTempo(int ms, std::int64_t t) override { add("tempo " + std::to_string(ms), t); }

private:
    // The single place both vectors grow, so their lengths always match; the string is moved in,
    // not copied.
    void add(std::string s, std::int64_t t) {
        calls.push_back(std::move(s));
        times.push_back(t);
    }
};

}  // namespace ks::test
