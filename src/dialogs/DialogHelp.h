#pragma once
#include <QDialog>

namespace ks {

// The help window: how to play and draw. Not modal; "OK" only hides it.
class DialogHelp : public QDialog {
    Q_OBJECT
public:
    explicit DialogHelp(QWidget* parent = nullptr);

signals:
    void widenRequested();
};

}  // namespace ks
