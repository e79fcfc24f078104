#pragma once
#include <functional>
#include <vector>

namespace ks {

// Exclusive option buttons: exactly one member is selected at any time.
class OptionGroup {
public:
    using Listener = std::function<void(int)>;

    OptionGroup(int members, int selected) : members_(members), selected_(selected) {}

    int members() const { return members_; }
    int selected() const { return selected_; }
    bool isSelected(int i) const { return i == selected_; }
    // Selecting a member deselects the others; an index outside the group is refused.
    bool select(int i);
    void listen(Listener l) { listeners_.push_back(std::move(l)); }

private:
    int members_;
    int selected_;
    std::vector<Listener> listeners_;
};

}  // namespace ks
