// Writes the instrument's Turtle from its template at build time: the slider ports from the
// parameter table (range, start value, names) and the toggles' defaults, so that what a host
// shows is what the program uses.
//   ks-lv2-turtle <template> <output>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "lv2/PluginPorts.h"

using namespace ks;
using namespace ks::lv2;

namespace {

// Builds one Turtle port block per kSliderPorts entry. Each block begins with " , [", so the
// result continues a port list the template has already opened. Indexes count up from kFirstSlider
// to match the Port enum: with three sliders, the ports are 7, 8 and 9.
std::string sliderPorts() {
    std::ostringstream out;
    for (std::size_t i = 0; i < kSliderPorts.size(); ++i) {
        const SliderPort& port = kSliderPorts[i];
        const PanelParameter& p = *port.parameter;
        // key, name and about go between quotes unescaped, so they must contain no double quote or
        // backslash for the Turtle to parse.
        out << " , [\n"
            << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
            << "\t\tlv2:index " << kFirstSlider + i << " ;\n"
            << "\t\tlv2:symbol \"" << p.key << "\" ;\n"
            << "\t\tlv2:name \"" << p.name << "\" ;\n"
            << "\t\trdfs:comment \"" << p.about << "\" ;\n"
            << "\t\tlv2:portProperty lv2:integer ;\n"
            << "\t\tlv2:default " << startValue(port) << " ;\n"
            << "\t\tlv2:minimum " << p.min << " ;\n"
            << "\t\tlv2:maximum " << p.max;
        // The unit is optional; tempo's "ms", for example, yields units:unit units:ms.
        if (!port.unit.empty()) out << " ;\n\t\tunits:unit units:" << port.unit;
        out << "\n\t]";
    }
    return out.str();
}

// Replaces only the first occurrence of the marker; returns false when it is absent, which main
// treats as a failure.
bool replace(std::string& text, const std::string& marker, const std::string& with) {
    const auto at = text.find(marker);
    if (at == std::string::npos) return false;
    text.replace(at, marker.size(), with);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: ks-lv2-turtle <template> <output>\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    // Checked after the copy, so a missing or unreadable template is caught here.
    if (!in) {
        std::cerr << "ks-lv2-turtle: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::string ttl = text.str();
    // All three markers must be present; the || chain stops at the first one missing, and then no
    // output file is written.
    if (!replace(ttl, "%SLIDER_PORTS%", sliderPorts()) ||
        !replace(ttl, "%FOLLOW_HOST_TEMPO%", kFollowHostTempoDefault ? "1" : "0") ||
        !replace(ttl, "%FOLLOW_MIDI_CLOCK%", kFollowMidiClockDefault ? "1" : "0")) {
        std::cerr << "ks-lv2-turtle: a marker is missing from " << argv[1] << "\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::trunc);
    out << ttl;
    out.close();
    // Checked after close, so a failed final flush is reported as well.
    if (!out) {
        std::cerr << "ks-lv2-turtle: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
