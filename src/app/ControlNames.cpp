// Names a screen reader reads for every control of the main window.
#include "app/ControlNames.h"

#include <QRegularExpression>
#include <QWidget>

#include "panel/PanelParameters.h"

namespace ks {
namespace {

struct Role { const char* objectName; const char* spoken; };

// Controls that are one of a row: "<name>(<index>)". The sliders' rows are named by the
// panel's table of parameters.
const Role kRows[] = {
    {"Picture4", "Position lamp"},
    {"picon", "Tone lamp"},
};

const Role kSingles[] = {
    {"Picture3", "Run lamp"},
    {"cmdplay", "Play"},                   {"cmdstop", "Stop"},
    {"cmdreset", "Reset pattern"},         {"cmdnew", "New drawing"},
    {"cmdhelp", "Help"},                   {"cmdexit", "Exit"},
    {"Command2", "Show the sequencer"},    {"Command3", "Hide the sequencer"},
    {"optraw(0)", "Draw mode 1, current step"}, {"optraw(1)", "Draw mode 2, step under the pen"},
    {"Picdraw", "Drawing board"},          {"Pickeys", "Keyboard: keys Z to M play notes"},
    {"WPB1", "Oscilloscope, oscillator 1"}, {"Picture1", "Oscilloscope, oscillator 2"},
    {"o1VU", "Level meter, oscillator 1"}, {"Picture2", "Level meter, oscillator 2"},
    {"piclogo", "Kreidon Synth logo"},
};

const char* kSwatches[8] = {"grey, draws Tone", "light blue, draws Osc1", "light green, draws Osc2",
                            "light cyan, draws AM1", "light red, draws FM", "light magenta, draws VOL",
                            "yellow, draws AM2", "white, draws Decay"};

QString plainName(const PanelParameter& p) { return QString::fromUtf8(p.name.data(), qsizetype(p.name.size())); }

QString spokenName(const QString& objectName) {
    for (const auto& r : kSingles)
        if (objectName == r.objectName) return r.spoken;
    if (const PanelParameter* p = parameterOfControl(objectName.toStdString())) return plainName(*p);
    static const QRegularExpression indexed(R"(^(\w+)\((\d+)\)$)");
    const auto m = indexed.match(objectName);
    if (!m.hasMatch()) return {};
    const int i = m.captured(2).toInt();
    if (m.captured(1) == "lblcolor" && i >= 0 && i < 8) return QString("Pen colour %1").arg(kSwatches[i]);
    const QString row = m.captured(1);
    if (const PanelParameter* p = parameterOfControl(row.toStdString())) return QString("%1, step %2").arg(plainName(*p)).arg(i + 1);
    for (const auto& r : kRows)
        if (row == r.objectName) return QString("%1, step %2").arg(r.spoken).arg(i + 1);
    return {};
}

}  // namespace

void nameControls(QWidget* surface) {
    for (QWidget* w : surface->findChildren<QWidget*>()) {
        const QString name = spokenName(w->objectName());
        if (!name.isEmpty()) w->setAccessibleName(name);
    }
}

}  // namespace ks
