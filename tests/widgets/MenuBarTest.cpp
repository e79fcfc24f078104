// The window's menus as the person meets them: the menus in their order, and in each the items
// with their object names, captions and shortcuts, whichever object of the window owns them.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "WindowFixture.h"

using namespace ks::test;

namespace {

using MenuBar = WindowFixture;

// "name caption [shortcuts]" for an item, "name caption >" for a submenu, "-" for a separator.
QStringList itemsOf(const QMenu* menu) {
    QStringList items;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator())
            items << "-";
        else if (a->menu())
            items << a->menu()->objectName() + " " + a->text() + " >";
        else
            items << a->objectName() + " " + a->text() + " [" +
                         QKeySequence::listToString(a->shortcuts(), QKeySequence::PortableText) + "]";
    }
    return items;
}

}  // namespace

TEST_F(MenuBar, HoldsEveryMenuAndItemInItsPlaceWithItsCaptionAndShortcuts) {
    QStringList menus;
    for (const QAction* a : form->menuBar()->actions()) menus << a->menu()->objectName() + " " + a->text();
    EXPECT_EQ(menus, (QStringList{"mnufile &file", "mnuedit &Edit", "mnumidi &MIDI", "mnuaudio &Audio", "mnuhelp &Help"}));

    const struct {
        const char* menu;
        QStringList items;
    } expected[] = {
        {"mnufile",
         {"mnufilenew New [Ctrl+N]", "mnuopen Open… [Ctrl+O]", "mnurecent Open Recent >", "mnuexamples Examples >", "mnureopen Reopen Last Session []", "mnusave Save [Ctrl+S]",
          "mnusaveas Save As… [Ctrl+Shift+S]", "mnuexport Export Audio… [Ctrl+E]", "mnurecord Record [Ctrl+Shift+R]",
          "mnunew New Drawing [Ctrl+D]", "mnureset Reset synth [Ctrl+R]", "mnexit Exit [Ctrl+Q]"}},
        {"mnuedit", {"mnuundo Undo [Ctrl+Z]", "mnuredo Redo [Ctrl+Shift+Z; Ctrl+Y]"}},
        {"mnumidi",
         {"mnumidiports MIDI input not started []", "mnumidinext  []", "-", "mnuoctavedown Octave down []", "mnuoctaveup Octave up []", "-", "mnubaseC2 C2 []", "mnubaseC3 C3 []",
          "mnubaseC4 C4 []", "mnubaseC5 C5 []", "mnubaseC6 C6 []", "-", "mnufollowclock Follow MIDI clock []"}},
        {"mnuaudio",
         {"mnuaudioauto Automatic (JACK when it runs) []", "mnuaudiojack JACK []", "mnuaudiosdl Desktop sound server []", "-",
          "mnusdlframes128 Desktop blocks of 128 frames []", "mnusdlframes256 Desktop blocks of 256 frames []", "-",
          "mnujackperiod128 JACK period of 128 frames []", "mnujackperiod256 JACK period of 256 frames []",
          "mnujackperiod512 JACK period of 512 frames []", "mnujackperiod1024 JACK period of 1024 frames []", "-",
          "mnuaudionote Output, blocks and period take effect at the next start []", "mnuaudioinuse"}},
        {"mnuhelp", {"mnuinfo info [Ctrl+H; F1]", "mnuabout About [Ctrl+A]", "mnukeys Play with the computer keys [Ctrl+K]"}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.menu);
        const auto* menu = form->findChild<QMenu*>(e.menu);
        ASSERT_NE(menu, nullptr);
        QStringList items = itemsOf(menu);
        // What is in use depends on the machine's sound: only the item's place is fixed here.
        for (QString& item : items)
            if (item.startsWith("mnuaudioinuse In use: ")) item = "mnuaudioinuse";
        EXPECT_EQ(items, e.items);
    }
    // Every item answers its keys from any window of the program.
    for (const QAction* a : form->findChildren<QAction*>())
        if (!a->shortcuts().isEmpty()) EXPECT_EQ(a->shortcutContext(), Qt::ApplicationShortcut) << a->objectName().toStdString();
}
