#pragma once
#include <array>
#include <cstdint>

#include "engine/EngineEvent.h"
#include "panel/ControlPanel.h"

namespace ks {

// Every panel value the sound reads, taken at one moment: the step rows, the length, the
// second tone's offset and the tempo. A reset, an opened document, an undo or a redo reaches
// the engine as one of these, so that no step ever plays a column half changed.
struct PanelImage {
    std::array<std::array<std::int16_t, kSteps>, kStepRowCount> rows{};
    std::int16_t Slider6 = 0, Slider9 = 0, sltempo = 0;

    void capture(ControlPanel& panel) {
        const auto stepRows = panel.stepRows();
        for (int r = 0; r < kStepRowCount; ++r)
            for (int i = 0; i < kSteps; ++i) rows[r][i] = static_cast<std::int16_t>((*stepRows[r])[i].value());
        Slider6 = static_cast<std::int16_t>(panel.Slider6.value());
        Slider9 = static_cast<std::int16_t>(panel.Slider9.value());
        sltempo = static_cast<std::int16_t>(panel.sltempo.value());
    }
    // Values out of a slider's range leave it as it was, as a single change would.
    void applyTo(ControlPanel& panel) const {
        const auto stepRows = panel.stepRows();
        for (int r = 0; r < kStepRowCount; ++r)
            for (int i = 0; i < kSteps; ++i) (*stepRows[r])[i].setValue(rows[r][i]);
        panel.Slider6.setValue(Slider6);
        panel.Slider9.setValue(Slider9);
        panel.sltempo.setValue(sltempo);
    }
};

}  // namespace ks
