/*
 * Builds the about window at a fixed size from the shared dialog controls and destroys it when it
 * closes. The constructor builds the controls first, and Form_Load then fills in the window title,
 * the title and the version. That order means the label pointers Form_Load writes through are
 * already set.
 */
#include "dialogs/FrmAbout.h"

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
const QColor kBlack(0, 0, 0);
}  // namespace

FrmAbout::FrmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("frmAbout");
    // Deleted on close, so no pointer to it may be kept after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(programIcon());
    setModal(false);
    setFixedSize(kClientWidth, kClientHeight);
    buildControls();
    Form_Load();
}

QString FrmAbout::versionLine() {
    // The three numbers are macros defined by the build, placed in order by "%1.%2.%3".
    return QString("Version %1.%2.%3").arg(KS_VERSION_MAJOR).arg(KS_VERSION_MINOR).arg(KS_VERSION_PATCH);
}

void FrmAbout::buildControls() {
    // Created in tab order: "OK" first. Escape rejects and Enter accepts; both close.
    QPushButton* ok = addButton(this, "cmdOK", "OK", twipsRect(4245, 2640, 1260, 345), QColor(192, 0, 0));
    // As the default button it takes Enter; accept then closes the dialog, which deletes it.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    addPicture(this, "piclogo", ":/assets/logo.png", twipsRect(240, 240, 2895, 615));
    addLabel(this, "Label2", contacts::kWeb, twipsRect(3360, 480, 2175, 225), kBlack, 9.75, Qt::AlignHCenter);
    lblTitle_ = addLabel(this, "lblTitle", QString(), twipsRect(1920, 1080, 2085, 360), kBlack, 12);
    lblVersion_ = addLabel(this, "lblVersion", QString(), twipsRect(1920, 1560, 1605, 225), kBlack, 8.25);
    addLabel(this, "lblDescription", contacts::kMail, twipsRect(1920, 2040, 2085, 330), kBlack, 8.25);
    addLabel(this, "lblDisclaimer", "Warning: Kreidon Synth is", twipsRect(240, 2640, 2175, 225), kBlack, 8.25);
    addLabel(this, "Label1", contacts::kCredit, twipsRect(240, 2880, 2775, 225), kBlack, 8.25);
    ok->setFocus();

    // The outline steps around the logo in the top-left corner.
    lines_.add({{3240, 240}, {5640, 240}, {5640, 3360}, {120, 3360}, {120, 960}, {3240, 960}, {3240, 240}});
    lines_.add({{3360, 360}, {5520, 360}});
    lines_.add({{3360, 840}, {5520, 840}});
    // A three-pixel light grey rule, drawn with round caps and joins as DialogLines does for pens
    // wider than one pixel.
    lines_.add({{240, 2520}, {5520, 2520}}, 3, QColor(192, 192, 192));
}

void FrmAbout::Form_Load() {
    setWindowTitle(QString("About ") + kAppTitle);
    lblVersion_->setText(versionLine());
    lblTitle_->setText(kAppTitle);
}

void FrmAbout::paintEvent(QPaintEvent*) {
    // The background is filled before the lines are drawn, so the lines stay visible.
    QPainter painter(this);
    painter.fillRect(rect(), kDarkRed);
    lines_.paint(painter);
}

}  // namespace ks
