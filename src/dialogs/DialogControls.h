#pragma once
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace ks {

// The controls the two dialogs are built from, placed in pixels (see ui/Twips.h).

// The dialogs' face: the window font at `points` (8.25 is the window's own size).
QFont dialogFont(double points);

// A transparent label, text at the top; `wrap` breaks it at blanks within its width.
QLabel* addLabel(QWidget* parent, const QString& name, const QString& text, QRect geometry, QColor colour,
                 double points, Qt::Alignment align = Qt::AlignLeft, bool wrap = false);

// A flat command button in its face colour.
QPushButton* addButton(QWidget* parent, const QString& name, const QString& caption, QRect geometry, QColor face);

// A picture on black at its top-left corner; it takes neither the focus nor the mouse.
QLabel* addPicture(QWidget* parent, const QString& name, const QString& resource, QRect geometry);

}  // namespace ks
