/*
 * Asks a modal Yes/No question and reports whether Yes was chosen.
 */
#include "ui/MessageBox.h"

namespace ks {

bool askYesNo(QWidget* parent, const QString& prompt, const QString& title, QMessageBox::Icon icon,
              bool yesIsDefault) {
    QMessageBox box(icon, title, prompt, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(yesIsDefault ? QMessageBox::Yes : QMessageBox::No);
    // Escape or closing the box gives No.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace ks
