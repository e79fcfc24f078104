// The recording feature on its own, without the main window: a plain widget and a menu bar's
// corner stand in for what it needs of the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "../render/WavHeader.h"
#include "ModalAnswers.h"
#include "OwnSettings.h"
#include "RecordedFile.h"
#include "app/RecordingFeature.h"
#include "engine/Synth.h"
#include "sound/sdl/SdlAudioDevice.h"
#include "ui/DurationText.h"
#include "ui/MenuBarCorner.h"

using namespace ks;
using namespace ks::test;

namespace {

// What recording needs of a window: a parent for its dialogs and a corner for its mark.
struct RecordingWindow : RecordingFeature::Window {
    RecordingWindow() : widget(std::make_unique<QWidget>()), corner(new MenuBarCorner(widget.get())) {}
    QWidget* windowWidget() override { return widget.get(); }
    MenuBarCorner& menuBarCorner() override { return *corner; }
    QString documentPath() override { return document; }
    std::unique_ptr<QWidget> widget;
    MenuBarCorner* corner;
    QString document;
};

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class RecordingFeatureAlone : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The last folder and format go to settings of this test's own.
        ASSERT_TRUE(config.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
        synth = std::make_unique<Synth>(std::make_unique<SdlAudioDevice>());
        ASSERT_TRUE(synth->InitAudio(0));
        synth->startPlayback();
        window = std::make_unique<RecordingWindow>();
        feature = std::make_unique<RecordingFeature>(*synth, *window);
    }
    void TearDown() override {
        feature.reset();
        window.reset();
        if (synth) synth->ReleaseAudio();
        synth.reset();
    }
    QLabel* mark() const { return window->corner->findChild<QLabel*>("lblrecording"); }
    void expectNotRecording() {
        EXPECT_FALSE(feature->isRecording());
        EXPECT_FALSE(feature->action()->isChecked());
        ASSERT_NE(mark(), nullptr);
        EXPECT_TRUE(mark()->isHidden());
    }
    // Waits, with a generous deadline, until the file's header states `frames` or more.
    long long waitForFrames(const QString& path, long long frames) {
        long long stated = -1;
        for (int i = 0; i < 300 && stated < frames; ++i) {
            runFor(100);
            stated = framesStatedInWavHeader(path.toStdString());
        }
        return stated;
    }
    QStringList everything() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir, config;
    std::unique_ptr<Synth> synth;
    std::unique_ptr<RecordingWindow> window;
    std::unique_ptr<RecordingFeature> feature;
};

}  // namespace

TEST_F(RecordingFeatureAlone, ItsActionRecordsWhatTheEnginePlaysIntoTheChosenFileUntilUnchecked) {
    QAction* record = feature->action();
    EXPECT_EQ(record->objectName(), "mnurecord");
    EXPECT_EQ(record->text(), "Record");
    EXPECT_EQ(record->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    expectNotRecording();

    synth->play();
    const QString path = dir.filePath("take.wav");
    EXPECT_EQ(answerModalsInTurn([&] { record->trigger(); }, {typeFileName(dir.path(), "take.wav")}), 1u);
    ASSERT_TRUE(feature->isRecording());
    EXPECT_TRUE(record->isChecked());
    EXPECT_FALSE(mark()->isHidden());
    EXPECT_EQ(mark()->text(), "REC 0:00");
    EXPECT_TRUE(window->corner->isAncestorOf(mark()));

    ASSERT_GE(waitForFrames(path, 22050 / 2), 22050 / 2) << "the engine's blocks do not reach the file";
    record->trigger();
    expectNotRecording();
    EXPECT_GE(audioFrames(path), 22050 / 2);
    EXPECT_EQ(everything(), QStringList{"take.wav"});
}

// Nothing recorded: the action stays unchecked, the mark hidden, and no file is left.
TEST_F(RecordingFeatureAlone, ACancelledDialogOrAFolderThatCannotBeWrittenLeavesItUnchecked) {
    EXPECT_EQ(answerModalsInTurn([&] { feature->action()->trigger(); }, {cancelDialog()}), 1u);
    expectNotRecording();

    QString told;
    EXPECT_EQ(answerModalsInTurn([&] { EXPECT_FALSE(feature->startRecordingTo(dir.filePath("missing/take.wav"))); },
                                 {pressInMessageBox(told, QMessageBox::Ok)}),
              1u);
    EXPECT_TRUE(told.contains("take.wav")) << told.toStdString();
    EXPECT_TRUE(told.contains("cannot write into the folder")) << told.toStdString();
    expectNotRecording();
    EXPECT_TRUE(everything().isEmpty());
}

// The window may go first, its corner and mark with it: the feature still finishes the file,
// silently, when it goes.
TEST_F(RecordingFeatureAlone, GoingAfterTheWindowStillFinishesTheFile) {
    synth->play();
    const QString path = dir.filePath("late.wav");
    ASSERT_TRUE(feature->startRecordingTo(path));
    ASSERT_GE(waitForFrames(path, 22050 / 4), 22050 / 4);
    window->widget.reset();
    feature.reset();
    EXPECT_GE(audioFrames(path), 22050 / 4);
}

// The REC mark says where the recording goes and how to stop it; the finished recording is
// told in the corner; the next one opens where it was written, on its format, with the
// document's name.
TEST_F(RecordingFeatureAlone, TellsWhereItRecordsAndRemembersFolderAndFormat) {
    synth->play();
    ASSERT_TRUE(QDir(dir.path()).mkpath("takes"));
    const QString takes = dir.filePath("takes");
    QString suggested;
    const ModalAnswer chooseFlac = [&](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) suggested = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        typeFileName(takes, "first", "FLAC audio (*.flac)")(modal);
    };
    EXPECT_EQ(answerModalsInTurn([&] { feature->action()->trigger(); }, {chooseFlac}), 1u);
    ASSERT_TRUE(feature->isRecording());
    EXPECT_TRUE(suggested.isEmpty()) << "an untitled document suggests no name: " << suggested.toStdString();
    const QString path = QDir(takes).filePath("first.flac");
    EXPECT_TRUE(mark()->toolTip().contains(QDir::toNativeSeparators(path))) << mark()->toolTip().toStdString();
    EXPECT_TRUE(mark()->toolTip().contains("Record")) << mark()->toolTip().toStdString();
    EXPECT_TRUE(mark()->toolTip().contains(feature->action()->shortcut().toString(QKeySequence::NativeText)));
    QLabel* note = window->corner->note();
    EXPECT_TRUE(note->isHidden()) << "nothing is told while it records";

    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(path).size() > 1000; }, 60000));
    feature->action()->trigger();
    expectNotRecording();
    EXPECT_TRUE(mark()->toolTip().isEmpty());
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(), "Recorded first.flac, " + durationText(audioFrames(path) / 22050.0));
    window->corner->setNoteDuration(100);
    window->corner->tellResult("Recorded", path, "1 s");
    EXPECT_TRUE(QTest::qWaitFor([&] { return note->isHidden(); }, 60000)) << "the note goes by itself";

    window->document = "/songs/Night Drive.ksynth";
    QString folder, filter;
    const ModalAnswer look = [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        folder = dialog->directory().absolutePath();
        filter = dialog->selectedNameFilter();
        suggested = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
    };
    EXPECT_EQ(answerModalsInTurn([&] { feature->action()->trigger(); }, {look}), 1u);
    EXPECT_EQ(folder, QFileInfo(takes).absoluteFilePath());
    EXPECT_EQ(filter, "FLAC audio (*.flac)");
    EXPECT_EQ(suggested, "Night Drive.flac");
    expectNotRecording();
}

// Settings that cannot be written: the recording runs all the same, and the reason is handed
// on once it runs, so that the question about it costs none of the take.
TEST_F(RecordingFeatureAlone, AFolderAndFormatThatCannotBeKeptAreSaidOnceTheRecordingRuns) {
    ASSERT_TRUE(useUnwritableSettings(config.path()));
    QStringList reasons;
    bool recordingWhenTold = false;
    QObject::connect(feature.get(), &RecordingFeature::settingsNotWritten, [&](const QString& r) {
        reasons << r;
        recordingWhenTold = feature->isRecording();
    });
    EXPECT_EQ(answerModalsInTurn([&] { feature->action()->trigger(); }, {typeFileName(dir.path(), "take.wav")}), 1u);
    EXPECT_EQ(reasons.size(), 1);
    EXPECT_TRUE(recordingWhenTold);
    EXPECT_TRUE(feature->isRecording());
    feature->action()->trigger();
    expectNotRecording();
    EXPECT_EQ(everything(), QStringList{"take.wav"});
}
