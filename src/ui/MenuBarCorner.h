#pragma once
#include <QWidget>

class QLabel;
class QTimer;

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
    // A short note at the row's left end ("Exported song.wav") that goes by itself after
    // `kNoteMs`; a new note replaces the one showing. No window asks for an answer.
    static constexpr int kNoteMs = 5000;
    void tellBriefly(const QString& text, const QString& toolTip = QString());
    QLabel* note() const { return note_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QLabel* note_ = nullptr;
    QTimer* noteTimer_ = nullptr;
};

}  // namespace ks
