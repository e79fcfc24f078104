/*
 * `select` refuses indexes outside the group and notifies listeners only on a real change.
 */
#include "panel/OptionGroup.h"

namespace ks {

bool OptionGroup::select(int i) {
    if (i < 0 || i >= members_) return false;
    if (i == selected_) return true;
    selected_ = i;
    for (auto& l : listeners_) l(i);
    return true;
}

}  // namespace ks
