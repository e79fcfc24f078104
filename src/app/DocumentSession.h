#pragma once
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUndoStack>
#include <functional>
#include <optional>
#include <vector>

#include "document/Document.h"
#include "document/SessionStore.h"
#include "document/StateCommand.h"
#include "engine/Synth.h"
#include "ui/ThreadHandOff.h"

namespace ks {

class DrawingBoard;

// The open document of the main window: which file it is, whether it has changes not
// saved, the history of changes for undo and redo, the recent files and the last
// session's file. It reads and writes the panel only through the sliders' models and
// the board only through its picture.
class DocumentSession : public QObject, public DocumentTarget {
    Q_OBJECT
public:
    // The session is kept this long after a change ends: a burst of changes is written once,
    // and with the write itself what a crash can lose stays under half a second.
    static constexpr int kKeepDelayMs = 200;
    static constexpr int kHistoryLimit = 100;
    static constexpr int kRecentLimit = 8;

    DocumentSession(Synth& synth, DrawingBoard& board, QObject* parent = nullptr);
    ~DocumentSession() override;

    // From here on changes are recorded: the state after start-up is the first in the history.
    void start();
    bool started() const { return started_; }

    // Which document it is: the file it is kept in (empty while untitled) and the description
    // it was opened with, which goes with it into every file it is saved to.
    struct Identity {
        QString path;
        QString description;
    };

    QString path() const { return path_; }
    QString description() const { return description_; }
    bool isModified() const { return !history_.isClean(); }
    // "name.ksynth* - caption" with a document; without one "Untitled* - caption" once the
    // history holds a step, the caption alone before.
    QString windowTitle(const QString& caption) const;
    QUndoStack& history() { return history_; }
    // What the steps of the history hold in memory.
    std::size_t historyBytes() const;

    // Records one step when anything changed since the last one.
    void recordChange(const QString& text);
    // The same for a change of one control that comes in quick runs (a notch of a wheel, a
    // key press): one following the last step of the same name within
    // StateCommand::kMergeWindowMs merges into it.
    void recordQuickChange(const QString& text);
    // Where quick changes read the time: a steady clock's milliseconds (tests set their own).
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }
    // One step for an action of the person: whatever changed before it is recorded first.
    void recordCommand(const QString& text, const std::function<void()>& action);
    void strokeStarted();
    // `text` names the step the stroke makes.
    void strokeFinished(const QString& text);
    // The pen was picked: it is kept with the document but makes no step of the history, and
    // the undo or redo of a change leaves it (of an opened or a new document, it comes back with
    // the document).
    void penChosen();

    // Each returns an empty string, or the reason it failed; on failure nothing changed.
    QString open(const QString& path);
    QString save(const QString& path);
    QString reopenLastSession();
    // File > New: the start-up values and board, with no file. One step of the history, whose
    // undo brings the document back with its file.
    void newDocument();
    // A copy of the document in `path` as a new untitled document, as New makes one: the file
    // itself is never written, and Save asks for a name.
    QString openCopy(const QString& path);

    // An earlier run's session with work that was not saved (the run crashed, was killed, or
    // its window closed with unsaved changes), found in the background after start(); none
    // until then. Restoring it is one step of the history; restored or dismissed, it is not
    // offered again, and stays for "Reopen Last Session".
    const std::optional<sessions::Earlier>& offered() const { return offered_; }
    bool earlierSessionsKnown() const { return earlierKnown_; }
    QString restoreOffered();
    void dismissOffered();
    // Why the session cannot be kept, empty while keeping works.
    QString keepingProblem() const { return keepingProblem_; }

    QStringList recentFiles() const;
    // A recent file that failed to open leaves the list; Clear Recent empties it.
    void forgetRecent(const QString& path);
    void clearRecent();
    // The user's settings file, where the recent files are kept.
    static QString settingsPath();

    // This run's session: kept in the background soon after a change; keepNow writes at once
    // and waits (exit).
    void keepNow();
    SessionStore& sessionStore() { return store_; }
    // The file "Reopen Last Session" reads: the newest session of a run that has ended.
    QString lastSessionPath() const;

    Document currentDocument() const;

    // DocumentTarget
    PanelValues currentValues() const override;
    QImage currentBoard() const override;
    void restore(const PanelValues& values, const QImage& board) override;

signals:
    void titleChanged();
    void recentFilesChanged();
    // The recent files could not be written to the settings file, for this reason.
    void settingsNotWritten(const QString& reason);
    void offerChanged();
    void keepingProblemChanged();

private:
    void record(const QString& text, std::optional<qint64> madeAtMs);
    void markChanged();
    void keepInBackground();
    void addRecent(const QString& path);
    void writeRecent(const QStringList& recent);
    void becomeUntitled(const PanelValues& values, const QImage& board, const QString& description,
                        const QString& stepText);
    void setIdentity(const Identity& identity);
    QString reopen(const QString& file, const QString& stepText);
    void earlierFound(std::vector<sessions::Earlier> earlier);
    void written(const QString& error);

    Synth& synth_;
    DrawingBoard& board_;
    QUndoStack history_;
    std::function<qint64()> clock_;
    PanelValues committedValues_;
    QImage committedBoard_;
    PanelValues startValues_;
    QImage startBoard_;
    bool started_ = false;
    bool inStroke_ = false;
    bool restoring_ = false;
    QString path_;
    QString description_;
    ThreadHandOff fromStore_{this};  // before the store: its thread ends first
    SessionStore store_;
    QTimer keepTimer_;
    bool unkept_ = false;       // changes since the session was last kept
    bool keptThisRun_ = false;
    std::optional<sessions::Earlier> offered_;
    bool earlierKnown_ = false;
    QString keepingProblem_;
};

}  // namespace ks
