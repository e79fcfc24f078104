#include "panel/ControlPanel.h"

namespace ks {
namespace {

StepRow makeRow(int min, int max, int value, int small, int large, int ticks) {
    StepRow row;
    for (auto& s : row) s = Slider(min, max, value, small, large, ticks);
    return row;
}

}  // namespace

ControlPanel::ControlPanel()
    : Slidertone(makeRow(0, 24, 0, 1, 1, 0)),
      Slidertl1(makeRow(0, 7, 0, 1, 5, 1)),
      Sliderw21(makeRow(0, 7, 0, 1, 5, 1)),
      Slideramsp1(makeRow(0, 100, 0, 1, 5, 10)),
      Slideramsp21(makeRow(0, 100, 0, 1, 5, 10)),
      Sliderfm1(makeRow(0, 100, 0, 1, 5, 10)),
      VScroll1(makeRow(0, 100, 90, 1, 5, 10)),
      slider1(makeRow(0, 25, 0, 1, 5, 5)),
      Slider6(1, 32, 32, 1, 5, 1),
      Slider9(1, 24, 1, 1, 5, 1),
      sltempo(1, 1600, 1, 1, 5, 50),
      Sliderdraw(0, 31, 0, 1, 5, 1) {}

std::array<StepRow*, 8> ControlPanel::stepRows() {
    return {&Slidertone, &Slidertl1, &Sliderw21, &Slideramsp1, &Slideramsp21, &Sliderfm1, &VScroll1, &slider1};
}

}  // namespace ks
