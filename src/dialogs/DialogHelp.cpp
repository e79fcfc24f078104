/*
 * Builds the help window at a fixed size, with every control and line placed in twips, and paints
 * it dark red with its lines beneath the controls. The constructor makes it non-modal and builds
 * the controls once. "OK" hides the window rather than closing it, so the same controls come back
 * on the next show. The ">" button only emits widenRequested and leaves the widening to whatever
 * connects to it.
 */
#include "dialogs/DialogHelp.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "dialogs/Contacts.h"
#include "dialogs/DialogControls.h"
#include "ui/ProgramIcon.h"
#include "ui/Twips.h"

namespace ks {
namespace {

const QColor kDarkRed(128, 0, 0);
const QColor kDarkYellow(192, 192, 0);
const QColor kLightGrey(192, 192, 192);
const QColor kBlack(0, 0, 0);

// The blanks are part of the text: the long run ends the first line after the
// heading, the short one leaves the gap in which the ">" button stands.
QString advancedText() {
    return "Advanced controls:" + QString(43, ' ') + "Press the" + QString(8, ' ') +
           "button in the bottom right corner";
}

}  // namespace

// With the customised hints the title bar has only a title and a close button, with no minimise or
// maximise.
DialogHelp::DialogHelp(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("Dialoghelp");
    setWindowTitle("Kreidon Synth HELP");
    setWindowIcon(programIcon());
    setModal(false);
    // The size is fixed to the client area that the twips layout was drawn for, so the controls
    // never shift.
    setFixedSize(kClientWidth, kClientHeight);
    buildControls();
}

void DialogHelp::buildControls() {
    // Created in tab order: "OK" first.
    QPushButton* ok = addButton(this, "OKButton", "OK", twipsRect(4680, 120, 1215, 375), QColor(255, 0, 0));
    connect(ok, &QPushButton::clicked, this, &QWidget::hide);

    addPicture(this, "piclogo", ":/assets/logo.png", twipsRect(360, 240, 2895, 615));
    addLabel(this, "Label2", "HELP", twipsRect(3600, 360, 735, 375), kDarkYellow, 13.5);
    addLabel(this, "Label1", "Press play and draw a picture", twipsRect(360, 1080, 3855, 495), kLightGrey, 13.5);
    addLabel(this, "Label3", "Pick a colour", twipsRect(360, 1560, 4215, 495), kBlack, 12);
    addLabel(this, "Label4", "Grey is a good one to start with", twipsRect(360, 1920, 3735, 375), kBlack, 12);
    addLabel(this, "Label7", "Draw on the Kreidon", twipsRect(360, 2280, 4935, 375), kBlack, 12);
    addLabel(this, "Label12", "Press ", twipsRect(360, 2760, 4935, 375), kBlack, 12);
    addPicture(this, "Pickeys", ":/assets/keyboard.png", twipsRect(1080, 2760, 1335, 375));
    addLabel(this, "Label11", "to play the synth with your keyboard", twipsRect(360, 3120, 4935, 375), kBlack, 12);
    addLabel(this, "Label8", advancedText(), twipsRect(360, 3840, 5175, 855), kLightGrey, 12, Qt::AlignLeft, true);

    // Its rectangle lies wholly inside Label8's, over the run of eight blanks that the text leaves
    // after "Press the".
    QPushButton* wide = addButton(this, "Command2", ">", twipsRect(1440, 4200, 255, 315), QColor(224, 224, 224));
    wide->raise();  // above the label whose gap it fills
    connect(wide, &QPushButton::clicked, this, &DialogHelp::widenRequested);

    addLabel(this, "Label6", "NOTE:", twipsRect(360, 5040, 4215, 375), kLightGrey, 12);
    addLabel(this, "Label5", "Avoid using RED and PINK if you are new to Kreidon synth 3",
             twipsRect(360, 5400, 4215, 735), kLightGrey, 12, Qt::AlignLeft, true);
    addLabel(this, "Label9", QString("e-mail: ") + contacts::kMail, twipsRect(240, 6360, 5535, 375), kBlack, 12,
             Qt::AlignHCenter);
    addLabel(this, "Label10", QString("web: ") + contacts::kWeb, twipsRect(240, 6720, 5535, 375), kBlack, 12,
             Qt::AlignHCenter);
    // Only the two buttons join the tab chain: the pictures refuse focus and the labels take none.
    setTabOrder(ok, wide);
    ok->setFocus();

    // The outline leaves "OK" outside, in a notch at the top right.
    lines_.add({{120, 120}, {4560, 120}, {4560, 600}, {5880, 600}, {5880, 7200}, {120, 7200}, {120, 120}});
    lines_.add({{3480, 240}, {4440, 240}, {4440, 840}, {3480, 840}, {3480, 240}});  // around "HELP"
    // These lines are one pixel wide and black, the defaults of DialogLines::add, and their points
    // are in twips like the control rectangles.
    lines_.add({{360, 1440}, {4080, 1440}});
    lines_.add({{4560, 720}, {5760, 720}});
    lines_.add({{240, 3720}, {5760, 3720}});
    lines_.add({{240, 4680}, {5760, 4680}});
    lines_.add({{240, 4920}, {5760, 4920}, {5760, 6240}, {240, 6240}, {240, 4920}});  // around the note
}

void DialogHelp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The fill comes first and the lines go over it; the transparent labels are child widgets that
    // paint after this, so they sit above both.
    painter.fillRect(rect(), kDarkRed);
    lines_.paint(painter);
}

}  // namespace ks
