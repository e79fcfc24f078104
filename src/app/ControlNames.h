#pragma once
#include <QString>
#include <optional>

#include "panel/Colour.h"

class QWidget;

namespace ks {

struct PanelParameter;

// Gives every control on the main window's panel the name a screen reader reads for it.
void nameControls(QWidget* surface);

// A member of a row of controls, "Slidertone(4)": the row's name and the index; none for a
// name without an index.
struct RowMember {
    QString row;
    int index;
};
std::optional<RowMember> rowMemberOf(const QString& objectName);

// The entry of the panel's table that a slider of the panel sets ("Slidertone(4)": Tone), or null.
const PanelParameter* parameterOfSlider(const QString& objectName);
// A slider of the panel in plain words, steps counted from 1: "Tone of step 5", "Tempo";
// empty for any other control.
QString sliderName(const QString& objectName);

// The entry a palette swatch's pen draws (0..7, in the order of the swatches' indexes), or null.
const PanelParameter* parameterOfSwatch(int swatch);
// The colour of a palette swatch in words: "light blue".
QString swatchColour(int swatch);
// The entry the pen of this colour draws, or null for a colour of no swatch.
const PanelParameter* parameterOfPen(Colour pen);
// The step of the history a stroke with this pen makes: "Stroke with the Tone pen".
QString strokeName(Colour pen);

// A parameter's plain name, unit and what it does, as Qt text.
QString plainName(const PanelParameter& p);
QString unitOf(const PanelParameter& p);
QString aboutOf(const PanelParameter& p);

}  // namespace ks
