// Names for the controls of the main window: what a screen reader reads, and the plain
// words for the panel's sliders and pens that the history and the tooltips use.
#include "app/ControlNames.h"

#include <QRegularExpression>
#include <QWidget>
#include <algorithm>

#include "panel/ControlPanel.h"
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

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The palette's swatches by index: their colour, the caption under them and the entry of
// the table their pen draws (the row of their colour in the drawing's map).
struct Swatch { const char* colour; const char* caption; const PanelParameter* draws; };
const Swatch kSwatches[8] = {
    {"grey", "Tone", &parameters::tone},          {"light blue", "Osc1", &parameters::wave1},
    {"light green", "Osc2", &parameters::wave2},  {"light cyan", "AM1", &parameters::amSpeed1},
    {"light red", "FM", &parameters::fmSpeed},    {"light magenta", "VOL", &parameters::volume},
    {"yellow", "AM2", &parameters::amSpeed2},     {"white", "Decay", &parameters::decay}};

QString spokenName(const QString& objectName) {
    for (const auto& r : kSingles)
        if (objectName == r.objectName) return r.spoken;
    if (const PanelParameter* p = parameterOfControl(objectName.toStdString())) return plainName(*p);
    const auto member = rowMemberOf(objectName);
    if (!member) return {};
    const auto& [row, i] = *member;
    if (row == "lblcolor" && i >= 0 && i < 8)
        return QString("Pen colour %1, draws %2").arg(kSwatches[i].colour, kSwatches[i].caption);
    if (const PanelParameter* p = parameterOfControl(row.toStdString())) return QString("%1, step %2").arg(plainName(*p)).arg(i + 1);
    for (const auto& r : kRows)
        if (row == r.objectName) return QString("%1, step %2").arg(r.spoken).arg(i + 1);
    return {};
}

}  // namespace

QString plainName(const PanelParameter& p) { return fromView(p.name); }
QString unitOf(const PanelParameter& p) { return fromView(p.unit); }
QString aboutOf(const PanelParameter& p) { return fromView(p.about); }

std::optional<RowMember> rowMemberOf(const QString& objectName) {
    static const QRegularExpression indexed(R"(^(\w+)\((\d+)\)$)");
    const auto m = indexed.match(objectName);
    if (!m.hasMatch()) return std::nullopt;
    return RowMember{m.captured(1), m.captured(2).toInt()};
}

const PanelParameter* parameterOfSlider(const QString& objectName) {
    const auto member = rowMemberOf(objectName);
    const PanelParameter* p = parameterOfControl((member ? member->row : objectName).toStdString());
    // A row's members carry a step's index, a single slider none.
    const bool isRow = std::find(kStepRowParameters.begin(), kStepRowParameters.end(), p) != kStepRowParameters.end();
    if (!p || isRow != member.has_value() || (member && (member->index < 0 || member->index >= kSteps)))
        return nullptr;
    return p;
}

QString sliderName(const QString& objectName) {
    const PanelParameter* p = parameterOfSlider(objectName);
    if (!p) return {};
    const auto member = rowMemberOf(objectName);
    return member ? QString("%1 of step %2").arg(plainName(*p)).arg(member->index + 1) : plainName(*p);
}

const PanelParameter* parameterOfSwatch(int swatch) {
    return swatch >= 0 && swatch < 8 ? kSwatches[swatch].draws : nullptr;
}

QString swatchColour(int swatch) { return swatch >= 0 && swatch < 8 ? kSwatches[swatch].colour : ""; }

const PanelParameter* parameterOfPen(Colour pen) {
    for (int i = 0; i < 8; ++i)
        if (kPalette[i] == pen) return kSwatches[i].draws;
    return nullptr;
}

QString strokeName(Colour pen) {
    const PanelParameter* p = parameterOfPen(pen);
    return p ? QString("Stroke with the %1 pen").arg(plainName(*p)) : QString("Stroke");
}

void nameControls(QWidget* surface) {
    for (QWidget* w : surface->findChildren<QWidget*>()) {
        const QString name = spokenName(w->objectName());
        if (!name.isEmpty()) w->setAccessibleName(name);
    }
}

}  // namespace ks
