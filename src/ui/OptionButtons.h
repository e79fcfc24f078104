#pragma once
#include <QPushButton>
#include <QString>
#include <vector>

#include "panel/OptionGroup.h"

namespace ks {

// An option group drawn as push buttons that stay down while selected.
class OptionButtons {
public:
    OptionButtons(OptionGroup& model, QWidget* parent, const QStringList& captions);
    QPushButton* button(int i) { return buttons_[i]; }
    int count() const { return static_cast<int>(buttons_.size()); }

private:
    void sync();
    OptionGroup& model_;
    std::vector<QPushButton*> buttons_;
};

}  // namespace ks
