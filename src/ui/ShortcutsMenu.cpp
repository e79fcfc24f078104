#include "ui/ShortcutsMenu.h"

#include <QAction>
#include <QStyleOptionMenuItem>

namespace ks {

void ShortcutsMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    if (action->shortcuts().size() < 2) return;
    // The style draws what follows the tab as the item's shortcut.
    option->text = option->text.section('\t', 0, 0) + '\t' +
                   QKeySequence::listToString(action->shortcuts(), QKeySequence::NativeText).replace("; ", ", ");
}

QString ShortcutsMenu::shownText(const QAction* action) const {
    QStyleOptionMenuItem option;
    initStyleOption(&option, action);
    return option.text;
}

}  // namespace ks
