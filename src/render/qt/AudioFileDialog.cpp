/*
 * Asks for an audio file name to save to. A non-native QFileDialog in save mode offers WAV and
 * FLAC filters. askRemembering keeps the last folder and format under "<purpose>/folder" and
 * "<purpose>/format" in the user's INI settings. accept completes the name from the filter in view
 * and refuses any name without an audio suffix before Qt's own accept runs.
 */
#include "render/qt/AudioFileDialog.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

#include "files/qt/SettingsFile.h"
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
    // Cancel, or an accept with no file selected, both give an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

QString AudioFileDialog::askRemembering(QWidget* parent, const QString& title, const QString& purpose,
                                        const QString& folder, const QString& baseName, QString* settingsProblem) {
    QSettings settings(userSettingsPath(), QSettings::IniFormat);
    const QString lastFolder = settings.value(purpose + "/folder").toString();
    // Any stored value other than "flac", a missing key included, falls back to WAV.
    const bool flac = settings.value(purpose + "/format").toString() == "flac";
    const QString suffix = flac ? "flac" : "wav";
    // The remembered folder counts only while it still is a folder; baseName "song" with FLAC
    // remembered becomes "song.flac".
    AudioFileDialog dialog(parent, title,
                           !lastFolder.isEmpty() && QFileInfo(lastFolder).isDir() ? lastFolder : folder,
                           baseName.isEmpty() ? QString() : baseName + "." + suffix);
    dialog.selectNameFilter(flac ? kFlacFilter : kWavFilter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    const QFileInfo chosen(dialog.selectedFiles().constFirst());
    // Written only after an accept, so a cancelled dialog leaves the remembered choice as it was.
    settings.setValue(purpose + "/folder", chosen.absolutePath());
    // The suffix is compared without case: "Take.FLAC" is stored as flac, anything else as wav.
    settings.setValue(purpose + "/format", chosen.suffix().toLower() == "flac" ? "flac" : "wav");
    const QString problem = writeSettings(settings);
    if (settingsProblem) *settingsProblem = problem;
    return chosen.filePath();
}

void AudioFileDialog::accept() {
    // The filter in view when the name is given completes it, however it was chosen.
    setDefaultSuffix(selectedNameFilter() == kFlacFilter ? "flac" : "wav");
    const QStringList files = selectedFiles();  // the default suffix already added
    if (!files.isEmpty()) {
        const QFileInfo chosen(files.constFirst());
        // A folder passes through so the dialog can open it; a file such as "song.mp3" has no type
        // under audioFileTypeFor and is refused. The name is encoded the way file names are before
        // it is checked.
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
