#pragma once
#include <QDialog>

#include "dialogs/DialogLines.h"

class QLabel;

namespace ks {

// The about window: title and version. "OK", Enter, Escape and the close button
// close it, which destroys it; the next show builds it afresh.
class FrmAbout : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 382;   // 5730 twips
    static constexpr int kClientHeight = 237;  // 3555 twips
    static constexpr const char* kAppTitle = "Kreidon Synth3";

    explicit FrmAbout(QWidget* parent = nullptr);

    // "Version 3.1.1", from the version numbers the program is built with.
    static QString versionLine();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void buildControls();
    void Form_Load();

    DialogLines lines_;
    QLabel* lblTitle_ = nullptr;
    QLabel* lblVersion_ = nullptr;
};

}  // namespace ks
