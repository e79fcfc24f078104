#pragma once
#include <QDialog>

namespace ks {

// The about window: title and version. Closing it destroys it.
class FrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit FrmAbout(QWidget* parent = nullptr);
};

}  // namespace ks
