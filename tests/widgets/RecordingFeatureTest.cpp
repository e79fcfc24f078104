// The recording feature on its own, without the main window: a plain widget and a menu bar's
// corner stand in for what it needs of the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "../render/WavHeader.h"
#include "ModalAnswers.h"
#include "RecordedFile.h"
#include "app/RecordingFeature.h"
#include "engine/Synth.h"
#include "sound/sdl/SdlAudioDevice.h"
#include "ui/MenuBarCorner.h"

using namespace ks;
using namespace ks::test;

namespace {

// What recording needs of a window: a parent for its dialogs and a corner for its mark.
struct RecordingWindow : RecordingFeature::Window {
    RecordingWindow() : widget(std::make_unique<QWidget>()), corner(new MenuBarCorner(widget.get())) {}
    QWidget* windowWidget() override { return widget.get(); }
    MenuBarCorner& menuBarCorner() override { return *corner; }
    std::unique_ptr<QWidget> widget;
    MenuBarCorner* corner;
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

    QTemporaryDir dir;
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
    EXPECT_EQ(mark()->text(), "REC");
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
