/*
 * Keeps the main window's document and its undo history in step with the synth's panel and the
 * drawing board. Each recorded step compares the current values and picture with the last
 * committed ones and pushes a StateCommand holding both sides. Open, New, Open Example and reopen
 * wrap restore(), which resets the committed state so the next comparison starts from the loaded
 * document. Every move of the history's index marks the session unkept and starts a single-shot
 * timer whose timeout hands the document to the store, and the store's outcomes come back through
 * fromStore_. Nothing is recorded until start() has been called.
 */
#include "app/DocumentSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <chrono>
#include <cstdio>
#include <memory>

#include "board/qt/DrawingBoard.h"
#include "document/DocumentFile.h"
#include "files/qt/SettingsFile.h"

namespace ks {
namespace {

// The settings key under which the recent files are kept as a list of strings, newest first.
const char* const kRecentKey = "recentFiles";

// The pen is a tool: a step of the person's changes leaves it as it is when the step is undone
// or redone. Only the steps that put a whole document in place (open, new, a session reopened)
// hold a pen of their own. No colour of 24 bits is this value.
constexpr Colour kPenLeftAlone = 0xFF000000u;
// record() uses this on both sides of each step, so restore() sees the marker and keeps
// synth_.pen.colour.
PanelValues withoutPen(PanelValues values) {
    values.penColour = kPenLeftAlone;
    return values;
}

// A step that also changes which document it is (its file and description), its values and
// board undone and redone by the step it holds.
class FileChangeStep : public QUndoCommand {
public:
    using Identity = DocumentSession::Identity;
    // Takes ownership of `values` and shows its text. `setIdentity` is called after each undo and
    // redo with that side's identity.
    FileChangeStep(StateCommand* values, std::function<void(const Identity&)> setIdentity, Identity before,
                   Identity after)
        : QUndoCommand(values->text()), values_(values), setIdentity_(std::move(setIdentity)),
          before_(std::move(before)), after_(std::move(after)) {}
    void undo() override {
        values_->undo();
        setIdentity_(before_);
    }
    void redo() override {
        values_->redo();
        setIdentity_(after_);
    }
    // Lets historyBytes() count what the wrapped step holds.
    const StateCommand& values() const { return *values_; }

private:
    std::unique_ptr<StateCommand> values_;
    std::function<void(const Identity&)> setIdentity_;
    Identity before_, after_;
};

// Calls sessions::programFolder again, this time with a place for its problem text, and returns
// that text. The constructor hands it to the store beside the folder from the call without one.
QString folderProblem() {
    QString problem;
    sessions::programFolder(&problem);
    return problem;
}

}  // namespace

DocumentSession::DocumentSession(Synth& synth, DrawingBoard& board, QObject* parent)
    : QObject(parent), synth_(synth), board_(board), store_(sessions::programFolder(nullptr), folderProblem()) {
    // QUndoStack drops the oldest steps beyond this limit. The limit is set here while the stack
    // is still empty.
    history_.setUndoLimit(kHistoryLimit);
    // A steady clock, so a change of the system time cannot merge or split quick changes.
    clock_ = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    // markChanged starts the timer only when it is not running, so a keep is timed from the first
    // change after the last one. For example, changes at 0, 50 and 150 ms give one keep at 200 ms,
    // and a change at 250 ms starts a new wait ending at 450.
    keepTimer_.setSingleShot(true);
    keepTimer_.setInterval(kKeepDelayMs);
    connect(&keepTimer_, &QTimer::timeout, this, &DocumentSession::keepInBackground);
    // indexChanged fires on push, undo and redo alike, so each of them schedules a keep.
    connect(&history_, &QUndoStack::indexChanged, this, &DocumentSession::markChanged);
    // Keeps the title's star in step with the clean state.
    connect(&history_, &QUndoStack::cleanChanged, this, &DocumentSession::titleChanged);
    // The store's thread hands each outcome to this object's thread. The store is a member:
    // its thread has ended before this object goes, so nothing arrives after.
    store_.onWritten([this](const QString& error) {
        // Runs written() on this object's thread, not the store's.
        fromStore_.post([this, error] { written(error); });
    });
}

DocumentSession::~DocumentSession() {
    // Clearing the history on the way out is no change of the document.
    history_.disconnect();
    store_.flush();
    store_.onWritten(nullptr);
}

void DocumentSession::start() {
    if (started_) return;
    started_ = true;
    // The committed state is what the next record() compares with; the start state is what New
    // goes back to.
    committedValues_ = startValues_ = currentValues();
    committedBoard_ = startBoard_ = currentBoard();
    store_.findEarlier([this](std::vector<sessions::Earlier> earlier) {
        fromStore_.post([this, earlier = std::move(earlier)]() mutable { earlierFound(std::move(earlier)); });
    });
}

void DocumentSession::earlierFound(std::vector<sessions::Earlier> earlier) {
    // toOffer gives at most one session. When it gives none, offered_ stays empty but
    // earlierKnown_ still tells that the search is over.
    if (const sessions::Earlier* offer = sessions::toOffer(earlier)) offered_ = *offer;
    earlierKnown_ = true;
    emit offerChanged();
}

QString DocumentSession::restoreOffered() {
    if (!offered_) return {};
    // On failure the offer stays, so it can be tried again or dismissed.
    const QString reason = reopen(offered_->path, "Restore Session");
    if (!reason.isEmpty()) return reason;
    dismissOffered();
    return {};
}

void DocumentSession::dismissOffered() {
    if (!offered_) return;
    // Marks the file as handled, so it is not offered again.
    store_.markHandled(offered_->path);
    offered_.reset();
    emit offerChanged();
}

void DocumentSession::written(const QString& error) {
    // Repeats of the same outcome change nothing. Two failures with the same text print once, and
    // a success after a success (empty equals empty) emits no signal.
    if (error == keepingProblem_) return;
    // Said once on stderr each time keeping starts to fail, or fails for another reason.
    if (!error.isEmpty())
        std::fprintf(stderr, "Kreidon Synth 3: the session cannot be kept: %s\n", error.toLocal8Bit().constData());
    keepingProblem_ = error;
    emit keepingProblemChanged();
}

QString DocumentSession::windowTitle(const QString& caption) const {
    if (path_.isEmpty() && history_.count() == 0) return caption;
    const QString name = path_.isEmpty() ? QString("Untitled") : QFileInfo(path_).fileName();
    return name + (isModified() ? "*" : "") + " - " + caption;
}

PanelValues DocumentSession::currentValues() const { return captureValues(synth_.panel, synth_.pen.colour); }
QImage DocumentSession::currentBoard() const { return board_.picture(); }
Document DocumentSession::currentDocument() const { return Document{currentValues(), currentBoard(), description_}; }

void DocumentSession::restore(const PanelValues& values, const QImage& board) {
    const auto whole = synth_.changeWholePanel();  // the engine takes the values at one moment
    // Any recordChange reached while the values are applied returns at once, so loading a document
    // makes no steps of its own; callers push the one step that loading needs.
    restoring_ = true;
    PanelValues withPen = values;
    // A step recorded without a pen keeps the pen now chosen.
    if (withPen.penColour == kPenLeftAlone) withPen.penColour = synth_.pen.colour;
    applyValues(withPen, synth_.panel, synth_.pen.colour);
    board_.setPicture(board);
    restoring_ = false;
    // The next record() compares with what is now shown, not with what was shown before the
    // restore.
    committedValues_ = currentValues();
    committedBoard_ = currentBoard();
}

void DocumentSession::recordChange(const QString& text) { record(text, std::nullopt); }
void DocumentSession::recordQuickChange(const QString& text) { record(text, clock_()); }

void DocumentSession::record(const QString& text, std::optional<qint64> madeAtMs) {
    if (!started_ || restoring_ || inStroke_) return;
    const PanelValues values = currentValues();
    const QImage board = currentBoard();
    // Equal cache keys mean the same image data, so no pixels are compared. A stroke that paints
    // pixels with their own colour gets a new key but equal pixels, and makes no step.
    const bool boardChanged = board.cacheKey() != committedBoard_.cacheKey() &&
                              (board.size() != committedBoard_.size() || board != committedBoard_);
    if (values == committedValues_ && !boardChanged) return;
    // madeAtMs is set only for quick changes, which lets StateCommand merge a run of them.
    history_.push(new StateCommand(*this, text, withoutPen(committedValues_), withoutPen(values), committedBoard_, board,
                                   madeAtMs));
    committedValues_ = values;
    committedBoard_ = board;
}

void DocumentSession::recordCommand(const QString& text, const std::function<void()>& action) {
    // Pending changes become their own "Change" step first, so the named step holds only what
    // `action` did.
    recordChange("Change");
    action();
    recordChange(text);
}

void DocumentSession::penChosen() {
    // The committed pen follows the chosen one, so the next record() sees no difference and the
    // pen makes no step. The history does not move, so the keep is scheduled here.
    if (!started_ || committedValues_.penColour == synth_.pen.colour) return;
    committedValues_.penColour = synth_.pen.colour;
    unkept_ = true;
    if (!keepTimer_.isActive()) keepTimer_.start();
}

void DocumentSession::strokeStarted() {
    // Changes pending before the stroke are recorded first. inStroke_ then blocks every record
    // until the stroke ends, so the whole stroke becomes one step.
    recordChange("Change");
    inStroke_ = true;
}

void DocumentSession::strokeFinished(const QString& text) {
    inStroke_ = false;
    recordChange(text);
}

QString DocumentSession::open(const QString& path) {
    const DocumentReadResult read = readDocumentFile(path);
    // The file is read before anything changes, so a failed read leaves the document as it was.
    if (!read.ok()) return read.reason;
    const PanelValues beforeValues = currentValues();
    const QImage beforeBoard = currentBoard();
    recordChange("Change");
    restore(read.document->values, read.document->board);
    // This step keeps the pen on both sides, so undoing Open brings back the earlier pen too.
    history_.push(new StateCommand(*this, "Open", beforeValues, committedValues_, beforeBoard, committedBoard_));
    // Stored absolute, so the recent list matches the same file however it was named.
    path_ = QFileInfo(path).absoluteFilePath();
    description_ = read.document->description;
    // The clean point is the Open step: undoing it shows the document as modified.
    history_.setClean();
    addRecent(path_);
    emit titleChanged();
    return {};
}

QString DocumentSession::save(const QString& path) {
    // Pending changes become a step before the clean point is set, so the saved state is the one
    // marked clean.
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

void DocumentSession::newDocument() {
    // Before start() there is no start state to go back to.
    if (!started_) return;
    becomeUntitled(startValues_, startBoard_, QString(), "New");
}

QString DocumentSession::openCopy(const QString& path) {
    const DocumentReadResult read = readDocumentFile(path);
    if (!read.ok()) return read.reason;
    becomeUntitled(read.document->values, read.document->board, read.document->description, "Open Example");
    return {};
}

void DocumentSession::becomeUntitled(const PanelValues& values, const QImage& board, const QString& description,
                                     const QString& stepText) {
    const PanelValues beforeValues = currentValues();
    const QImage beforeBoard = currentBoard();
    const Identity before{path_, description_};
    recordChange("Change");
    restore(values, board);
    auto* step = new StateCommand(*this, stepText, beforeValues, committedValues_, beforeBoard, committedBoard_);
    // push() runs the step's redo, and it is that redo which empties path_ and sets the
    // description through setIdentity.
    history_.push(new FileChangeStep(step, [this](const Identity& identity) { setIdentity(identity); }, before,
                                     Identity{QString(), description}));
    history_.setClean();
    emit titleChanged();
}

void DocumentSession::setIdentity(const Identity& identity) {
    description_ = identity.description;
    // The description is always taken; the title is told only when the path moves.
    if (identity.path == path_) return;
    path_ = identity.path;
    emit titleChanged();
}

QString DocumentSession::lastSessionPath() const {
    // Only names and times: the newest file is the one read.
    const std::vector<sessions::Earlier> earlier = sessions::earlier(store_.folder(), false);
    return earlier.empty() ? QString() : earlier.front().path;
}

QString DocumentSession::reopenLastSession() {
    const QString file = lastSessionPath();
    // A missing file gets the same message as no session at all.
    if (file.isEmpty() || !QFile::exists(file)) return "There is no last session to reopen yet.";
    return reopen(file, "Reopen Last Session");
}

QString DocumentSession::reopen(const QString& file, const QString& stepText) {
    const DocumentReadResult read = readDocumentFile(file);
    if (!read.ok()) return read.reason;
    const PanelValues beforeValues = currentValues();
    const QImage beforeBoard = currentBoard();
    recordChange("Change");
    restore(read.document->values, read.document->board);
    history_.push(new StateCommand(*this, stepText, beforeValues, committedValues_, beforeBoard,
                                   committedBoard_));
    // The path comes from the session's info, not from the file read, which is the session's own
    // file.
    path_ = read.session.documentPath;
    description_ = read.document->description;
    // A session that was modified or untitled gets no clean point, so it shows as modified until
    // saved even after undo or redo.
    if (read.session.modified || path_.isEmpty())
        history_.resetClean();
    else
        history_.setClean();
    emit titleChanged();
    return {};
}

QString DocumentSession::settingsPath() {
    // The program's one settings file, shared with the MIDI menu's choices.
    return userSettingsPath();
}

QStringList DocumentSession::recentFiles() const {
    return QSettings(settingsPath(), QSettings::IniFormat).value(kRecentKey).toStringList();
}

void DocumentSession::addRecent(const QString& path) {
    QStringList recent = recentFiles();
    // [a, b, c] with b added gives [b, a, c]. A ninth entry pushes the oldest out.
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > kRecentLimit) recent.removeLast();
    writeRecent(recent);
}

void DocumentSession::forgetRecent(const QString& path) {
    QStringList recent = recentFiles();
    // The file is written only when the path was in the list.
    if (recent.removeAll(path) > 0) writeRecent(recent);
}

void DocumentSession::clearRecent() { writeRecent({}); }

void DocumentSession::writeRecent(const QStringList& recent) {
    QSettings settings(settingsPath(), QSettings::IniFormat);
    // An empty list removes the key rather than storing an empty value.
    if (recent.isEmpty())
        settings.remove(kRecentKey);
    else
        settings.setValue(kRecentKey, recent);
    const QString reason = writeSettings(settings);
    // Emitted even when the write fails, before the reason is told.
    emit recentFilesChanged();
    if (!reason.isEmpty()) emit settingsNotWritten(reason);
}

void DocumentSession::markChanged() {
    emit titleChanged();
    unkept_ = true;
    if (!keepTimer_.isActive()) keepTimer_.start();
}

void DocumentSession::keepInBackground() {
    if (!unkept_) return;
    unkept_ = false;
    keptThisRun_ = true;
    // An untitled document is always kept as modified, which reopen() reads back as having no
    // clean point.
    store_.keep(currentDocument(), SessionInfo{path_, isModified() || path_.isEmpty()});
}

void DocumentSession::keepNow() {
    keepTimer_.stop();
    // A run that changed nothing leaves no session; any other writes its state.
    if (keptThisRun_) unkept_ = true;
    keepInBackground();
    store_.flush();
}

std::size_t DocumentSession::historyBytes() const {
    std::size_t bytes = 0;
    // Steps of other kinds add nothing to the count.
    for (int i = 0; i < history_.count(); ++i)
        if (const auto* step = dynamic_cast<const StateCommand*>(history_.command(i)))
            bytes += step->heldBytes();
        else if (const auto* fileStep = dynamic_cast<const FileChangeStep*>(history_.command(i)))
            bytes += fileStep->values().heldBytes();
    return bytes;
}

}  // namespace ks
