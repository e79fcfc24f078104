#include "app/DocumentSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "board/qt/DrawingBoard.h"
#include "document/DocumentFile.h"

namespace ks {
namespace {

const char* const kRecentKey = "recentFiles";

// This run keeps its state in the last session's file; the run before it, once this one
// has kept anything, is moved to this file, so "Reopen Last Session" always finds it.
QString previousSessionPath(const QString& lastSession) {
    return QFileInfo(lastSession).absolutePath() + "/previous-session.ksynth";
}

}  // namespace

DocumentSession::DocumentSession(Synth& synth, DrawingBoard& board, QObject* parent)
    : QObject(parent), synth_(synth), board_(board), store_(SessionStore::defaultPath()) {
    history_.setUndoLimit(kHistoryLimit);
    keepTimer_.setSingleShot(true);
    keepTimer_.setInterval(kKeepDelayMs);
    connect(&keepTimer_, &QTimer::timeout, this, &DocumentSession::keepInBackground);
    connect(&history_, &QUndoStack::indexChanged, this, &DocumentSession::markChanged);
    connect(&history_, &QUndoStack::cleanChanged, this, &DocumentSession::titleChanged);
}

DocumentSession::~DocumentSession() {
    // Clearing the history on the way out is no change of the document.
    history_.disconnect();
    store_.flush();
}

void DocumentSession::start() {
    if (started_) return;
    started_ = true;
    committedValues_ = currentValues();
    committedBoard_ = currentBoard();
}

QString DocumentSession::windowTitle(const QString& caption) const {
    if (path_.isEmpty()) return caption;
    return QFileInfo(path_).fileName() + (isModified() ? "*" : "") + " - " + caption;
}

PanelValues DocumentSession::currentValues() const { return captureValues(synth_.panel, synth_.pen.colour); }
QImage DocumentSession::currentBoard() const { return board_.picture(); }
Document DocumentSession::currentDocument() const { return Document{currentValues(), currentBoard()}; }

void DocumentSession::restore(const PanelValues& values, const QImage& board) {
    const auto whole = synth_.changeWholePanel();  // the engine takes the values at one moment
    restoring_ = true;
    applyValues(values, synth_.panel, synth_.pen.colour);
    board_.setPicture(board);
    restoring_ = false;
    committedValues_ = currentValues();
    committedBoard_ = currentBoard();
}

void DocumentSession::recordChange(const QString& text) {
    if (!started_ || restoring_ || inStroke_) return;
    const PanelValues values = currentValues();
    const QImage board = currentBoard();
    const bool boardChanged = board.cacheKey() != committedBoard_.cacheKey() &&
                              (board.size() != committedBoard_.size() || board != committedBoard_);
    if (values == committedValues_ && !boardChanged) return;
    history_.push(new StateCommand(*this, text, committedValues_, values, committedBoard_, board));
    committedValues_ = values;
    committedBoard_ = board;
}

void DocumentSession::recordCommand(const QString& text, const std::function<void()>& action) {
    recordChange("Change");
    action();
    recordChange(text);
}

void DocumentSession::strokeStarted() {
    recordChange("Change");
    inStroke_ = true;
}

void DocumentSession::strokeFinished() {
    inStroke_ = false;
    recordChange("Draw");
}

QString DocumentSession::open(const QString& path) {
    const DocumentReadResult read = readDocumentFile(path);
    if (!read.ok()) return read.reason;
    const PanelValues beforeValues = currentValues();
    const QImage beforeBoard = currentBoard();
    recordChange("Change");
    restore(read.document->values, read.document->board);
    history_.push(new StateCommand(*this, "Open", beforeValues, committedValues_, beforeBoard, committedBoard_));
    path_ = QFileInfo(path).absoluteFilePath();
    history_.setClean();
    addRecent(path_);
    emit titleChanged();
    return {};
}

QString DocumentSession::save(const QString& path) {
    recordChange("Change");
    const QString reason = writeDocumentFile(path, encodeDocument(currentDocument()));
    if (!reason.isEmpty()) return reason;
    path_ = QFileInfo(path).absoluteFilePath();
    history_.setClean();
    addRecent(path_);
    unkept_ = true;  // the session's file names the saved document from now on
    if (!keepTimer_.isActive()) keepTimer_.start();
    emit titleChanged();
    return {};
}

QString DocumentSession::lastSessionPath() const {
    return keptThisRun_ ? previousSessionPath(store_.path()) : store_.path();
}

QString DocumentSession::reopenLastSession() {
    store_.flush();
    const QString file = lastSessionPath();
    if (!QFile::exists(file)) return "There is no last session to reopen yet.";
    const DocumentReadResult read = readDocumentFile(file);
    if (!read.ok()) return read.reason;
    const PanelValues beforeValues = currentValues();
    const QImage beforeBoard = currentBoard();
    recordChange("Change");
    restore(read.document->values, read.document->board);
    history_.push(new StateCommand(*this, "Reopen Last Session", beforeValues, committedValues_, beforeBoard,
                                   committedBoard_));
    path_ = read.session.documentPath;
    if (read.session.modified || path_.isEmpty())
        history_.resetClean();
    else
        history_.setClean();
    emit titleChanged();
    return {};
}

QString DocumentSession::settingsPath() {
    // The program's one settings file, shared with the MIDI menu's choices.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "kreidon-synth", "kreidon-synth").fileName();
}

QStringList DocumentSession::recentFiles() const {
    return QSettings(settingsPath(), QSettings::IniFormat).value(kRecentKey).toStringList();
}

void DocumentSession::addRecent(const QString& path) {
    QStringList recent = recentFiles();
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > kRecentLimit) recent.removeLast();
    QSettings(settingsPath(), QSettings::IniFormat).setValue(kRecentKey, recent);
    emit recentFilesChanged();
}

void DocumentSession::markChanged() {
    emit titleChanged();
    unkept_ = true;
    if (!keepTimer_.isActive()) keepTimer_.start();
}

void DocumentSession::keepInBackground() {
    if (!unkept_) return;
    unkept_ = false;
    if (!keptThisRun_) {
        keptThisRun_ = true;
        // Before this run's first write, the previous run's file moves aside (on the UI
        // thread: a rename, no copy).
        const QString previous = previousSessionPath(store_.path());
        if (QFile::exists(store_.path())) {
            QFile::remove(previous);
            QFile::rename(store_.path(), previous);
        }
    }
    store_.keep(currentDocument(), SessionInfo{path_, isModified() || path_.isEmpty()});
}

void DocumentSession::keepNow() {
    keepTimer_.stop();
    // A run that changed nothing leaves the previous run's file alone; any other writes its state.
    if (keptThisRun_) unkept_ = true;
    keepInBackground();
    store_.flush();
}

std::size_t DocumentSession::historyBytes() const {
    std::size_t bytes = 0;
    for (int i = 0; i < history_.count(); ++i)
        if (const auto* step = dynamic_cast<const StateCommand*>(history_.command(i))) bytes += step->heldBytes();
    return bytes;
}

}  // namespace ks
