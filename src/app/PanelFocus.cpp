/*
 * Keyboard focus for the panel's controls: the constructor chains one Tab order through the panel
 * and turns the colour swatches into a single Tab stop. Within the palette, only the swatch of the
 * pen in use takes Tab; arrows, Home, End and digits move between swatches, picking the pen as
 * they go. showWidth takes controls out of the Tab order while they lie beyond the visible width,
 * and puts them back when they return. The filter depends on swatches_ keeping the left-to-right
 * order built in the constructor.
 */
#include "app/PanelFocus.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

#include "app/ControlNames.h"
#include "app/PanelLayout.h"
#include "keyboard/qt/KeyboardPicture.h"
#include "ui/LampWidget.h"
#include "ui/OptionButtons.h"
#include "ui/SliderWidget.h"

namespace ks {
namespace {

// Dynamic property holding a control's own focus policy while it is out of view; it is valid only
// while the control is hidden from Tab.
const char* const kPolicyInView = "ksFocusPolicyInView";

// The first widget with that object name, or null; the Tab order later drops any nulls this
// leaves.
template <typename W>
W* named(const std::vector<W*>& widgets, const char* name) {
    for (W* w : widgets)
        if (w->objectName() == name) return w;
    return nullptr;
}

}  // namespace

PanelFocus::PanelFocus(const PanelControls& c, std::function<int()> penSwatch, std::function<void(int)> pickPen,
                       QObject* parent)
    : QObject(parent), penSwatch_(std::move(penSwatch)), pickPen_(std::move(pickPen)) {
    for (LampWidget* l : c.lamps)
        if (l->objectName().startsWith("lblcolor")) swatches_.push_back(l);
    // Swatch positions run left to right, so position 0 is the leftmost and the arrow keys follow
    // the screen.
    std::sort(swatches_.begin(), swatches_.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    for (LampWidget* s : swatches_) {
        s->setFocusPolicy(Qt::TabFocus);  // Qt orders only controls that take the focus
        s->installEventFilter(this);
    }
    // A click on a button does its command and leaves the keys where they were.
    for (QPushButton* b : c.buttons) b->setFocusPolicy(Qt::TabFocus);
    showGrid_ = named(c.buttons, "Command2");

    // Top to bottom, left to right within a row, as the panel reads.
    std::vector<QWidget*> order;
    for (const char* name : {"cmdnew", "cmdreset", "cmdhelp", "cmdexit"}) order.push_back(named(c.buttons, name));
    order.push_back(named(c.sliders, "Slider9"));
    for (const char* name : {"cmdplay", "cmdstop"}) order.push_back(named(c.buttons, name));
    order.push_back(named(c.sliders, "sltempo"));
    order.push_back(c.keys);
    for (int i = 0; i < c.optraw->count(); ++i) order.push_back(c.optraw->button(i));
    // Remembered so the swatches can be kept out of panelControls_, since their focus policies are
    // managed by makeStop alone.
    const std::size_t paletteAt = order.size();
    order.insert(order.end(), swatches_.begin(), swatches_.end());
    for (const char* name : {"Command2", "Command3"}) order.push_back(named(c.buttons, name));
    order.push_back(named(c.sliders, "Slider6"));
    // The grid's sliders row by row, each from the first step to the last, as they were made.
    for (SliderWidget* s : c.sliders)
        if (std::find(order.begin(), order.end(), s) == order.end()) order.push_back(s);
    // A name that no control has leaves a null, and setTabOrder must not receive one.
    order.erase(std::remove(order.begin(), order.end(), nullptr), order.end());
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

    for (std::size_t i = 0; i < order.size(); ++i)
        if (i < paletteAt || i >= paletteAt + swatches_.size()) panelControls_.push_back(order[i]);
    // With no swatch matching the pen, the first swatch becomes the stop, so Tab can still reach
    // the palette.
    makeStop(std::max(0, penPosition()));
}

void PanelFocus::showWidth(int width) {
    QWidget* focused = nullptr;
    for (QWidget* w : panelControls_) {
        // A control counts as out of view once its left edge reaches the width; for example, at
        // width 400 a control at x 400 is hidden.
        const bool inView = w->geometry().left() < width;
        const QVariant kept = w->property(kPolicyInView);
        if (inView && kept.isValid()) {
            w->setFocusPolicy(static_cast<Qt::FocusPolicy>(kept.toInt()));
            w->setProperty(kPolicyInView, QVariant());
        } else if (!inView && !kept.isValid()) {
            w->setProperty(kPolicyInView, static_cast<int>(w->focusPolicy()));
            w->setFocusPolicy(Qt::NoFocus);
            if (w->hasFocus()) focused = w;
        }
    }
    // The focus leaves what goes out of view for the button that brings it back.
    if (focused && showGrid_) showGrid_->setFocus(Qt::OtherFocusReason);
}

// Matches the swatch named after the pen's number, for example "lblcolor(3)" when penSwatch_
// returns 3; gives -1 when none matches.
int PanelFocus::penPosition() const {
    const QString name = QString("lblcolor(%1)").arg(penSwatch_());
    for (std::size_t p = 0; p < swatches_.size(); ++p)
        if (swatches_[p]->objectName() == name) return static_cast<int>(p);
    return -1;
}

int PanelFocus::positionOf(QObject* swatch) const {
    const auto at = std::find(swatches_.begin(), swatches_.end(), swatch);
    return at == swatches_.end() ? -1 : static_cast<int>(at - swatches_.begin());
}

// Exactly one swatch, the one at position, is a Tab stop; an out-of-range position leaves none.
void PanelFocus::makeStop(int position) {
    for (std::size_t p = 0; p < swatches_.size(); ++p)
        swatches_[p]->setFocusPolicy(static_cast<int>(p) == position ? Qt::TabFocus : Qt::NoFocus);
}

void PanelFocus::pick(int position, Qt::FocusReason reason) {
    if (position < 0 || position >= static_cast<int>(swatches_.size())) return;
    LampWidget* swatch = swatches_[position];
    // Checked before the pick, so a click leaves the focus wherever it was unless it was already
    // in the palette.
    const bool paletteHasFocus =
        std::any_of(swatches_.begin(), swatches_.end(), [](QWidget* s) { return s->hasFocus(); });
    // The pen changes only when the swatch's name resolves to a row member.
    if (const auto member = rowMemberOf(swatch->objectName())) pickPen_(member->index);
    makeStop(position);
    if (paletteHasFocus) swatch->setFocus(reason);
}

bool PanelFocus::eventFilter(QObject* watched, QEvent* event) {
    const int position = positionOf(watched);
    if (position < 0) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        // A swatch is clicked as a button is: the left button released over it.
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
        pick(position, Qt::MouseFocusReason);
        return true;
    case QEvent::FocusIn: {
        // Tab comes to the swatch of the pen in use, whatever changed the pen since (a document opened).
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const int pen = penPosition();
        // A Tab can still land on a swatch that stopped being the pen, for example when a document
        // opens; it is moved on to the pen's swatch, as when the pen is at 3 and Tab lands on 0.
        if (pen < 0 || pen == position || (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)) break;
        makeStop(pen);
        swatches_[pen]->setFocus(reason);
        break;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) break;
        // Arrows stay clamped to the ends: Left at 0 stays at 0, and Right at last stays at last.
        const int last = static_cast<int>(swatches_.size()) - 1;
        int to = -1;
        switch (key->key()) {
        case Qt::Key_Left: case Qt::Key_Up: to = std::max(0, position - 1); break;
        case Qt::Key_Right: case Qt::Key_Down: to = std::min(last, position + 1); break;
        case Qt::Key_Home: to = 0; break;
        case Qt::Key_End: to = last; break;
        case Qt::Key_Space: case Qt::Key_Return: case Qt::Key_Enter: to = position; break;
        default:
            // Digit keys pick by position from one: Key_5 gives 4, which becomes 3 when there are
            // only four swatches.
            if (key->key() >= Qt::Key_1 && key->key() <= Qt::Key_8) to = std::min(last, key->key() - Qt::Key_1);
        }
        if (to < 0) break;
        pick(to, Qt::OtherFocusReason);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ks
