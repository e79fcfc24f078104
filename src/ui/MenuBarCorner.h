#pragma once
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QTimer;
class QUrl;

namespace ks {

// The menu bar's right-hand corner holds one widget: this row of marks (recording, a
// session that cannot be kept...) lets several share it. It is shown only while one of
// its marks is, so a window without marks looks as one without the row.
class MenuBarCorner : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarCorner(QWidget* parent = nullptr);
    // Adds a mark at the row's right end; the mark's own show() and hide() decide.
    void addMark(QWidget* mark);
    // A red caption in bold ("REC"), hidden until shown, added as a mark.
    QLabel* addRedMark(const QString& caption, const QString& objectName, const QString& accessibleName);
    // A note at the row's left end of what an action made, "<verb> <file's name>, <length>"
    // ("Exported song.wav, 25.6 s"): it stays until the next note, clearNote() or `kNoteMs`,
    // whichever comes first. A click on it opens the folder that holds `file` in the desktop's
    // file manager. No window asks for an answer.
    static constexpr int kNoteMs = 30000;
    void tellResult(const QString& verb, const QString& file, const QString& length);
    void clearNote();
    // How long a note stays from now on, kNoteMs unless changed (tests wait less).
    void setNoteDuration(int ms);
    // What is left of the note's time; -1 while no note shows.
    int noteTimeLeftMs() const;
    QLabel* note() const { return note_; }
    QString noteFile() const { return noteFile_; }
    // How a folder is opened: through the desktop (tests put their own). False when nothing opened it.
    std::function<bool(const QUrl&)> openUrl;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void openNoteFolder();

    QLabel* note_ = nullptr;
    QTimer* noteTimer_ = nullptr;
    QString noteFile_;
};

}  // namespace ks
