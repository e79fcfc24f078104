#pragma once
#include <functional>
#include <string>
#include <vector>

namespace ks {

// One trackbar's model: an integer Value kept between Min and Max. The model is
// the only store of the value; widgets listen and mirror it.
class Slider {
public:
    using Listener = std::function<void(int)>;

    Slider() = default;
    Slider(int min, int max, int value, int smallChange, int largeChange, int tickEvery);

    int min() const { return min_; }
    int max() const { return max_; }
    int value() const { return value_; }
    int smallChange() const { return smallChange_; }
    int largeChange() const { return largeChange_; }
    int tickEvery() const { return tickEvery_; }   // 0: no tick marks

    bool accepts(int v) const { return v >= min_ && v <= max_; }
    // Refuses (returns false, keeps the old value) anything outside Min..Max.
    bool setValue(int v);
    int clamp(int v) const { return v < min_ ? min_ : (v > max_ ? max_ : v); }

    // Called after every change of Value, whoever made it.
    void listen(Listener l) { listeners_.push_back(std::move(l)); }

private:
    int min_ = 0, max_ = 0, value_ = 0, smallChange_ = 1, largeChange_ = 1, tickEvery_ = 0;
    std::vector<Listener> listeners_;
};

}  // namespace ks
