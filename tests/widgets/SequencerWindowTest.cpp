/*
 * Checks the sequencer through the real window: the play and stop buttons against the step
 * position and its lamps, and the keyboard picture's keys against the voice's tone and the key
 * lamp. Each read of engine state follows synth->settle(), so it sees what the last action set.
 */
#include <QPushButton>
#include <QTest>

#include "WindowFixture.h"
#include "keyboard/qt/KeyboardPicture.h"
#include "ui/LampWidget.h"

using ks::test::WindowFixture;
using namespace ks;

using SequencerWindow = WindowFixture;

TEST_F(SequencerWindow, PlayRunsStepsAndStopHoldsThePosition) {
    auto& p = synth->panel;
    // A tempo of 20 and a tone on the first step before play.
    p.sltempo.setValue(20);
    p.Slidertone[0].setValue(5);
    QTest::mouseClick(form->button("cmdplay"), Qt::LeftButton);
    ASSERT_TRUE(synth->settle());
    EXPECT_EQ(p.Picture3.colour(), colours::green);
    ASSERT_TRUE(waitForSound(150));
    ASSERT_TRUE(synth->settle());
    EXPECT_GE(synth->stepno(), 1);
    EXPECT_EQ(p.picon[0].colour(), colours::green);
    QTest::mouseClick(form->button("cmdstop"), Qt::LeftButton);
    ASSERT_TRUE(synth->settle());
    // Stop must hold this position through 100 ms more of sound, with that step's lamp red.
    const int held = synth->stepno();
    ASSERT_TRUE(waitForSound(100));
    ASSERT_TRUE(synth->settle());
    EXPECT_EQ(synth->stepno(), held);
    EXPECT_EQ(p.Picture3.colour(), colours::black);
    EXPECT_EQ(p.Picture4[held].colour(), colours::red);
}

TEST_F(SequencerWindow, KeysOnTheKeyboardPicturePlayAndLightTheLamp) {
    auto* keys = form->keys();
    // The click gives the picture focus, which the key presses below need.
    QTest::mouseClick(keys, Qt::LeftButton);
    ASSERT_TRUE(keys->hasFocus());
    QTest::keyPress(keys, Qt::Key_M, Qt::ShiftModifier);
    ASSERT_TRUE(synth->settle());
    EXPECT_EQ(synth->voice.tone1, 12);
    EXPECT_EQ(synth->panel.Pickeys.colour(), colours::green);
    // A release of A, which was never pressed, still darkens the lamp.
    QTest::keyRelease(keys, Qt::Key_A);
    EXPECT_EQ(synth->panel.Pickeys.colour(), colours::black) << "any release darkens the lamp";
    QTest::keyPress(keys, Qt::Key_A);
    EXPECT_EQ(synth->panel.Pickeys.colour(), colours::black) << "an unmapped key leaves it";
    ASSERT_TRUE(synth->settle());
    EXPECT_EQ(synth->voice.tone1, 12);
    QTest::keyPress(keys, Qt::Key_X);
    ASSERT_TRUE(synth->settle());
    EXPECT_EQ(synth->voice.tone1, 3);
    // An auto-repeat release (X11 sends them in pairs with the repeated press) does not blink the lamp.
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x", true);
    // Built by hand so the release carries the auto-repeat flag.
    QApplication::sendEvent(keys, &repeatRelease);
    EXPECT_EQ(synth->panel.Pickeys.colour(), colours::green);
}
