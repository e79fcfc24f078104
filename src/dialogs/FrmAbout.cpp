#include "dialogs/FrmAbout.h"

namespace ks {

FrmAbout::FrmAbout(QWidget* parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("About Kreidon Synth3");
}

}  // namespace ks
