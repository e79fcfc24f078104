/*
 * Creates every panel slider from the parameter table. The two member tables pair each control
 * name with its member. The static_asserts check, at build time, that these tables list the same
 * controls in the same order as `kStepRowParameters` and `kSingleSliderParameters`. The
 * constructor and the index accessors can then walk both tables by the same index. A parameter
 * added to one table but not the other stops the build.
 */
#include "panel/ControlPanel.h"

#include <cstddef>

namespace ks {
namespace {

// `createdWith` becomes the slider's starting value.
Slider sliderOf(const PanelParameter& p) {
    return Slider(p.min, p.max, p.createdWith, p.smallChange, p.largeChange, p.tickEvery);
}

// The members in the table's order, each beside the control name its entry gives it.
template <typename T>
struct Member {
    std::string_view control;
    T ControlPanel::*member;
};
constexpr Member<StepRow> kRowMembers[] = {
    {"Slidertone", &ControlPanel::Slidertone},     {"Slidertl1", &ControlPanel::Slidertl1},
    {"Sliderw21", &ControlPanel::Sliderw21},       {"Slideramsp1", &ControlPanel::Slideramsp1},
    {"Slideramsp21", &ControlPanel::Slideramsp21}, {"Sliderfm1", &ControlPanel::Sliderfm1},
    {"VScroll1", &ControlPanel::VScroll1},         {"slider1", &ControlPanel::slider1}};
constexpr Member<Slider> kSingleMembers[] = {{"Slider6", &ControlPanel::Slider6},
                                             {"Slider9", &ControlPanel::Slider9},
                                             {"sltempo", &ControlPanel::sltempo},
                                             {"Sliderdraw", &ControlPanel::Sliderdraw}};

template <typename T, std::size_t N, std::size_t M>
constexpr bool followsTheTable(const Member<T> (&members)[N], const std::array<const PanelParameter*, M>& table) {
    // A length mismatch fails before any name is compared.
    if (N != M) return false;
    for (std::size_t i = 0; i < N; ++i)
        if (members[i].control != table[i]->control) return false;
    return true;
}
static_assert(followsTheTable(kRowMembers, kStepRowParameters));
static_assert(followsTheTable(kSingleMembers, kSingleSliderParameters));

}  // namespace

ControlPanel::ControlPanel() {
    for (std::size_t i = 0; i < kStepRowParameters.size(); ++i)
        (this->*kRowMembers[i].member).fill(sliderOf(*kStepRowParameters[i]));
    for (std::size_t i = 0; i < kSingleSliderParameters.size(); ++i)
        this->*kSingleMembers[i].member = sliderOf(*kSingleSliderParameters[i]);
}

// `row` must be 0..7 and `index` must be 0..3; neither is checked.
StepRow& ControlPanel::stepRow(int row) { return this->*kRowMembers[row].member; }
const StepRow& ControlPanel::stepRow(int row) const { return this->*kRowMembers[row].member; }
Slider& ControlPanel::singleSlider(int index) { return this->*kSingleMembers[index].member; }
const Slider& ControlPanel::singleSlider(int index) const { return this->*kSingleMembers[index].member; }

std::array<StepRow*, 8> ControlPanel::stepRows() {
    std::array<StepRow*, 8> rows;
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = &stepRow(static_cast<int>(i));
    return rows;
}

}  // namespace ks
