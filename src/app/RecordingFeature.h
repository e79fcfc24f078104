#pragma once
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QAction;
class QTimer;
class QWidget;

namespace ks {

class MenuBarCorner;
class Recorder;
class Synth;

// Recording what the program plays: the file menu's "Record" item, the red "REC" mark in the
// menu bar with the time recorded while it records, the note of the finished take, and the
// message when a recording stops by itself.
class RecordingFeature : public QObject {
    Q_OBJECT
public:
    // What recording needs of the window it serves.
    class Window {
    public:
        // The window itself: the parent of dialogs.
        virtual QWidget* windowWidget() = 0;
        // Where the REC mark shows, and a finished recording is told.
        virtual MenuBarCorner& menuBarCorner() = 0;
        // The open document's file, whose name the recording suggests; empty when untitled.
        virtual QString documentPath() = 0;

    protected:
        ~Window() = default;
    };

    RecordingFeature(Synth& synth, Window& window, QObject* parent = nullptr);
    // A recording still running is finished silently.
    ~RecordingFeature() override;

    // "Record", checked while recording; for the file menu.
    QAction* action() const { return action_; }

    // Every block the audio device is given also goes into the file. A failure is told in a
    // message box unless `tell` is false (the window going away).
    bool startRecordingTo(const QString& path);
    void stopRecording(bool tell = true);
    bool isRecording() const { return recorder_ != nullptr; }

signals:
    // The last folder or format could not be written to the settings file, for this reason.
    void settingsNotWritten(const QString& reason);

private:
    void startRecording();  // asks for the file
    void showRecording();
    void showElapsed();     // "REC 0:07" while it records

    Synth& synth_;
    Window& window_;
    std::unique_ptr<Recorder> recorder_;
    QAction* action_ = nullptr;
    // Owned by the menu bar's corner, which may go before this object.
    QPointer<QLabel> lamp_;
    QTimer* watch_ = nullptr;
};

}  // namespace ks
