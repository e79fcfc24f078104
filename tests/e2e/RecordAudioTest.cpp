// A recording made from the window while a pattern plays, against what SDL's disk driver was
// given over the same time: the recording must be the played stream itself, with no block
// missing, doubled or changed.
#include <QPushButton>
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "AudioWindow.h"
#include "FigureLog.h"
#include "SignalAnalysis.h"

using namespace ks;
using namespace ks::test;

namespace {

std::vector<std::int16_t> readAudioFile(const std::string& path) {
    std::vector<std::int16_t> samples;
    SF_INFO info{};
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
    if (!sf) return samples;
    std::int16_t chunk[4096];
    for (sf_count_t n; (n = sf_read_short(sf, chunk, 4096)) > 0;) samples.insert(samples.end(), chunk, chunk + n);
    sf_close(sf);
    return samples;
}

// Where `recorded` lies in `played`: the recording is walked sample by sample, and where it
// parts from the played stream the next place that 64 samples match again is looked for.
struct Alignment {
    bool found = false;
    std::size_t start = 0;        // in the played stream
    std::size_t longestGap = 0;   // played samples the recording skipped at once
    std::size_t changed = 0;      // recorded samples found nowhere in what was played
};

Alignment align(const std::vector<std::int16_t>& played, const std::vector<std::int16_t>& recorded) {
    constexpr std::size_t kProbe = 64;
    Alignment a;
    auto matchesAt = [&](std::size_t p, std::size_t r) {
        const std::size_t n = std::min({kProbe, played.size() - p, recorded.size() - r});
        return n > 0 && std::equal(recorded.begin() + static_cast<std::ptrdiff_t>(r),
                                   recorded.begin() + static_cast<std::ptrdiff_t>(r + n),
                                   played.begin() + static_cast<std::ptrdiff_t>(p));
    };
    // The first place the whole first stretch matches (the loops repeat, so match all of it).
    const std::size_t head = std::min<std::size_t>(recorded.size(), 22050);
    for (std::size_t p = 0; p + head <= played.size() && !a.found; ++p)
        if (std::equal(recorded.begin(), recorded.begin() + static_cast<std::ptrdiff_t>(head),
                       played.begin() + static_cast<std::ptrdiff_t>(p))) {
            a.found = true;
            a.start = p;
        }
    if (!a.found) return a;
    std::size_t p = a.start, r = 0;
    while (r < recorded.size()) {
        if (p < played.size() && played[p] == recorded[r]) {
            ++p;
            ++r;
            continue;
        }
        std::size_t next = p;
        while (next < played.size() && !matchesAt(next, r)) ++next;
        if (next >= played.size()) {
            a.changed = recorded.size() - r;
            break;
        }
        a.longestGap = std::max(a.longestGap, next - p);
        p = next;
    }
    return a;
}

}  // namespace

using RecordAudio = AudioWindow;

TEST_F(RecordAudio, HoldsExactlyWhatTheDeviceWasGivenWhileAPatternPlays) {
    ASSERT_TRUE(start("disk"));
    auto& p = synth->panel;
    for (int i = 0; i < 8; ++i) {
        p.Slidertone[i].setValue(2 + i);
        p.slider1[i].setValue(2);
        p.VScroll1[i].setValue(90);
    }
    p.Slider6.setValue(8);
    p.sltempo.setValue(120);
    QTest::mouseClick(form->button("cmdplay"), Qt::LeftButton);
    ASSERT_TRUE(waitForSound(300));
    const std::string take = dir.filePath("take.wav").toStdString();
    ASSERT_TRUE(form->recording()->startRecordingTo(QString::fromStdString(take)));
    ASSERT_TRUE(waitForSound(3000));
    form->recording()->stopRecording();
    ASSERT_FALSE(form->recording()->isRecording());
    ASSERT_TRUE(waitForSound(300));
    closeWindow();

    const auto played = readRawS16(recordingPath());
    const auto recorded = readAudioFile(take);
    ASSERT_GT(recorded.size(), 2u * 22050) << "the recording is too short";
    ASSERT_GT(std::count_if(recorded.begin(), recorded.end(), [](std::int16_t v) { return v != 0; }), 22050)
        << "the pattern was not heard";
    const Alignment a = align(played, recorded);
    ASSERT_TRUE(a.found) << "the recording's first second is nowhere in what was played";
    reportFigure("recording under a playing pattern: " + std::to_string(recorded.size()) + " samples (" +
                 std::to_string(recorded.size() / 22.05) + " ms), longest gap " + std::to_string(a.longestGap) +
                 " samples, " + std::to_string(a.changed) + " samples not played");
    EXPECT_EQ(a.longestGap, 0u);
    EXPECT_EQ(a.changed, 0u);
    EXPECT_LE(a.start + recorded.size(), played.size());
}
