/*
 * Builds one icon from PNG resources at eight square sizes, 16 to 512 pixels.
 */
#include "ui/ProgramIcon.h"

namespace ks {

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512})
        icon.addFile(QString(":/icons/%1x%1/kreidon-synth.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace ks
