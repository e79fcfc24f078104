// Recording what the program plays, from the file menu's "Record" item to the engine's tap.
#include "app/RecordingFeature.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#include "engine/Synth.h"
#include "render/AudioFileWriter.h"
#include "render/Recorder.h"
#include "render/qt/AudioFileDialog.h"
#include "ui/DurationText.h"
#include "ui/MenuBarCorner.h"

namespace ks {
namespace {

// How often the feature looks whether a recording stopped by itself.
constexpr int kRecordWatchMs = 100;

// A reason as the end of a sentence of the window's own (libsndfile's end in a full stop).
QString reasonText(const std::string& error) {
    QString reason = QString::fromStdString(error).trimmed();
    while (reason.endsWith('.')) reason.chop(1);
    return reason;
}

void tellRecordingFailure(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, "Record", text, QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace

RecordingFeature::RecordingFeature(Synth& synth, Window& window, QObject* parent)
    : QObject(parent), synth_(synth), window_(window) {
    action_ = new QAction("Record", this);
    action_->setObjectName("mnurecord");
    action_->setCheckable(true);
    action_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    action_->setShortcutContext(Qt::ApplicationShortcut);
    connect(action_, &QAction::triggered, this, [this](bool on) {
        if (on)
            startRecording();
        else
            stopRecording();
    });

    // Beside the menus, so the client area keeps its layout.
    lamp_ = window_.menuBarCorner().addRedMark("REC", "lblrecording", "Recording");

    watch_ = new QTimer(this);
    watch_->setInterval(kRecordWatchMs);
    connect(watch_, &QTimer::timeout, this, [this] {
        if (recorder_ && recorder_->stoppedByItself()) stopRecording();
        showElapsed();
    });
}

RecordingFeature::~RecordingFeature() { stopRecording(false); }

void RecordingFeature::startRecording() {
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    const QString document = window_.documentPath();
    QString problem;
    // The recording replaces the chosen file from its first sample: the dialog asks first.
    const QString path = AudioFileDialog::askRemembering(
        window_.windowWidget(), "Record", "record",
        !music.isEmpty() && QFileInfo(music).isDir() ? music : QStandardPaths::writableLocation(QStandardPaths::HomeLocation),
        document.isEmpty() ? QString() : QFileInfo(document).completeBaseName(), &problem);
    if (path.isEmpty()) {
        showRecording();
        return;
    }
    startRecordingTo(path);
    // Told once the recording runs: the question's wait costs none of the take.
    if (!problem.isEmpty()) emit settingsNotWritten(problem);
}

bool RecordingFeature::startRecordingTo(const QString& path) {
    if (recorder_) stopRecording();
    std::string error;
    recorder_ = Recorder::start(QFile::encodeName(path).toStdString(), error);
    if (recorder_) {
        synth_.engine().setTap(recorder_.get());
        window_.menuBarCorner().clearNote();  // the last result is old news once the next take runs
    }
    showRecording();
    if (!recorder_)
        tellRecordingFailure(window_.windowWidget(), QString("Could not record into “%1”.\n\n%2.")
                                                         .arg(QFileInfo(path).fileName(), reasonText(error)));
    return recorder_ != nullptr;
}

void RecordingFeature::stopRecording(bool tell) {
    if (!recorder_) {
        showRecording();
        return;
    }
    // The audio thread lets go of the recorder before it finishes the file.
    synth_.engine().setTap(nullptr);
    std::unique_ptr<Recorder> recorder = std::move(recorder_);
    const bool stoppedByItself = recorder->stoppedByItself();
    std::string error;
    const bool finished = recorder->finish(error);
    showRecording();
    const QString file = QFile::decodeName(recorder->path().c_str());
    const QString name = QFileInfo(file).fileName();
    if (finished && tell) {
        const double seconds = static_cast<double>(recorder->framesWritten()) / AudioFileWriter::kRate;
        window_.menuBarCorner().tellResult("Recorded", file, durationText(seconds));
    }
    if (finished || !tell) return;
    const QString reason = reasonText(error);
    QString text = stoppedByItself ? QString("Recording stopped: %1.").arg(reason)
                                   : QString("Could not finish the recording: %1.").arg(reason);
    text += recorder->fileKept() ? QString("\n\n“%1” keeps what was recorded until then.").arg(name)
                                 : QString("\n\n“%1” could not be kept.").arg(name);
    tellRecordingFailure(window_.windowWidget(), text);
}

void RecordingFeature::showElapsed() {
    if (!lamp_ || !recorder_) return;
    // The sound in the file so far: on a busy disk it runs a little behind the clock on the wall.
    const QString text = "REC " + clockText(static_cast<double>(recorder_->framesWritten()) / AudioFileWriter::kRate);
    if (lamp_->text() != text) lamp_->setText(text);
}

void RecordingFeature::showRecording() {
    const bool on = recorder_ != nullptr;
    action_->setChecked(on);
    if (lamp_) {
        lamp_->setToolTip(on ? QString("Recording into %1\nTo stop: file > Record again, or %2")
                                   .arg(QDir::toNativeSeparators(QFile::decodeName(recorder_->path().c_str())),
                                        action_->shortcut().toString(QKeySequence::NativeText))
                             : QString());
        showElapsed();
        lamp_->setVisible(on);
    }
    if (on)
        watch_->start();
    else
        watch_->stop();
}

}  // namespace ks
