/*
 * Mirrors an option group as checkable push buttons: a click selects its index in the model, and
 * each model change resets every button's checked state from isSelected.
 */
#include "ui/OptionButtons.h"

namespace ks {

OptionButtons::OptionButtons(OptionGroup& model, QWidget* parent, const QStringList& captions) : model_(model) {
    for (int i = 0; i < model.members(); ++i) {
        // Captions past the list's end fall back to one-based numbers: with three captions the
        // fourth button reads 4.
        auto* b = new QPushButton(i < captions.size() ? captions[i] : QString::number(i + 1), parent);
        b->setCheckable(true);
        // Tab focus only, so a click does not take the keyboard focus.
        b->setFocusPolicy(Qt::TabFocus);
        QObject::connect(b, &QPushButton::clicked, b, [this, i] {
            model_.select(i);
            sync();  // a click on the selected button leaves it down
        });
        buttons_.push_back(b);
    }
    model_.listen([this](int) { sync(); });
    sync();
}

void OptionButtons::sync() {
    for (int i = 0; i < count(); ++i) buttons_[i]->setChecked(model_.isSelected(i));
}

}  // namespace ks
