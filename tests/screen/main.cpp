#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char** argv) {
    // One screen offscreen, of 1920 x 1080 pixels unless KS_SCREEN names another of this folder's
    // (1024x600); the scale is the environment's QT_SCALE_FACTOR (ctest runs 1, 1.5 and 2).
    const QString screen = qEnvironmentVariable("KS_SCREEN", "1920x1080");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QString("offscreen:configfile=%1/screen-%2.json").arg(KS_SCREEN_FOLDER, screen).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QString("screen_tests-%1").arg(QCoreApplication::applicationPid()));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
