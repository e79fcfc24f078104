// Export Audio…, from the file menu's item to a render of the panel's values on a thread.
#include "app/ExportFeature.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "document/PanelValues.h"
#include "engine/Synth.h"
#include "render/qt/AudioExport.h"
#include "render/qt/AudioFileDialog.h"

namespace ks {
namespace {

// How much to render: passes through the pattern (default 4) or seconds.
bool askLength(QWidget* parent, RenderLength& length) {
    QDialog dialog(parent);
    dialog.setWindowTitle("Export Audio");
    auto* form = new QFormLayout(&dialog);
    auto* byPasses = new QRadioButton("Passes through the pattern");
    auto* bySeconds = new QRadioButton("Seconds");
    byPasses->setChecked(true);
    auto* passes = new QSpinBox;
    passes->setRange(1, 1000);
    passes->setValue(4);
    auto* seconds = new QDoubleSpinBox;
    seconds->setRange(0.1, RenderLength::kMaxSeconds);
    seconds->setDecimals(1);
    seconds->setValue(30);
    seconds->setEnabled(false);
    QObject::connect(bySeconds, &QRadioButton::toggled, seconds, &QWidget::setEnabled);
    QObject::connect(byPasses, &QRadioButton::toggled, passes, &QWidget::setEnabled);
    form->addRow(byPasses, passes);
    form->addRow(bySeconds, seconds);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return false;
    length = RenderLength{};
    if (bySeconds->isChecked())
        length.seconds = seconds->value();
    else
        length.passes = passes->value();
    return true;
}

}  // namespace

ExportFeature::ExportFeature(Synth& synth, Window& window, QObject* parent)
    : QObject(parent), synth_(synth), window_(window) {
    action_ = new QAction("Export Audio…", this);
    action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    action_->setObjectName("mnuexport");
    action_->setShortcutContext(Qt::ApplicationShortcut);
    connect(action_, &QAction::triggered, this, &ExportFeature::exportAudio);
}

void ExportFeature::exportAudio() {
    if (export_) return;
    RenderLength length;
    if (!askLength(window_.windowWidget(), length)) return;
    // The dialog completes a bare name and asks before replacing what has that full name.
    const QString path = AudioFileDialog::ask(window_.windowWidget(), "Export Audio", QDir::homePath(), "pattern.wav");
    if (path.isEmpty()) return;
    exportAudioTo(path, length);
}

AudioExport* ExportFeature::exportAudioTo(const QString& path, const RenderLength& length) {
    if (export_) return nullptr;
    QWidget* parent = window_.windowWidget();
    export_ = new AudioExport(captureValues(synth_.panel, synth_.pen.colour), length, path, this);
    action_->setEnabled(false);
    auto* progress = new QProgressDialog(QString("Rendering %1…").arg(QFileInfo(path).fileName()), "Cancel", 0, 1000, parent);
    progress->setObjectName("exportprogress");
    progress->setWindowTitle("Export Audio");
    progress->setWindowModality(Qt::NonModal);  // the window goes on playing and drawing
    progress->setMinimumDuration(0);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    auto* poll = new QTimer(progress);
    connect(poll, &QTimer::timeout, progress, [this, progress] {
        if (export_) progress->setValue(static_cast<int>(export_->progress() * 1000));
    });
    poll->start(50);
    connect(progress, &QProgressDialog::canceled, export_, &AudioExport::cancel);
    connect(export_, &AudioExport::finished, this, [this, progress, parent](RenderOutcome outcome) {
        const QString target = export_->path();
        progress->deleteLater();
        export_->deleteLater();
        export_ = nullptr;
        action_->setEnabled(true);
        lastExport_ = outcome;
        if (outcome.result == RenderOutcome::Result::Failed || outcome.result == RenderOutcome::Result::TooLong) {
            auto* box = new QMessageBox(QMessageBox::Warning, "Export Audio",
                                        QString("%1 could not be written: %2.")
                                            .arg(QDir::toNativeSeparators(target), QString::fromStdString(outcome.error)),
                                        QMessageBox::Ok, parent);
            box->setObjectName("exporterror");
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        }
        emit exportFinished();
    });
    export_->start();
    progress->show();
    return export_;
}

}  // namespace ks
