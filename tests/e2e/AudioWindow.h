#pragma once
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <string>

#include "../support/EventWaits.h"
#include "app/Form1.h"
#include "engine/Synth.h"
#include "keyboard/qt/KeyboardPicture.h"
#include "sound/sdl/SdlAudioDevice.h"

namespace ks::test {

// Runs the event loop for `ms` milliseconds, letting 1 ms timers fire freely.
inline void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The real main window after start-up, shown offscreen, playing through the SDL driver
// a test picks. With the disk driver, everything the program plays lands in a file.
class AudioWindow : public ::testing::Test {
protected:
    // Start-up as the program does it; false when there is no audio.
    // `clock` replaces the program's clock, to hold the modulations still.
    bool start(const char* driver, ClockFunction clock = nullptr) {
        setenv("SDL_AUDIODRIVER", driver, 1);
        setenv("SDL_DISKAUDIOFILE", recordingPath().c_str(), 1);
        auto device = std::make_unique<SdlAudioDevice>();
        sdl = device.get();
        synth = std::make_unique<Synth>(std::move(device), std::move(clock));
        form = std::make_unique<Form1>(*synth);
        form->terminate = [] {};
        if (!form->load()) return false;
        form->show();
        return QTest::qWaitForWindowExposed(form.get());
    }

    // Closing the window releases the buffers and the device, which flushes the file.
    void closeWindow() {
        if (form) form->close();
    }

    void TearDown() override {
        closeWindow();
        form.reset();
        synth.reset();
        unsetenv("SDL_DISKAUDIOFILE");
    }

    // A note key pressed over the keyboard picture, focused by a click as a user would.
    void pressKey(Qt::Key key) {
        auto* keys = form->keys();
        QTest::mouseClick(keys, Qt::LeftButton);
        ASSERT_TRUE(keys->hasFocus());
        QTest::keyPress(keys, key);
        QTest::keyRelease(keys, key);
    }

    std::string recordingPath() const { return dir.filePath("played.raw").toStdString(); }

    // Waits for `ms` more milliseconds of sound (see EventWaits.h).
    bool waitForSound(int ms) { return ks::test::waitForSound(*synth, ms); }

    QTemporaryDir dir;
    std::unique_ptr<Synth> synth;
    std::unique_ptr<Form1> form;
    SdlAudioDevice* sdl = nullptr;
};

}  // namespace ks::test
