#pragma once
#include <QDialog>

#include "dialogs/DialogLines.h"

namespace ks {

// The help window: how to play and draw. Not modal; "OK", like Escape, only hides it, so
// the next show brings back the same window.
class DialogHelp : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 402;   // 6030 twips
    static constexpr int kClientHeight = 490;  // 7350 twips

    explicit DialogHelp(QWidget* parent = nullptr);

signals:
    // Its ">" asks the main window for its wide width.
    void widenRequested();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void buildControls();
    DialogLines lines_;
};

}  // namespace ks
