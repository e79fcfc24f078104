#pragma once
#include <functional>
#include <vector>

#include "panel/Colour.h"

namespace ks {

// A picture box used only for its BackColor (run, position, tone and key lamps; swatches).
class Lamp {
public:
    using Listener = std::function<void(Colour)>;
    explicit Lamp(Colour c = colours::black) : colour_(c) {}
    Colour colour() const { return colour_; }
    void setColour(Colour c) {
        if (c == colour_) return;
        colour_ = c;
        for (auto& l : listeners_) l(c);
    }
    void listen(Listener l) { listeners_.push_back(std::move(l)); }

private:
    Colour colour_;
    std::vector<Listener> listeners_;
};

}  // namespace ks
