#pragma once
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "WindowFixture.h"
#include "app/DocumentSession.h"
#include "board/qt/DrawingBoard.h"
#include "document/PanelValues.h"
#include "ui/LampWidget.h"
#include "ui/SliderWidget.h"

namespace ks::test {

inline const QString kCaption = "Kreidon Synth (SEQUENCER 32) by TORVANEK 2";

// The real window with a folder for documents, and the person's ways of using it: the
// mouse on the board and the palette, keys on the sliders, menu shortcuts, and answers
// to the file dialogs and message boxes that these open.
class DocumentWindow : public WindowFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Each test keeps its last session in a data folder of its own.
        qputenv("XDG_DATA_HOME", dataHome().toLocal8Bit());
        QSettings(DocumentSession::settingsPath(), QSettings::IniFormat).remove("recentFiles");
        WindowFixture::SetUp();
        form->move(0, 0);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        ASSERT_TRUE(dir.isValid());
    }

    QString file(const QString& name) const { return dir.filePath(name); }
    QString dataHome() const { return dir.filePath("data"); }
    // The program's data folder, where the sessions folder is.
    QString programFolder() const { return dataHome() + "/" + QApplication::applicationName(); }
    DocumentSession& document() { return form->documents()->session(); }

    PanelValues values() const { return captureValues(synth->panel, synth->pen.colour); }
    QImage board() const { return form->board()->picture(); }
    QString title() const { return form->windowTitle(); }

    QWindow* window() const { return form->windowHandle(); }
    QPoint at(int xTwips, int yTwips) const {
        const QPoint local(DrawingBoard::kBorderPx + xTwips / 15, DrawingBoard::kBorderPx + yTwips / 15);
        return form->board()->mapTo(form.get(), local);
    }
    // A left-button stroke through the given board positions (twips).
    void stroke(const std::vector<QPoint>& points) {
        const QPoint first = points.front();
        QTest::mousePress(window(), Qt::LeftButton, {}, at(first.x(), first.y()));
        for (const QPoint& p : points) QTest::mouseMove(window(), at(p.x(), p.y()));
        const QPoint last = points.back();
        QTest::mouseRelease(window(), Qt::LeftButton, {}, at(last.x(), last.y()));
    }
    // A level line across the board, one movement every 75 twips, so every step is written.
    static std::vector<QPoint> across(int y) {
        std::vector<QPoint> points;
        for (int x = 0; x <= 4950; x += 75) points.emplace_back(x, y);
        return points;
    }
    void pickColour(int swatch) { QTest::mouseClick(form->lamp(QString("lblcolor(%1)").arg(swatch)), Qt::LeftButton); }
    // Key presses on a slider widget (Up lowers a vertical slider's Value: its Min is at the top).
    void keyOnSlider(const QString& name, Qt::Key key, int times = 1) {
        SliderWidget* s = form->slider(name);
        s->setFocus();
        for (int i = 0; i < times; ++i) QTest::keyClick(s, key);
    }
    void shortcut(QKeySequence keys) {
        // A closed dialog leaves no window active on the offscreen platform; shortcuts need one.
        if (!form->isActiveWindow()) {
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        }
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
        QTest::keySequence(target, keys);
    }

    // The file dialog of Open… or Save As…, given a file name.
    void chooseFile(QKeySequence keys, const QString& path) {
        answerModal([&] { shortcut(keys); },
                    [&](QWidget* modal) {
                        auto* dialog = qobject_cast<QFileDialog*>(modal);
                        ASSERT_NE(dialog, nullptr);
                        dialog->setDirectory(QFileInfo(path).absolutePath());
                        dialog->selectFile(QFileInfo(path).fileName());
                        QMetaObject::invokeMethod(dialog, "accept");
                    });
    }
    // The text of the message box that `open` shows, answered with OK.
    template <typename Open>
    QString messageOf(Open open) {
        QString text;
        answerModal(open, [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) return;
            text = box->text();
            box->accept();
        });
        return text;
    }

    QTemporaryDir dir;
};

}  // namespace ks::test

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
namespace ks {
inline void PrintTo(const PanelValues& v, std::ostream* os) {
    *os << "{Slider6 " << v.Slider6 << ", Slider9 " << v.Slider9 << ", sltempo " << v.sltempo << ", Sliderdraw "
        << v.Sliderdraw << ", drawMode " << v.drawMode << ", pen " << v.penColour << ", tones";
    for (int t : v.steps[0]) *os << ' ' << t;
    *os << '}';
}
}  // namespace ks
