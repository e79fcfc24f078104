#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <type_traits>

#include "../support/EventWaits.h"
#include "app/Form1.h"
#include "engine/Synth.h"
#include "sound/sdl/SdlAudioDevice.h"

namespace ks::test {

// The real main window after start-up, shown offscreen, on SDL's audio driver of the
// environment (the dummy driver under ctest).
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        synth = std::make_unique<Synth>(std::make_unique<SdlAudioDevice>());
        form = std::make_unique<Form1>(*synth);
        form->terminate = [this] { terminated = true; };
        ASSERT_TRUE(form->load());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override {
        form.reset();
        synth.reset();
    }
    // Runs the event loop for `ms` milliseconds, letting 1 ms timers fire freely.
    static void runFor(int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Waits for `ms` more milliseconds of sound (see EventWaits.h).
    bool waitForSound(int ms) { return ks::test::waitForSound(*synth, ms); }
    // Runs `open`, which opens a modal dialog (or lets one open while it runs), and answers
    // that dialog with `answer`. `open` may take the flag that says the dialog was answered.
    template <typename Open, typename Answer>
    static void answerModal(Open open, Answer answer) {
        bool answered = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || answered) return;
            answered = true;
            answer(modal);
        });
        poll.start(5);
        if constexpr (std::is_invocable_v<Open&, bool&>)
            open(answered);
        else
            open();
        poll.stop();
        ASSERT_TRUE(answered) << "no dialog opened";
    }

    std::unique_ptr<Synth> synth;
    std::unique_ptr<Form1> form;
    bool terminated = false;
};

}  // namespace ks::test
