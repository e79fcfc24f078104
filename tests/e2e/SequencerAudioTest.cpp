// The sequencer heard through SDL's disk driver: each step's tone sounds in order.
// How long each lasts in the file is left alone: the disk driver's thread writes nothing
// while it is held up, so on a busy machine a step can come out short.
#include <QPushButton>
#include <cstdio>
#include <string>

#include "AudioWindow.h"
#include "SignalAnalysis.h"

using namespace ks;
using namespace ks::test;

using SequencerAudio = AudioWindow;

TEST_F(SequencerAudio, StepsSoundTheirHarmonicsInOrder) {
    ASSERT_TRUE(start("disk"));
    auto& p = synth->panel;
    const int tones[] = {2, 4, 6, 8};
    for (int i = 0; i < 4; ++i) {
        p.Slidertone[i].setValue(tones[i]);
        p.slider1[i].setValue(0);  // no decay: each note holds until the next step
        p.VScroll1[i].setValue(90);
    }
    p.Slider6.setValue(4);
    p.sltempo.setValue(250);
    QTest::mouseClick(form->button("cmdplay"), Qt::LeftButton);
    ASSERT_TRUE(waitForSound(1700));
    closeWindow();

    const auto all = readRawS16(recordingPath());
    // One 360-sample window is one cycle; a step of 250 ms is about 15 of them.
    const auto runs = harmonicRuns(Samples(all), 4);
    std::string seen;
    for (const auto& r : runs) seen += std::to_string(r.harmonic) + "x" + std::to_string(r.windows) + " ";
    std::printf("harmonic runs (harmonic x cycles): %s\n", seen.c_str());

    ASSERT_GE(runs.size(), 6u) << seen;
    EXPECT_EQ(runs[0].harmonic, 0) << "silence before the first step: " << seen;
    const int expected[] = {2, 4, 6, 8, 2};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(runs[i + 1].harmonic, expected[i]) << seen;
}
