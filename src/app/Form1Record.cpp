// Recording what the program plays: the file menu's "Record" item, the red "REC" caption in
// the menu bar while it records, and the message when a recording stops by itself.
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#include "app/Form1.h"
#include "render/Recorder.h"
#include "render/qt/AudioFileDialog.h"
#include "ui/MenuBarCorner.h"

namespace ks {
namespace {

// How often the window looks whether a recording stopped by itself.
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

void Form1::buildRecordMenu(QMenu* file) {
    recordAction_ = file->addAction("Record");
    recordAction_->setObjectName("mnurecord");
    recordAction_->setCheckable(true);
    recordAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    recordAction_->setShortcutContext(Qt::ApplicationShortcut);
    connect(recordAction_, &QAction::triggered, this, [this](bool on) {
        if (on)
            startRecording();
        else
            stopRecording();
    });

    // Beside the menus, so the client area keeps its layout.
    recordLamp_ = new QLabel("REC", menuBar());
    recordLamp_->setObjectName("lblrecording");
    recordLamp_->setStyleSheet("QLabel { color: #e00000; font-weight: bold; padding: 0 6px; }");
    recordLamp_->setAccessibleName("Recording");
    recordLamp_->hide();
    menuBarCorner()->addMark(recordLamp_);

    recordWatch_ = new QTimer(this);
    recordWatch_->setInterval(kRecordWatchMs);
    connect(recordWatch_, &QTimer::timeout, this, [this] {
        if (recorder_ && recorder_->stoppedByItself()) stopRecording();
    });
}

bool Form1::isRecording() const { return recorder_ != nullptr; }

void Form1::startRecording() {
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // The recording replaces the chosen file from its first sample: the dialog asks first.
    const QString path = AudioFileDialog::ask(
        this, "Record",
        !music.isEmpty() && QFileInfo(music).isDir() ? music : QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    if (path.isEmpty()) {
        showRecording();
        return;
    }
    startRecordingTo(path);
}

bool Form1::startRecordingTo(const QString& path) {
    if (recorder_) stopRecording();
    std::string error;
    recorder_ = Recorder::start(QFile::encodeName(path).toStdString(), error);
    if (recorder_) synth_.engine().setTap(recorder_.get());
    showRecording();
    if (!recorder_)
        tellRecordingFailure(this, QString("Could not record into “%1”.\n\n%2.")
                                       .arg(QFileInfo(path).fileName(), reasonText(error)));
    return recorder_ != nullptr;
}

void Form1::stopRecording(bool tell) {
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
    if (finished || !tell) return;
    const QString name = QFileInfo(QFile::decodeName(recorder->path().c_str())).fileName();
    const QString reason = reasonText(error);
    QString text = stoppedByItself ? QString("Recording stopped: %1.").arg(reason)
                                   : QString("Could not finish the recording: %1.").arg(reason);
    text += recorder->fileKept() ? QString("\n\n“%1” keeps what was recorded until then.").arg(name)
                 : QString("\n\n“%1” could not be kept.").arg(name);
    tellRecordingFailure(this, text);
}

void Form1::showRecording() {
    const bool on = recorder_ != nullptr;
    if (recordAction_) recordAction_->setChecked(on);
    if (recordLamp_) recordLamp_->setVisible(on);
    if (recordWatch_) {
        if (on)
            recordWatch_->start();
        else
            recordWatch_->stop();
    }
}

}  // namespace ks
