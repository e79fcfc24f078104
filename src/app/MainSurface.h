#pragma once
#include <QPixmap>
#include <QWidget>

namespace ks {

// The main window's client area: the background picture, then the window's own lines
// and boxes, drawn beneath every control.
class MainSurface : public QWidget {
    Q_OBJECT
public:
    explicit MainSurface(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap background_;
};

}  // namespace ks
