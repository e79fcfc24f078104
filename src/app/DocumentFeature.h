#pragma once
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace ks {

class DocumentSession;
class DrawingBoard;
class MenuBarCorner;
class OptionButtons;
class SliderWidget;
class Synth;

// The window's documents: the file menu's Open, Open Recent, Reopen Last Session, Save and
// Save As, the Edit menu's Undo and Redo, the title, the offer to restore an earlier run's
// unsaved work, the menu bar's NOT KEPT mark, and the settings file's failures. Each message
// box names the file and the reason of a failure.
class DocumentFeature : public QObject {
    Q_OBJECT
public:
    // What the documents need of the window they serve.
    class Window {
    public:
        // The window itself: the parent of dialogs and menus. Its closing keeps the session.
        virtual QWidget* windowWidget() = 0;
        virtual DrawingBoard& drawingBoard() = 0;
        // The client area, whose top-left corner the restore offer covers, as wide as `barWidth`.
        virtual QWidget* panel() = 0;
        virtual int barWidth() = 0;
        virtual QString title() = 0;
        virtual void setTitle(const QString& title) = 0;
        virtual MenuBarCorner& menuBarCorner() = 0;

    protected:
        ~Window() = default;
    };

    DocumentFeature(Synth& synth, Window& window, QObject* parent = nullptr);

    // New, Open…, Open Recent, Reopen Last Session, Save, Save As…, in this order, for the file menu.
    QList<QAction*> fileActions() const { return fileActions_; }
    // "&Edit", for the menu bar.
    QMenu* editMenu() const { return editMenu_; }
    // One step of the history per drag, per run of key or wheel changes of one slider, per
    // click that changes a choice; each named in plain words ("Tone of step 5").
    void recordChangesOf(const std::vector<SliderWidget*>& sliders, OptionButtons& choice, const QString& choiceText);

    DocumentSession& session() { return *session_; }

    // File > New: no question, since its undo brings the document back with its file.
    void newDocument();
    void openDocument();  // asks for the file
    bool openDocumentFile(const QString& path);
    // A file named at start-up: opened once the window is on the screen, so that a message
    // about it is centred on the window where the window manager put it.
    void openWhenShown(const QString& path);
    // A copy of the document as a new untitled document (the examples): the file is never
    // written, and Save asks for a name.
    bool openCopy(const QString& path);
    // Open Recent: an entry that fails to open leaves the list.
    bool openRecentFile(const QString& path);
    bool saveDocument();    // into the open document's file, or asks for one
    bool saveDocumentAs();  // asks for the file
    bool saveDocumentTo(const QString& path);
    void reopenLastSession();
    // The settings file could not be written: told once for each reason in a run.
    void tellSettingsNotWritten(const QString& reason);
    // The bar that offers an earlier run's unsaved work, null until there is one.
    QWidget* restoreBar() const { return restoreBar_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildEditMenu();
    void buildSessionMarks();
    void showOffer();
    void showKeeping();
    void updateTitle();
    void openPendingOnceExposed();

    Window& window_;
    DocumentSession* session_ = nullptr;
    QList<QAction*> fileActions_;
    QMenu* editMenu_ = nullptr;
    QString caption_;
    QString settingsProblemTold_;
    QString pendingOpen_;
    // Owned by the window, which may go first.
    QPointer<QLabel> keepLamp_;
    QPointer<QWidget> restoreBar_;
};

}  // namespace ks
