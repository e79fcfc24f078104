// Draws the program's pictures: the main window's background, the logo and the keyboard
// picture (the icon is assets/kreidon-synth.svg, drawn at every size by the build). Run once
// and commit what it writes:
//   make-assets <directory>     (writes background.png, logo.png, keyboard.png)
// Everything is drawn from fixed numbers and a fixed random seed, so a re-run gives the
// same pictures.
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <cstdint>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A small fixed-seed generator: the texture must not change between runs.
class Grain {
public:
    explicit Grain(std::uint32_t seed) : state_(seed) {}
    // -1 .. 1
    double next() {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) / double(1u << 24) * 2.0 - 1.0;
    }

private:
    std::uint32_t state_;
};

int clampByte(double v) { return v < 0 ? 0 : (v > 255 ? 255 : int(std::lround(v))); }

// Twips of the window layout to the background's pixels.
int px(int twips) { return twips / 15; }

// The areas of the window the panels cover: the stepped main panel (its top-left notch
// holds the logo) and the sequencer grid.
QPainterPath mainPanelArea() {
    QPainterPath path;
    path.moveTo(px(240), px(960));
    path.lineTo(px(3360), px(960));
    path.lineTo(px(3360), px(240));
    path.lineTo(px(5760), px(240));
    path.lineTo(px(5760), px(10440));
    path.lineTo(px(240), px(10440));
    path.closeSubpath();
    return path;
}

QPainterPath gridArea() {
    QPainterPath path;
    path.addRect(QRectF(px(6240), px(240), px(14160) - px(6240), px(10440) - px(240)));
    return path;
}

// Deep red backdrop with a fine diagonal weave, darker towards the bottom and the edges.
void paintBackdrop(QImage& img) {
    Grain grain(0x5eed01);
    const int w = img.width(), h = img.height();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double fall = double(y) / h;                      // top to bottom
            const double dx = (x - w * 0.35) / w, dy = (y - h * 0.3) / h;
            const double vignette = std::sqrt(dx * dx + dy * dy);    // centre to corners
            const double weave = ((x + y) % 4 == 0 ? 6.0 : 0.0) + ((x - y + 4096) % 6 == 0 ? -4.0 : 0.0);
            double r = 128.0 - 40.0 * fall - 30.0 * vignette + weave + 5.0 * grain.next();
            row[x] = qRgb(clampByte(r), clampByte(r * 0.06), clampByte(r * 0.05));
        }
    }
}

// Brushed light-grey metal for the panels: horizontal streaks, a soft top light, and a
// thin shadow inside the edges so the panels sit a little below the red frame.
void paintPanels(QImage& img) {
    QImage metal(img.size(), QImage::Format_RGB32);
    Grain grain(0x5eed02);
    const int w = metal.width(), h = metal.height();
    std::vector<double> streak(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) streak[static_cast<size_t>(y)] = 3.5 * grain.next();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(metal.scanLine(y));
        const double light = 204.0 - 26.0 * double(y) / h;
        for (int x = 0; x < w; ++x) {
            const double sweep = 5.0 * std::sin(x * 0.011 + y * 0.002);   // a broad sheen across
            const double v = light + streak[static_cast<size_t>(y)] + sweep + 2.0 * grain.next();
            row[x] = qRgb(clampByte(v), clampByte(v), clampByte(v + 3));
        }
    }

    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const QPainterPath& area : {mainPanelArea(), gridArea()}) {
        p.save();
        p.setClipPath(area);
        p.drawImage(0, 0, metal);
        // Inner shadow: a few darkening strokes along the edge.
        for (int i = 0; i < 6; ++i) {
            p.setPen(QPen(QColor(40, 0, 0, 34 - 5 * i), 2 * (i + 1) + 1));
            p.setBrush(Qt::NoBrush);
            p.drawPath(area);
        }
        p.restore();
    }
    // The strip between the panels, a shade darker than the backdrop.
    p.fillRect(QRect(px(5880), px(240), px(6120) - px(5880), px(10440) - px(240)), QColor(0, 0, 0, 50));
}

QImage background() {
    QImage img(958, 710, QImage::Format_RGB32);
    paintBackdrop(img);
    paintPanels(img);
    return img;
}

QFont condensedBold(int pixels) {
    QFont f;
    f.setFamilies({"Liberation Sans Narrow", "DejaVu Sans Condensed"});
    f.setPixelSize(pixels);
    f.setWeight(QFont::Bold);
    return f;
}

// White letters with a red glow over black, a scope trace running out of the name.
QImage logo() {
    QImage img(178, 38, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // A faint red floor of light along the bottom.
    QLinearGradient floor(0, 0, 0, 38);
    floor.setColorAt(0.0, QColor(0, 0, 0));
    floor.setColorAt(1.0, QColor(70, 0, 0));
    p.fillRect(img.rect(), floor);

    // One period of a decaying wave, as a scope would draw it.
    QPainterPath wave;
    for (int x = 0; x <= 30; ++x) {
        const double y = 18 - 11 * std::exp(-x / 26.0) * std::sin(x * 2 * kPi / 15.0);
        x == 0 ? wave.moveTo(3 + x, y) : wave.lineTo(3 + x, y);
    }
    p.setPen(QPen(QColor(255, 40, 30, 90), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(wave);
    p.setPen(QPen(QColor(255, 70, 60), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(wave);

    // The name, then "SYNTH" over a large red "3" at the right edge.
    const QFont name = condensedBold(25);
    QFont small = condensedBold(11);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    const double synthWidth = QFontMetricsF(small).horizontalAdvance("SYNTH");
    const double right = 178 - 3 - synthWidth;
    QPainterPath text;
    text.addText(QPointF(0, 27), name, "KREIDON");
    const double nameWidth = text.boundingRect().width();
    text.translate(right - 5 - text.boundingRect().right(), 0);
    const double nameLeft = right - 5 - nameWidth;

    p.setPen(QPen(QColor(200, 0, 0, 120), 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(text);
    QLinearGradient face(0, 6, 0, 28);
    face.setColorAt(0.0, QColor(255, 255, 255));
    face.setColorAt(1.0, QColor(196, 196, 204));
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawPath(text);

    p.setFont(small);
    p.setPen(QColor(200, 200, 206));
    p.drawText(QPointF(right, 14), "SYNTH");
    p.setFont(condensedBold(20));
    p.setPen(QColor(255, 40, 30));
    p.drawText(QPointF(right + synthWidth / 2 - 5, 34), "3");

    // A thin rule under the name.
    p.setPen(QPen(QColor(150, 0, 0), 1));
    p.drawLine(QPointF(nameLeft, 33.5), QPointF(right - 5, 33.5));
    return img;
}

// One octave: seven white keys of 11 pixels and five black keys.
QImage keyboard() {
    QImage img(77, 22, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int k = 0; k < 7; ++k) {
        const QRect key(k * 11, 0, 10, 21);
        QLinearGradient g(0, 0, 0, 21);
        g.setColorAt(0.0, QColor(214, 214, 218));
        g.setColorAt(0.8, QColor(248, 248, 250));
        g.setColorAt(1.0, QColor(200, 200, 204));
        p.fillRect(key, g);
        p.fillRect(QRect(k * 11, 19, 10, 2), QColor(168, 168, 172));   // the key's front edge
    }
    // Black keys sit across the gaps after C, D, F, G and A.
    for (int gap : {1, 2, 4, 5, 6}) {
        const QRect key(gap * 11 - 4, 0, 7, 13);
        QLinearGradient g(key.left(), 0, key.right(), 0);
        g.setColorAt(0.0, QColor(10, 10, 10));
        g.setColorAt(0.5, QColor(54, 54, 58));
        g.setColorAt(1.0, QColor(10, 10, 10));
        p.fillRect(key, g);
        p.fillRect(QRect(key.left() + 1, key.bottom() - 1, 5, 2), QColor(90, 0, 0));   // a red glint
    }
    return img;
}

bool save(const QImage& img, const QDir& dir, const char* name) {
    const QString path = dir.filePath(name);
    if (!img.save(path, "PNG")) {
        std::fprintf(stderr, "make-assets: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(path), img.width(), img.height());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets"));
    if (!dir.exists()) {
        std::fprintf(stderr, "make-assets: no directory %s\n", qPrintable(dir.path()));
        return 1;
    }
    const bool ok = save(background(), dir, "background.png") && save(logo(), dir, "logo.png") &&
                    save(keyboard(), dir, "keyboard.png");
    return ok ? 0 : 1;
}
