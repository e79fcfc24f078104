#pragma once
#include <QMessageBox>
#include <QString>

namespace ks {

// A modal question with Yes and No; only Yes proceeds.
bool askYesNo(QWidget* parent, const QString& prompt, const QString& title, QMessageBox::Icon icon,
              bool yesIsDefault);

}  // namespace ks
