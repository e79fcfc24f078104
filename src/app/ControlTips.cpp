// What each control of the main window does, in a few words, for its tooltip.
#include "app/ControlTips.h"

#include <QWidget>

#include "app/ControlNames.h"
#include "panel/PanelParameters.h"
#include "ui/SliderWidget.h"

namespace ks {
namespace {

// Pairs a control's object name with its tooltip text; the name must match exactly.
struct Tip { const char* objectName; const char* text; };

// Checked first, against the whole object name. The draw modes' names carry an index, but because
// they are listed here whole they never reach the row lookup.
const Tip kSingles[] = {
    {"cmdplay", "Play: starts the sequence at step 1."},
    {"cmdstop", "Stop: stops the sequence."},
    {"cmdreset", "Reset: puts the pattern back: tones, waves, AM and FM 0, volume 90, decay 0, length 32."},
    {"cmdnew", "New: clears the drawing board at once; the pattern stays.\nUndo (Ctrl+Z) brings the drawing back."},
    {"cmdhelp", "Help: shows what the controls do (F1, Ctrl+H)."},
    {"cmdexit", "Exit: ends the program after a question (Alt+X, Ctrl+Q)."},
    {"Command2", "Shows the sequencer's grid of steps."},
    {"Command3", "Hides the sequencer's grid of steps."},
    {"optraw(0)", "Draw mode 1: the pen writes into the step about to play."},
    {"optraw(1)", "Draw mode 2: the pen writes into the step under it."},
    {"Picture3", "Run lamp: green while the sequence plays."},
    {"Picdraw", "Drawing board: draw with the left button.\n"
                "The pen's colour chooses what it writes, the draw mode the step, the height the value:\n"
                "low at the top, high at the bottom."},
    {"WPB1", "Oscilloscope: the wave of oscillator 1."},
    {"Picture1", "Oscilloscope: the wave of oscillator 2."},
    {"o1VU", "Level meter of oscillator 1."},
    {"Picture2", "Level meter of oscillator 2."},
};

// Members of a row of lamps, "<name>(<index>)": %1 is the step, counted from 1.
const Tip kRows[] = {
    {"picon", "Tone lamp of step %1: green when the step played a tone."},
    {"Picture4", "Position lamp of step %1: red at the step that plays next."},
};

// Finds a tooltip for any control that is not a panel slider, or returns empty. Whole names are
// tried first. Otherwise the name must be "<row>(<index>)". For a palette swatch, "lblcolor(1)"
// gives the plain name of the entry it draws plus "light blue". A swatch index outside 0..7 gives
// empty. Lamp rows print the step as index + 1, so "picon(0)" reads step 1.
QString tipOf(const QString& objectName) {
    for (const auto& t : kSingles)
        if (objectName == t.objectName) return t.text;
    const auto member = rowMemberOf(objectName);
    if (!member) return {};
    const auto& [row, i] = *member;
    if (row == "lblcolor") {
        const PanelParameter* p = parameterOfSwatch(i);
        if (!p) return {};
        // Both %1 markers take the same first argument, so the parameter's name appears twice.
        return QString("%1 pen (%2): click it, then draw on the board to write %1.")
            .arg(plainName(*p), swatchColour(i));
    }
    for (const auto& r : kRows)
        if (row == r.objectName) return QString(r.text).arg(i + 1);
    return {};
}

}  // namespace

// Each slider gets its name, unit and description through describe(). The continue means a slider
// never gets a tipOf tooltip, even one that is not a panel slider. Other widgets get a tooltip
// only when tipOf returns text, so any tooltip they already have stays.
void describeControls(QWidget* surface) {
    for (QWidget* w : surface->findChildren<QWidget*>()) {
        if (auto* slider = qobject_cast<SliderWidget*>(w)) {
            if (const PanelParameter* p = parameterOfSlider(w->objectName()))
                slider->describe(sliderName(w->objectName()), unitOf(*p), aboutOf(*p));
            continue;
        }
        const QString tip = tipOf(w->objectName());
        if (!tip.isEmpty()) w->setToolTip(tip);
    }
}

}  // namespace ks
