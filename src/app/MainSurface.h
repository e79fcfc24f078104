#pragma once
#include <QPixmap>
#include <QWidget>

namespace ks {

// The main window's client area: the background picture, then the window's own lines
// and boxes, drawn beneath every control. The result is composed once per device pixel
// ratio and then only copied, so repaints behind the controls stay cheap.
class MainSurface : public QWidget {
    Q_OBJECT
public:
    explicit MainSurface(QWidget* parent = nullptr);
    const QPixmap& backgroundPicture() const { return background_; }
    // The sequencer grid with its frame, right of the narrow window's width.
    static QRect gridArea();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void compose(qreal dpr);
    QPixmap background_;
    QPixmap composed_;
};

}  // namespace ks
