#pragma once
#include <string>

namespace ks::test {

// Prints a measured figure and appends it, with the test's name and the time, to
// figures.txt in the build directory (the folder above the test executable).
void reportFigure(const std::string& line);

}  // namespace ks::test
