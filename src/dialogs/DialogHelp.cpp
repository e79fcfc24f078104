#include "dialogs/DialogHelp.h"

namespace ks {

DialogHelp::DialogHelp(QWidget* parent) : QDialog(parent) { setWindowTitle("Kreidon Synth HELP"); }

}  // namespace ks
