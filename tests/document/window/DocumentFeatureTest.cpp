// The documents feature on its own, without the main window: a plain widget with a panel, a
// drawing board and a menu bar's corner stands in for what it needs of the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "ModalAnswers.h"
#include "app/DocumentFeature.h"
#include "app/DocumentSession.h"
#include "board/qt/DrawingBoard.h"
#include "document/PanelValues.h"
#include "engine/Synth.h"
#include "sound/sdl/SdlAudioDevice.h"
#include "ui/MenuBarCorner.h"
#include "ui/Twips.h"

using namespace ks;
using namespace ks::test;

namespace {

const QString kCaption = "Stand-in";

struct DocumentsWindow : DocumentFeature::Window {
    explicit DocumentsWindow(Synth& synth)
        : widget(std::make_unique<QWidget>()), panelWidget(new QWidget(widget.get())),
          board(new DrawingBoard(synth, panelWidget)), corner(new MenuBarCorner(widget.get())) {
        widget->setWindowTitle(kCaption);
        // The board as large as the window makes it: a document's drawing has its size.
        board->setGeometry(twipsRect(480, 4080, 5055, 5055));
    }
    QWidget* windowWidget() override { return widget.get(); }
    DrawingBoard& drawingBoard() override { return *board; }
    QWidget* panel() override { return panelWidget; }
    int barWidth() override { return 300; }
    QString title() override { return widget->windowTitle(); }
    void setTitle(const QString& title) override { widget->setWindowTitle(title); }
    MenuBarCorner& menuBarCorner() override { return *corner; }

    std::unique_ptr<QWidget> widget;
    QWidget* panelWidget;
    DrawingBoard* board;
    MenuBarCorner* corner;
};

class DocumentFeatureAlone : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QSettings(DocumentSession::settingsPath(), QSettings::IniFormat).remove("recentFiles");
        synth = std::make_unique<Synth>(std::make_unique<SdlAudioDevice>());
        window = std::make_unique<DocumentsWindow>(*synth);
        feature = std::make_unique<DocumentFeature>(*synth, *window);
        feature->session().start();
    }
    void TearDown() override {
        feature.reset();
        window.reset();
        synth.reset();
    }

    QAction* fileAction(const char* name) const {
        for (QAction* a : feature->fileActions())
            if (a->objectName() == name) return a;
        return nullptr;
    }
    QAction* editAction(const char* name) const {
        for (QAction* a : feature->editMenu()->actions())
            if (a->objectName() == name) return a;
        return nullptr;
    }
    PanelValues values() const { return captureValues(synth->panel, synth->pen.colour); }
    // A change of the tempo and the board, recorded as one step.
    void change(int tempo, QColor ink) {
        synth->panel.sltempo.setValue(tempo);
        QImage picture = window->board->picture();
        picture.fill(ink);
        window->board->setPicture(picture);
        feature->session().recordChange("Change");
    }
    QColor ink() const { return window->board->picture().pixelColor(10, 10); }
    // The text of the message box that `open` shows, answered with OK.
    QString messageOf(const std::function<void()>& open) {
        QString text;
        EXPECT_EQ(answerModalsInTurn(open, {pressInMessageBox(text, QMessageBox::Ok)}), 1u);
        return text;
    }

    QTemporaryDir dir;
    std::unique_ptr<Synth> synth;
    std::unique_ptr<DocumentsWindow> window;
    std::unique_ptr<DocumentFeature> feature;
};

}  // namespace

TEST_F(DocumentFeatureAlone, OffersItsFileItemsInOrderAndAnEditMenu) {
    QStringList names;
    for (QAction* a : feature->fileActions()) names << (a->menu() ? a->menu()->objectName() : a->objectName());
    EXPECT_EQ(names, (QStringList{"mnufilenew", "mnuopen", "mnurecent", "mnureopen", "mnusave", "mnusaveas"}));
    EXPECT_EQ(feature->editMenu()->objectName(), "mnuedit");
    QStringList edits;
    for (QAction* a : feature->editMenu()->actions()) edits << a->objectName() + " " + a->text();
    EXPECT_EQ(edits, (QStringList{"mnuundo Undo", "mnuredo Redo"}));
    auto* mark = window->corner->findChild<QLabel*>("lblnotkept");
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->isHidden());
}

// Save As… and Open… through their actions, Undo and Redo through the Edit menu's: the title,
// the recent files and the panel and board follow.
TEST_F(DocumentFeatureAlone, SavesThroughItsActionsUndoesAndReopens) {
    change(123, Qt::red);
    EXPECT_EQ(answerModalsInTurn([&] { fileAction("mnusaveas")->trigger(); }, {typeFileName(dir.path(), "tune")}), 1u);
    const QString path = dir.filePath("tune.ksynth");
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(window->widget->windowTitle(), "tune.ksynth - " + kCaption);
    const QStringList recent = feature->session().recentFiles();
    ASSERT_EQ(recent.size(), 1);
    EXPECT_EQ(QFileInfo(recent[0]).fileName(), "tune.ksynth");
    const PanelValues saved = values();

    change(50, Qt::blue);
    EXPECT_EQ(window->widget->windowTitle(), "tune.ksynth* - " + kCaption);
    editAction("mnuundo")->trigger();
    EXPECT_EQ(synth->panel.sltempo.value(), 123);
    EXPECT_EQ(ink(), QColor(Qt::red));
    editAction("mnuredo")->trigger();
    EXPECT_EQ(synth->panel.sltempo.value(), 50);
    EXPECT_EQ(ink(), QColor(Qt::blue));

    EXPECT_EQ(answerModalsInTurn([&] { fileAction("mnuopen")->trigger(); }, {typeFileName(dir.path(), "tune.ksynth")}),
              1u);
    EXPECT_EQ(values(), saved);
    EXPECT_EQ(ink(), QColor(Qt::red));
    EXPECT_EQ(window->widget->windowTitle(), "tune.ksynth - " + kCaption);
}

// A save into a folder that is gone and a file that is no document: each is told over the
// window with the file's name and why, and nothing changes.
TEST_F(DocumentFeatureAlone, FailuresAreToldOverTheWindowAndChangeNothing) {
    change(77, Qt::green);
    const PanelValues before = values();
    const QString titleBefore = window->widget->windowTitle();

    const QString notSaved = messageOf([&] { EXPECT_FALSE(feature->saveDocumentTo(dir.filePath("gone/tune.ksynth"))); });
    EXPECT_TRUE(notSaved.contains("tune.ksynth") && notSaved.contains("has not been saved")) << notSaved.toStdString();

    QFile letter(dir.filePath("letter.ksynth"));
    ASSERT_TRUE(letter.open(QIODevice::WriteOnly));
    letter.write("Dear friend, here is my tune.");
    letter.close();
    const QString notOpened = messageOf([&] { EXPECT_FALSE(feature->openDocumentFile(letter.fileName())); });
    EXPECT_TRUE(notOpened.contains("letter.ksynth") && notOpened.contains("not JSON")) << notOpened.toStdString();

    EXPECT_EQ(values(), before);
    EXPECT_EQ(ink(), QColor(Qt::green));
    EXPECT_EQ(window->widget->windowTitle(), titleBefore);
    EXPECT_TRUE(feature->session().recentFiles().isEmpty());
}

// The window's closing keeps the session at once, before anything else of the closing runs.
TEST_F(DocumentFeatureAlone, TheWindowsClosingKeepsTheSession) {
    change(99, Qt::yellow);
    window->widget->show();
    window->widget->close();
    const QString kept = feature->session().sessionStore().path();
    QFile session(kept);
    ASSERT_TRUE(session.open(QIODevice::ReadOnly)) << kept.toStdString();
    EXPECT_GT(session.size(), 0);
}
