#pragma once
#include <QLabel>
#include <QRect>
#include <QString>

namespace ks {

// A picture box showing a stored picture at its top-left on a black background.
QLabel* makePictureBox(QWidget* parent, const QString& name, const QString& resource, QRect geometry);

}  // namespace ks
