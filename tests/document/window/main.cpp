#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "SessionHolder.h"

int main(int argc, char** argv) {
    // Offscreen on SDL's silent driver, with the settings and the last session's file in
    // folders of the test's own, never the user's.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
    QTemporaryDir home;
    // A copy of the program for the session tests keeps its session where its parent says.
    const bool holdSession = argc == 3 && QString(argv[1]) == ks::test::kHoldSessionArgument;
    if (!holdSession) {
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    }
    // A screen as wide as a laptop's, so there is room beside the window (the plain offscreen
    // screen is 800 pixels wide).
    const QString screens = home.filePath("screens.json");
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        QFile config(screens);
        // 1280 x 800 logical pixels also when QT_SCALE_FACTOR scales them.
        const double scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qgetenv("QT_SCALE_FACTOR").toDouble() : 1.0;
        if (config.open(QIODevice::WriteOnly))
            config.write(QString(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": %1, "height": %2,
                                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                             .arg(int(1280 * scale)).arg(int(800 * scale)).toUtf8());
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toLocal8Bit());
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kreidon Synth3");
    if (holdSession) return ks::test::holdSession(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
