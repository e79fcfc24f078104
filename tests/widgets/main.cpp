#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include "document/SessionFolder.h"

int main(int argc, char** argv) {
    // Widget tests run offscreen on SDL's silent driver unless told otherwise (test discovery too).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    // The last session and the recent files go to a test folder, never the user's.
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    // The sessions in a test folder of this run's own: each test's window starts as a first
    // start does, with no earlier session to offer back, and runs at the same time never meet.
    QCoreApplication::setApplicationName(QString("widget_tests-%1").arg(QCoreApplication::applicationPid()));
    const QString sessions = ks::sessions::programFolder(nullptr);
    struct NoEarlierSessions : ::testing::EmptyTestEventListener {
        explicit NoEarlierSessions(QString folder) : folder(std::move(folder)) {}
        void OnTestStart(const ::testing::TestInfo&) override { QDir(folder).removeRecursively(); }
        const QString folder;
    };
    if (!sessions.isEmpty()) ::testing::UnitTest::GetInstance()->listeners().Append(new NoEarlierSessions(sessions));
    const int failed = RUN_ALL_TESTS();
    if (!sessions.isEmpty()) QDir(sessions).removeRecursively();
    return failed;
}
