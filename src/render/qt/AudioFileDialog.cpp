#include "render/qt/AudioFileDialog.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include "render/AudioFileWriter.h"

namespace ks {
namespace {

const QString kWavFilter = "WAV audio (*.wav)";
const QString kFlacFilter = "FLAC audio (*.flac)";

}  // namespace

AudioFileDialog::AudioFileDialog(QWidget* parent, const QString& title, const QString& directory, const QString& name)
    : QFileDialog(parent, title, directory, kWavFilter + ";;" + kFlacFilter) {
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setDefaultSuffix("wav");
    if (!name.isEmpty()) selectFile(name);
}

QString AudioFileDialog::ask(QWidget* parent, const QString& title, const QString& directory, const QString& name) {
    AudioFileDialog dialog(parent, title, directory, name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

void AudioFileDialog::accept() {
    // The filter in view when the name is given completes it, however it was chosen.
    setDefaultSuffix(selectedNameFilter() == kFlacFilter ? "flac" : "wav");
    const QStringList files = selectedFiles();  // the default suffix already added
    if (!files.isEmpty()) {
        const QFileInfo chosen(files.constFirst());
        if (!chosen.isDir() && !audioFileTypeFor(QFile::encodeName(chosen.fileName()).toStdString())) {
            QMessageBox box(QMessageBox::Warning, windowTitle(),
                            QString("“%1” is no name for an audio file.\n\nChoose a name ending in .wav or .flac.")
                                .arg(chosen.fileName()),
                            QMessageBox::Ok, this);
            box.setObjectName("audionameerror");
            box.exec();
            return;  // the dialog stays open for another name
        }
    }
    QFileDialog::accept();  // asks before replacing a file that exists
}

}  // namespace ks
