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
#include <QLabel>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "document/PanelValues.h"
#include "engine/Synth.h"
#include "render/AudioFileWriter.h"
#include "files/qt/SettingsFile.h"
#include "render/qt/AudioExport.h"
#include "render/qt/AudioFileDialog.h"
#include "ui/DurationText.h"
#include "ui/MenuBarCorner.h"

namespace ks {
namespace {

// The length dialog's choices as the settings keep them.
const char* const kLengthByKey = "export/lengthBy";
const char* const kPassesKey = "export/passes";
const char* const kSecondsKey = "export/seconds";
// Bounds both the spin box and any stored count read back.
constexpr int kMaxPasses = 1000;

// A number the settings file holds, or `fallback` where it holds none or something else.
template <typename Number>
Number storedNumber(const QSettings& settings, const char* key, Number fallback, Number low, Number high) {
    bool ok = false;
    // A value that is not a number, or that is infinite or NaN, gives `fallback`. A stored 5000
    // passes becomes 1000. A whole-number type truncates after the clamp, so 2.7 becomes 2.
    const double stored = settings.value(key).toDouble(&ok);
    if (!ok || !std::isfinite(stored)) return fallback;
    return static_cast<Number>(std::clamp(stored, static_cast<double>(low), static_cast<double>(high)));
}

}  // namespace

QString ExportFeature::passesLength(int passes, int steps, int tempoMs) {
    // 4 passes of 16 steps at 125 ms each give 4 × 16 × 125 / 1000 = 8 seconds.
    const double seconds = static_cast<double>(passes) * steps * tempoMs / 1000.0;
    const QString count = passes == 1 ? QString("1 pass") : QString("%1 passes").arg(passes);
    // Above RenderLength::kMaxSeconds the label says so instead of giving a length.
    if (seconds > RenderLength::kMaxSeconds) return count + " last more than an hour: too long to export";
    return count + (passes == 1 ? " lasts " : " last ") + durationText(seconds);
}

// How much to render: passes through the pattern (4 at first) or seconds, as last chosen.
bool ExportFeature::askLength(RenderLength& length, QString& settingsProblem) {
    // Read for the last choices and written back only when the dialog is accepted.
    QSettings settings(userSettingsPath(), QSettings::IniFormat);
    QDialog dialog(window_.windowWidget());
    dialog.setWindowTitle("Export Audio");
    auto* form = new QFormLayout(&dialog);
    auto* byPasses = new QRadioButton("Passes through the pattern");
    byPasses->setObjectName("optpasses");
    auto* bySeconds = new QRadioButton("Seconds");
    bySeconds->setObjectName("optseconds");
    auto* passes = new QSpinBox;
    passes->setObjectName("txtpasses");
    passes->setRange(1, kMaxPasses);
    // With nothing stored, the count falls back to RenderLength's default passes.
    passes->setValue(storedNumber(settings, kPassesKey, RenderLength{}.passes, 1, kMaxPasses));
    auto* seconds = new QDoubleSpinBox;
    seconds->setObjectName("txtseconds");
    seconds->setRange(0.1, RenderLength::kMaxSeconds);
    seconds->setDecimals(1);
    seconds->setValue(storedNumber(settings, kSecondsKey, 30.0, 0.1, RenderLength::kMaxSeconds));
    auto* passesLength = new QLabel;
    passesLength->setObjectName("lblpasseslength");
    // Steps and tempo are read once, when the dialog opens; the label's lengths come from these
    // two numbers.
    const int steps = synth_.panel.Slider6.value();
    const int tempoMs = synth_.panel.sltempo.value();
    auto showLength = [=] { passesLength->setText(ExportFeature::passesLength(passes->value(), steps, tempoMs)); };
    showLength();
    // The label is the connection's context, so the connection ends when the dialog's widgets go.
    QObject::connect(passes, &QSpinBox::valueChanged, passesLength, showLength);
    QObject::connect(bySeconds, &QRadioButton::toggled, seconds, &QWidget::setEnabled);
    QObject::connect(byPasses, &QRadioButton::toggled, passes, &QWidget::setEnabled);
    (settings.value(kLengthByKey).toString() == "seconds" ? bySeconds : byPasses)->setChecked(true);
    // toggled reaches only the button whose state changed, so both boxes are set here to match the
    // choice.
    seconds->setEnabled(bySeconds->isChecked());
    passes->setEnabled(byPasses->isChecked());
    form->addRow(byPasses, passes);
    form->addRow(QString(), passesLength);
    form->addRow(bySeconds, seconds);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Reset, so only the chosen measure differs from its default.
    length = RenderLength{};
    if (bySeconds->isChecked())
        length.seconds = seconds->value();
    else
        length.passes = passes->value();
    settings.setValue(kLengthByKey, bySeconds->isChecked() ? "seconds" : "passes");
    // Both numbers are stored whatever was chosen, so each box shows its last value next time.
    settings.setValue(kPassesKey, passes->value());
    settings.setValue(kSecondsKey, seconds->value());
    // A settings problem does not undo the choice; the caller tells it.
    settingsProblem = writeSettings(settings);
    return true;
}

ExportFeature::ExportFeature(Synth& synth, Window& window, QObject* parent)
    : QObject(parent), synth_(synth), window_(window) {
    action_ = new QAction("Export Audio…", this);
    action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    action_->setObjectName("mnuexport");
    // Ctrl+E works from any window of the application, not just the one holding the menu.
    action_->setShortcutContext(Qt::ApplicationShortcut);
    connect(action_, &QAction::triggered, this, &ExportFeature::exportAudio);
}

void ExportFeature::exportAudio() {
    // One export at a time. The action is also disabled while one runs.
    if (export_) return;
    RenderLength length;
    QString lengthProblem, fileProblem;
    if (!askLength(length, lengthProblem)) return;
    // The dialog completes a bare name and asks before replacing what has that full name.
    const QString document = window_.documentPath();
    const QString path = AudioFileDialog::askRemembering(
        window_.windowWidget(), "Export Audio", "export", QDir::homePath(),
        document.isEmpty() ? QString("pattern") : QFileInfo(document).completeBaseName(), &fileProblem);
    // An empty path means the file dialog was cancelled.
    if (!path.isEmpty()) exportAudioTo(path, length);
    // Told once the render runs, and once for both dialogs.
    const QString problem = lengthProblem.isEmpty() ? fileProblem : lengthProblem;
    if (!problem.isEmpty()) emit settingsNotWritten(problem);
}

AudioExport* ExportFeature::exportAudioTo(const QString& path, const RenderLength& length) {
    // Returns null while an export runs, and starts nothing.
    if (export_) return nullptr;
    QWidget* parent = window_.windowWidget();
    window_.menuBarCorner().clearNote();  // the last result is old news once the next export runs
    // The render works from the panel's values as they are now.
    export_ = new AudioExport(captureValues(synth_.panel, synth_.pen.colour), length, path, this);
    action_->setEnabled(false);
    // The range is 0 to 1000, so the export's progress fraction is scaled by 1000: 0.42 shows as
    // 420.
    auto* progress = new QProgressDialog(QString("Rendering %1…").arg(QFileInfo(path).fileName()), "Cancel", 0, 1000, parent);
    progress->setObjectName("exportprogress");
    progress->setWindowTitle("Export Audio");
    progress->setWindowModality(Qt::NonModal);  // the window goes on playing and drawing
    progress->setMinimumDuration(0);
    // The dialog neither resets nor closes when it reaches its end; the finished handler removes
    // it.
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    // A child of the progress dialog, so it goes with it.
    auto* poll = new QTimer(progress);
    connect(poll, &QTimer::timeout, progress, [this, progress] {
        // export_ is null once the export has finished, even if the timer fires before the dialog
        // is deleted.
        if (export_) progress->setValue(static_cast<int>(export_->progress() * 1000));
    });
    // 50 ms gives twenty updates a second.
    poll->start(50);
    connect(progress, &QProgressDialog::canceled, export_, &AudioExport::cancel);
    connect(export_, &AudioExport::finished, this, [this, progress, parent](RenderOutcome outcome) {
        // The path is read before export_ is cleared.
        const QString target = export_->path();
        progress->deleteLater();
        // deleteLater, since this runs inside a signal of export_ itself.
        export_->deleteLater();
        export_ = nullptr;
        action_->setEnabled(true);
        lastExport_ = outcome;
        // Failed and TooLong show a warning; any other result that is not Done shows nothing.
        if (outcome.result == RenderOutcome::Result::Failed || outcome.result == RenderOutcome::Result::TooLong) {
            auto* box = new QMessageBox(QMessageBox::Warning, "Export Audio",
                                        QString("%1 could not be written: %2.")
                                            .arg(QDir::toNativeSeparators(target), QString::fromStdString(outcome.error)),
                                        QMessageBox::Ok, parent);
            box->setObjectName("exporterror");
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        } else if (outcome.result == RenderOutcome::Result::Done) {
            // Frames divided by the writer's sample rate give the length in seconds.
            const double seconds = static_cast<double>(outcome.frames) / AudioFileWriter::kRate;
            window_.menuBarCorner().tellResult("Exported", target, durationText(seconds));
        }
        // Emitted for every outcome, cancelled or failed included.
        emit exportFinished();
    });
    export_->start();
    progress->show();
    return export_;
}

}  // namespace ks
