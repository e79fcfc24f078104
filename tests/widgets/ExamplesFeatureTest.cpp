// The examples' menu on its own, without the main window: a plain widget and a list of the
// copies asked for stand in for the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextDocumentFragment>

#include "app/ExamplesFeature.h"

using namespace ks;

namespace {

// Stands in for the window that ExamplesFeature needs: it hands over a plain widget and records
// each path it is asked to open. It answers with `opens`, so a test can make opening fail.
struct ExamplesWindow : ExamplesFeature::Window {
    QWidget* windowWidget() override { return &widget; }
    bool openExampleCopy(const QString& path) override {
        opened << path;
        return opens;
    }
    QWidget widget;
    QStringList opened;
    bool opens = true;
};

// Lists the menu's item texts and marks disabled ones with " (disabled)", so a single comparison
// checks both text and state.
QStringList textsOf(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions()) texts << a->text() + (a->isEnabled() ? "" : " (disabled)");
    return texts;
}

// What a tip shows, as the person reads it.
QString shownTip(const QAction* a) { return QTextDocumentFragment::fromHtml(a->toolTip()).toPlainText(); }

class ExamplesFeatureAlone : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Creates the named subfolder, and any parents, inside the temporary folder and returns its
    // path. A folder that already exists is reused.
    QString folder(const QString& name) {
        const QString path = dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    // The ASSERT returns only from this static helper, so a failed open skips the write and the
    // test goes on without that file.
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A folder holding the list and, of its documents, those named in `present`.
    QString examplesIn(const QString& name, const std::vector<ExampleEntry>& list, const QStringList& present) {
        const QString path = folder(name);
        write(path + "/" + kExampleListName, encodeExampleList(list));
        // Each present document gets "{}" as its content. The list can still name documents that
        // were never written.
        for (const QString& file : present) write(path + "/" + file, "{}");
        return path;
    }

    QTemporaryDir dir;
    ExamplesWindow window;
};

}  // namespace

// The first folder does not exist, so the examples come from the second. Items follow the list's
// order, and an ampersand is doubled so it shows once. Tips are compared as plain text, so tags in
// a sentence stay text, and an empty sentence gives the name as tip.
TEST_F(ExamplesFeatureAlone, ListsTheExamplesByNameInTheListsOrderWithTheirSentenceAsTip) {
    const std::vector<ExampleEntry> list = {
        {"melody.ksynth", "Melody", "The lower the dash, the higher the note."},
        {"rock.ksynth", "Rock & roll", "Tags stay text: <b>bold</b> & <i>plain</i>."},
        {"quiet.ksynth", "Quiet", ""},
    };
    const QString path = examplesIn("examples", list, {"melody.ksynth", "rock.ksynth", "quiet.ksynth"});
    ExamplesFeature feature(window, {dir.filePath("nowhere"), path});

    QMenu* menu = feature.menu();
    EXPECT_EQ(menu->objectName(), "mnuexamples");
    EXPECT_EQ(menu->title(), "Examples");
    EXPECT_TRUE(menu->toolTipsVisible());
    EXPECT_EQ(textsOf(menu), (QStringList{"Melody", "Rock && roll", "Quiet"})) << "an ampersand shows as one";
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(shownTip(items[0]), list[0].description);
    EXPECT_EQ(shownTip(items[1]), list[1].description);
    EXPECT_EQ(shownTip(items[2]), "Quiet") << "without a sentence, the name";

    // Triggering an item and calling openExample by name both hand the window the absolute path of
    // the document. openExample returns whatever the window's open answered.
    items[1]->trigger();
    EXPECT_EQ(window.opened, QStringList{QDir(path).absoluteFilePath("rock.ksynth")});
    EXPECT_TRUE(feature.openExample("Melody"));
    EXPECT_EQ(window.opened.last(), QDir(path).absoluteFilePath("melody.ksynth"));
    window.opens = false;
    EXPECT_FALSE(feature.openExample("Quiet")) << "a copy that could not be opened is reported";
}

// Four folders with no usable example each give a single disabled item. Opening by name then fails
// and reaches no window.
TEST_F(ExamplesFeatureAlone, WithoutExamplesTheMenuSaysSoAndOpensNothing) {
    const std::vector<ExampleEntry> one = {{"melody.ksynth", "Melody", "Listen."}};
    const QString damaged = folder("damaged");
    write(damaged + "/" + kExampleListName, "{ not a list");
    const struct Case {
        const char* what;
        QStringList folders;
    } cases[] = {
        {"no folder at all", {dir.filePath("nowhere")}},
        {"documents but no list", {[&] {
             const QString f = folder("unlisted");
             write(f + "/melody.ksynth", "{}");
             return f;
         }()}},
        {"a damaged list", {damaged}},
        {"the listed document missing", {examplesIn("missing", one, {})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.opened.clear();
        ExamplesFeature feature(window, c.folders);
        EXPECT_EQ(textsOf(feature.menu()), QStringList{"No examples found (disabled)"});
        EXPECT_FALSE(feature.openExample("Melody"));
        EXPECT_TRUE(window.opened.isEmpty());
    }
}

// B is listed but never written, so it is left out of the menu and cannot be opened by name. A and
// C keep their order.
TEST_F(ExamplesFeatureAlone, AListedDocumentThatIsMissingIsLeftOutAndTheOthersStay) {
    const std::vector<ExampleEntry> list = {{"a.ksynth", "A", "a"}, {"b.ksynth", "B", "b"}, {"c.ksynth", "C", "c"}};
    const QString path = examplesIn("examples", list, {"a.ksynth", "c.ksynth"});
    ExamplesFeature feature(window, {path});
    EXPECT_EQ(textsOf(feature.menu()), (QStringList{"A", "C"}));
    EXPECT_FALSE(feature.openExample("B"));
    EXPECT_TRUE(window.opened.isEmpty());
}
