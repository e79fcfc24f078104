/*
 * Builds the labels, buttons and pictures that both dialogs are made of. Each control is placed at
 * a fixed pixel rectangle and sized with one font rule, and the controls sit on the background
 * that each dialog paints itself.
 */
#include "dialogs/DialogControls.h"

#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>

#include "ui/FocusFrame.h"
#include "ui/Fonts.h"
#include "ui/PictureBox.h"

namespace ks {

QFont dialogFont(double points) {
    // The window font, sized in pixels at 96 dots per inch as the main window's captions are.
    QFont font = defaultFont();
    // Points become pixels at 96 per 72, rounded to the nearest pixel: 8.25 gives 11, 12 gives 16
    // and 13.5 gives 18.
    font.setPixelSize(qRound(points * 96.0 / 72.0));
    return font;
}

QLabel* addLabel(QWidget* parent, const QString& name, const QString& text, QRect geometry, QColor colour,
                 double points, Qt::Alignment align, bool wrap) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Plain text, so a caption is never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setGeometry(geometry);
    label->setAlignment(align | Qt::AlignTop);
    label->setWordWrap(wrap);
    label->setFont(dialogFont(points));
    // The colour goes into the palette's window-text role, and with no filled background the
    // dialog's painted colour shows through.
    label->setAutoFillBackground(false);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    return label;
}

QPushButton* addButton(QWidget* parent, const QString& name, const QString& caption, QRect geometry, QColor face) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setFont(dialogFont(8.25));
    // The face colour enters the style sheet by its colour name.
    button->setStyleSheet(QString("QPushButton { background-color: %1; color: black; border: 1px solid black;"
                                  " padding: 0px; outline: none; }"
                                  " QPushButton:pressed { border-style: inset; }")
                              .arg(face.name()));
    focusframe::add(button, focusframe::colourAgainst({face}), 1);
    return button;
}

QLabel* addPicture(QWidget* parent, const QString& name, const QString& resource, QRect geometry) {
    QLabel* picture = makePictureBox(parent, name, resource, geometry);
    // Only a picture here: it takes no focus, no key and no click.
    picture->setFocusPolicy(Qt::NoFocus);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    return picture;
}

}  // namespace ks
