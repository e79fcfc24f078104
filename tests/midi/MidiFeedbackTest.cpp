// What the window shows of MIDI input: the newest lamp state at each look, a note too short to
// be seen between two looks lit for one look, and the newest tempo.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "midi/EnginePerformanceSink.h"

using namespace ks;

TEST(MidiFeedback, TheWindowSeesEveryNoteAndTheNewestState) {
    // Each case: what the input did before each look ('+' on, '-' off), and what each look showed
    // ('1' lit, '0' dark, '.' nothing new).
    struct Case {
        std::vector<std::string> between;
        std::string shown;
    };
    const Case cases[] = {
        {{"", "", ""}, "..."},
        {{"+", "", "-", ""}, "1.0."},
        {{"+-", ""}, "10"},           // came and went: one look lit, then dark
        {{"+-+-+-", "", ""}, "10."},  // a flood of short notes
        {{"+-+", ""}, "1."},          // the last one still held
        {{"-", "--"}, "00"},          // note-offs only
        {{"+-", "+"}, "11"},          // the owed dark look gives way to a new note
    };
    for (const Case& c : cases) {
        MidiFeedback feedback;
        std::string shown;
        for (const std::string& step : c.between) {
            for (char e : step) feedback.lamp(e == '+');
            const std::optional<bool> look = feedback.takeLamp();
            shown += look ? (*look ? '1' : '0') : '.';
        }
        EXPECT_EQ(shown, c.shown) << c.between.size() << " looks, first " << c.between[0];
    }
}

TEST(MidiFeedback, TheNewestTempoOnce) {
    MidiFeedback feedback;
    EXPECT_FALSE(feedback.takeTempo());
    feedback.tempo(130);
    feedback.tempo(125);
    EXPECT_EQ(feedback.takeTempo(), 125);
    EXPECT_FALSE(feedback.takeTempo());
}
