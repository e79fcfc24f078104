#pragma once
#include <QMenu>

namespace ks {

// A menu whose items show every shortcut they answer ("Ctrl+H, F1"), not only their first.
class ShortcutsMenu : public QMenu {
    Q_OBJECT
public:
    using QMenu::QMenu;
    // An item as the menu shows it: its text, a tab, and its shortcuts.
    QString shownText(const QAction* action) const;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

}  // namespace ks
