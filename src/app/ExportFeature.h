#pragma once
#include <QObject>
#include <QString>

#include "render/RenderToFile.h"

class QAction;
class QWidget;

namespace ks {

class AudioExport;
class MenuBarCorner;
class Synth;

// Export Audio…: the pattern as it stands, rendered offline into a WAV or FLAC file while the
// window goes on playing.
class ExportFeature : public QObject {
    Q_OBJECT
public:
    // What the export needs of the window it serves.
    class Window {
    public:
        // The window itself: the parent of dialogs.
        virtual QWidget* windowWidget() = 0;
        // The open document's file, whose name the export suggests; empty when untitled.
        virtual QString documentPath() = 0;
        // Where a finished export is told.
        virtual MenuBarCorner& menuBarCorner() = 0;

    protected:
        ~Window() = default;
    };

    ExportFeature(Synth& synth, Window& window, QObject* parent = nullptr);

    // "Export Audio…", disabled while a render runs; for the file menu.
    QAction* action() const { return action_; }

    // Asks for a length and a file, then renders on a thread of its own.
    void exportAudio();
    // The render itself, with a progress dialog that can cancel it; null while one runs.
    AudioExport* exportAudioTo(const QString& path, const RenderLength& length);
    AudioExport* runningExport() const { return export_; }
    const RenderOutcome& lastExport() const { return lastExport_; }
    // What the length dialog says of `passes` passes of a pattern of `steps` steps at
    // `tempoMs` milliseconds a step: "4 passes last 25.6 s".
    static QString passesLength(int passes, int steps, int tempoMs);

signals:
    void exportFinished();
    // The last folder, format or length could not be written to the settings file, for this reason.
    void settingsNotWritten(const QString& reason);

private:
    // False when cancelled; `settingsProblem` receives why the choice could not be kept, if so.
    bool askLength(RenderLength& length, QString& settingsProblem);

    Synth& synth_;
    Window& window_;
    QAction* action_ = nullptr;
    AudioExport* export_ = nullptr;
    RenderOutcome lastExport_;
};

}  // namespace ks
