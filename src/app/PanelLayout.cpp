// Where every control of the main window sits, in twips from the client area's corner.
#include "app/PanelLayout.h"

#include <QLabel>
#include <QPushButton>

#include "board/qt/DrawingBoard.h"
#include "engine/Synth.h"
#include "keyboard/qt/KeyboardPicture.h"
#include "sound/qt/ScopeView.h"
#include "ui/FocusFrame.h"
#include "ui/Fonts.h"
#include "ui/LampWidget.h"
#include "ui/OptionButtons.h"
#include "ui/PictureBox.h"
#include "ui/QtColour.h"
#include "ui/SliderWidget.h"
#include "ui/Twips.h"

namespace ks {
namespace {

// The grid's step columns start at 6360 twips and each lies 240 twips right of the one before, so
// column 3 starts at 6360 + 3 × 240 = 7080.
constexpr int kColumnLeft = 6360;
constexpr int kColumnPitch = 240;
int columnLeft(int i) { return kColumnLeft + kColumnPitch * i; }

// Object names of controls in an array carry their index in brackets: indexed("lblcolor", 2) gives
// "lblcolor(2)".
QString indexed(const char* name, int i) { return QString("%1(%2)").arg(name).arg(i); }

// A button face in its own colour, lit from above; pressed (or held down, for the
// option buttons) it turns the light round.
QString faceStyle(QColor face, QColor text, const char* downState) {
    // Released, the face runs from 125% brightness at the top through the face colour to a darker
    // shade at the bottom; pressed, it runs from darker at the top to the face colour, so the
    // light turns round.
    const QString up = QString("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:0.5 %2, stop:1 %3)")
                           .arg(face.lighter(125).name(), face.name(), face.darker(118).name());
    const QString down = QString("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
                             .arg(face.darker(135).name(), face.name());
    // The focus shows as a frame of its own (focusframe), not as a change of the face.
    return QString("QPushButton { background: %1; color: %2; border: 1px solid black; border-radius: 2px;"
                   " padding: 0px; outline: none; }"
                   " QPushButton%3 { background: %4; border-color: #000000; }")
        .arg(up, text.name(), downState, down);
}

// Black faces with red captions; the selected one stays down, glowing a little.
const char* const kDrawModeStyle =
    "QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #505050, stop:0.5 #141414,"
    " stop:1 #000000); color: #ff0000; border: 1px solid black; border-radius: 2px; padding: 0px; outline: none; }"
    " QPushButton:checked { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #000000,"
    " stop:1 #3c0000); border-color: #900000; }";

// Every plain button gets the ":pressed" down state, so it looks down only while held; the
// draw-mode buttons use ":checked" instead and stay down while selected.
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, QRect geometry, QColor face) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    b->setStyleSheet(faceStyle(face, Qt::black, ":pressed"));
    // Inside the black border, in the colour that stands out most from every shade of the face.
    focusframe::add(b, focusframe::colourAgainst({face.lighter(125), face, face.darker(118), face.darker(135)}), 1);
    return b;
}

// AlignTop is always added, so the caption hugs the top of its box whatever horizontal alignment
// is passed; plain-text format keeps a caption from being read as rich text.
QLabel* makeLabel(QWidget* parent, const QString& caption, QRect geometry, Qt::Alignment align = Qt::AlignLeft) {
    auto* l = new QLabel(caption, parent);
    l->setGeometry(geometry);
    l->setAlignment(align | Qt::AlignTop);
    l->setTextFormat(Qt::PlainText);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(pal);
    return l;
}

}  // namespace

// Defined here, where OptionButtons is a complete type: the unique_ptr member needs it to be
// destroyed or moved, and the header only declares it.
PanelControls::PanelControls() = default;
PanelControls::PanelControls(PanelControls&&) noexcept = default;
PanelControls& PanelControls::operator=(PanelControls&&) noexcept = default;
PanelControls::~PanelControls() = default;

// Every widget is made with `s` as its Qt parent, which owns it; `c` only keeps pointers, besides
// `optraw`. Siblings made later are drawn above earlier ones, so the order of creation decides
// what covers what.
PanelControls buildPanel(Synth& synth, QWidget* s) {
    ControlPanel& p = synth.panel;
    PanelControls c;

    // Main panel.
    makePictureBox(s, "piclogo", ":/assets/logo.png", twipsRect(240, 240, 2895, 615));

    c.buttons.push_back(makeButton(s, "cmdnew", "new", twipsRect(3480, 360, 375, 255), QColor(0, 128, 128)));
    c.buttons.push_back(makeButton(s, "cmdreset", "reset", twipsRect(3960, 360, 495, 255), QColor(255, 192, 128)));
    c.buttons.push_back(makeButton(s, "cmdhelp", "Help", twipsRect(4560, 360, 375, 255), QColor(192, 192, 0)));
    c.buttons.push_back(makeButton(s, "cmdexit", "E&xit", twipsRect(5280, 360, 375, 255), QColor(255, 0, 0)));
    for (auto* b : c.buttons)
        if (b->objectName() != "cmdexit") b->setFont(condensedBoldFont());
    makeLabel(s, "K.S. SEQUENCER 32", twipsRect(3480, 840, 2175, 255), Qt::AlignHCenter)->setObjectName("Label14");

    // The array slot follows DisplayBox, not creation order: the two meters, slots 1 and 3, are
    // made after Slider9 so that they are drawn over it.
    c.scopes[0] = new ScopeView(synth.display, DisplayBox::WPB1, s);
    c.scopes[0]->setGeometry(twipsRect(360, 1200, 2055, 1335));
    c.scopes[2] = new ScopeView(synth.display, DisplayBox::Picture1, s);
    c.scopes[2]->setGeometry(twipsRect(2640, 1200, 2055, 1335));
    // Slider9 lies between the scopes and reaches down behind the meters, which stay whole.
    auto* slider9 = new SliderWidget(p.Slider9, Qt::Vertical, s);
    slider9->setObjectName("Slider9");
    // Slider9 spans 1200 to 2655 twips down; the meters span 2520 to 2655, so its last 135 twips
    // lie under them.
    slider9->setGeometry(twipsRect(2400, 1200, 255, 1455));
    c.sliders.push_back(slider9);
    c.scopes[1] = new ScopeView(synth.display, DisplayBox::o1VU, s);
    c.scopes[1]->setGeometry(twipsRect(360, 2520, 2175, 135));
    c.scopes[3] = new ScopeView(synth.display, DisplayBox::Picture2, s);
    c.scopes[3]->setGeometry(twipsRect(2520, 2520, 2175, 135));
    c.scopes[0]->setObjectName("WPB1");
    c.scopes[1]->setObjectName("o1VU");
    c.scopes[2]->setObjectName("Picture1");
    c.scopes[3]->setObjectName("Picture2");

    auto* runLamp = new LampWidget(p.Picture3, s);
    runLamp->setObjectName("Picture3");
    runLamp->setGeometry(twipsRect(4920, 1200, 495, 135));
    c.lamps.push_back(runLamp);
    c.buttons.push_back(makeButton(s, "cmdplay", "play", twipsRect(4920, 1440, 495, 495), QColor(0, 192, 0)));
    c.buttons.push_back(makeButton(s, "cmdstop", "stop", twipsRect(4920, 2040, 495, 495), QColor(192, 0, 0)));

    makeLabel(s, "Speed", twipsRect(360, 2760, 615, 255))->setObjectName("Label13");
    auto* tempo = new SliderWidget(p.sltempo, Qt::Horizontal, s);
    tempo->setObjectName("sltempo");
    tempo->setGeometry(twipsRect(360, 3000, 5295, 255));
    c.sliders.push_back(tempo);

    c.keys = new KeyboardPicture(synth, QPixmap(":/assets/keyboard.png"), s);
    c.keys->setObjectName("Pickeys");
    c.keys->setGeometry(twipsRect(480, 3600, 1335, 375));
    makeLabel(s, "Keyboard", twipsRect(1920, 3720, 855, 255), Qt::AlignHCenter)->setObjectName("Label35");
    makeLabel(s, "Draw Mode", twipsRect(4080, 3720, 855, 255))->setObjectName("Label25");

    // The two draw-mode buttons sit at lefts 5040 and 5280 (5040 + 240 × i), each restyled over
    // whatever OptionButtons gave them.
    c.optraw = std::make_unique<OptionButtons>(p.optraw, s, QStringList{"1", "2"});
    for (int i = 0; i < 2; ++i) {
        QPushButton* b = c.optraw->button(i);
        b->setObjectName(indexed("optraw", i));
        b->setGeometry(twipsRect(5040 + 240 * i, 3720, 255, 255));
        b->setStyleSheet(kDrawModeStyle);
        // The frame colour is chosen against the three shades used in kDrawModeStyle: #505050,
        // black and #3c0000.
        focusframe::add(b, focusframe::colourAgainst({QColor(0x50, 0x50, 0x50), Qt::black, QColor(0x3c, 0, 0)}), 1);
    }

    c.board = new DrawingBoard(synth, s);
    c.board->setObjectName("Picdraw");
    c.board->setGeometry(twipsRect(480, 4080, 5055, 5055));

    c.buttons.push_back(makeButton(s, "Command2", ">", twipsRect(5760, 9000, 255, 315), QColor(224, 224, 224)));

    // Palette: swatch lefts are not in index order.
    static const int kSwatchLeft[8] = {600, 1200, 1800, 2400, 3600, 4200, 3000, 4800};
    // Swatch i takes its left from kSwatchLeft[i], so from left to right the indexes read 0, 1, 2,
    // 3, 6, 4, 5, 7: swatch 6 sits at 3000, between swatch 3 at 2400 and swatch 4 at 3600.
    for (int i = 0; i < 8; ++i) {
        auto* swatch = new LampWidget(p.lblcolor[i], s);
        swatch->setObjectName(indexed("lblcolor", i));
        swatch->setGeometry(twipsRect(kSwatchLeft[i], 9480, 495, 495));
        swatch->setBordered(true);
        swatch->setCursor(Qt::PointingHandCursor);
        // The frame's colour is given as a function of the swatch model's colour rather than as
        // one fixed colour.
        focusframe::add(swatch, [swatch] { return focusframe::colourAgainst({toQColor(swatch->model().colour())}); }, 1);
        c.lamps.push_back(swatch);
    }
    struct Caption { const char* text; int left; int width; };
    // The captions are listed by their left, as they are seen, not by swatch index: "AM2" at 3000
    // stands under swatch 6.
    static const Caption kCaptions[8] = {{"Tone", 600, 495}, {"Osc1", 1200, 495}, {"Osc2", 1800, 495},
                                         {"AM1", 2400, 495},  {"AM2", 3000, 495},  {"FM", 3600, 495},
                                         {"VOL", 4320, 375},  {"Decay", 4800, 495}};
    // Inside this loop `c` names the caption, not the panel's controls declared above.
    for (const auto& c : kCaptions) makeLabel(s, c.text, twipsRect(c.left, 10080, c.width, 255), Qt::AlignHCenter);

    // Advanced panel: the sequencer grid.
    c.buttons.push_back(makeButton(s, "Command3", "<", twipsRect(6000, 9000, 255, 315), QColor(64, 64, 64)));
    // Each step gets a tone lamp in the top row (240 to 375 twips) and a position lamp from 600 to
    // 1830 twips; the first four position lamps are 270 twips wide, the rest 255.
    for (int i = 0; i < kSteps; ++i) {
        auto* toneLamp = new LampWidget(p.picon[i], s);
        toneLamp->setObjectName(indexed("picon", i));
        toneLamp->setGeometry(twipsRect(columnLeft(i), 240, 255, 135));
        c.lamps.push_back(toneLamp);
        auto* posLamp = new LampWidget(p.Picture4[i], s);
        posLamp->setObjectName(indexed("Picture4", i));
        posLamp->setGeometry(twipsRect(columnLeft(i), 600, i < 4 ? 270 : 255, 1230));
        c.lamps.push_back(posLamp);
    }
    auto* length = new SliderWidget(p.Slider6, Qt::Horizontal, s);
    length->setObjectName("Slider6");
    length->setGeometry(twipsRect(6360, 360, 7695, 255));
    c.sliders.push_back(length);

    // Not static, unlike the tables around it: it holds addresses of members of this call's `p`.
    struct Row { StepRow* row; const char* name; int top; };
    const Row rows[8] = {{&p.Slidertone, "Slidertone", 600},     {&p.Slidertl1, "Slidertl1", 2160},
                         {&p.Sliderw21, "Sliderw21", 3360},      {&p.Slideramsp1, "Slideramsp1", 4560},
                         {&p.Slideramsp21, "Slideramsp21", 5760}, {&p.Sliderfm1, "Sliderfm1", 6960},
                         {&p.VScroll1, "VScroll1", 8160},        {&p.slider1, "slider1", 9360}};
    for (const auto& r : rows) {
        // The tone row is told by its address; it alone is 180 twips wide and 1155 tall, against
        // 255 by 855 for the others.
        const bool toneRow = r.row == &p.Slidertone;
        for (int i = 0; i < kSteps; ++i) {
            auto* w = new SliderWidget((*r.row)[i], Qt::Vertical, s);
            w->setObjectName(indexed(r.name, i));
            // Below the tone row, each row lies 1200 twips under the one before: 2160, 3360, 4560,
            // and so on down to 9360.
            w->setGeometry(twipsRect(columnLeft(i), r.top, toneRow ? 180 : 255, toneRow ? 1155 : 855));
            c.sliders.push_back(w);
        }
    }
    struct RowCaption { const char* name; int left, top, width; const char* text; Qt::Alignment align; };
    // Each caption sits at the foot of its row: Osc1's sliders span 2160 to 3015 twips, and its
    // caption starts at 3000.
    static const RowCaption kRowCaptions[8] = {
        {"Label9", 6720, 1800, 735, "Tone", Qt::AlignLeft},   {"Label10", 6720, 3000, 735, "Osc1", Qt::AlignLeft},
        {"Label11", 6720, 4200, 615, "Osc2", Qt::AlignLeft},  {"Label12", 6720, 5400, 495, "AM1", Qt::AlignLeft},
        {"Label6", 6600, 6600, 615, "AM2", Qt::AlignHCenter}, {"Label5", 6480, 7800, 615, "FM", Qt::AlignHCenter},
        {"Label29", 6720, 9000, 615, "VOL", Qt::AlignLeft},   {"Label20", 6720, 10200, 495, "Decay", Qt::AlignHCenter}};
    // `c` again names the caption here.
    for (const auto& c : kRowCaptions)
        makeLabel(s, c.text, twipsRect(c.left, c.top, c.width, 255), c.align)->setObjectName(c.name);

    // Position lamps sit behind the tone sliders so they show as a margin.
    for (auto* l : c.lamps)
        if (l->objectName().startsWith("Picture4")) l->lower();
    // Returned by move; the widgets stay where they are, children of `s`.
    return c;
}

}  // namespace ks
