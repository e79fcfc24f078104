/*
 * Creates a named label at a fixed place and size that shows a picture loaded from a resource path
 * on a black background.
 */
#include "ui/PictureBox.h"

#include <QPalette>
#include <QPixmap>

namespace ks {

QLabel* makePictureBox(QWidget* parent, const QString& name, const QString& resource, QRect geometry) {
    auto* picture = new QLabel(parent);
    picture->setObjectName(name);
    picture->setGeometry(geometry);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without auto-fill the palette's black Window colour would not be painted.
    picture->setAutoFillBackground(true);
    QPalette pal = picture->palette();
    pal.setColor(QPalette::Window, Qt::black);
    picture->setPalette(pal);
    picture->setPixmap(QPixmap(resource));
    return picture;
}

}  // namespace ks
