#pragma once
#include <QWidget>

#include "sound/ScopeDisplay.h"

namespace ks {

// A scope (361 green points) or a level meter (one line in its band colour), painted
// from what the last waveform tick drew into the display model.
class ScopeView : public QWidget {
    Q_OBJECT
public:
    ScopeView(const ScopeDisplay& display, DisplayBox box, QWidget* parent = nullptr);
    DisplayBox box() const { return box_; }
    // Repaints when a tick has drawn since the last paint; called at display rate.
    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const ScopeDisplay& display_;
    DisplayBox box_;
    std::uint64_t painted_ = ~0ull;
};

}  // namespace ks
