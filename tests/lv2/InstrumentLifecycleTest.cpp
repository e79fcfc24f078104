// Made, played and freed a hundred times at the three rates, through the host's whole cycle
// (instantiate, connect, activate, run with every kind of event, deactivate, cleanup). The
// sanitizer build runs this with LeakSanitizer on: nothing may be left behind, and nothing
// touched after it was freed.
#include <gtest/gtest.h>

#include "Performance.h"

using namespace ks::test;

TEST(InstrumentLifecycle, AHundredInstancesMadePlayedAndFreed) {
    const double rates[] = {22050, 44100, 48000};
    for (int i = 0; i < 100; ++i) {
        const double rate = rates[i % 3];
        PluginHost host(lv2World(), kInstrumentUri, rate, 256);
        ASSERT_TRUE(host.ok()) << "instance " << i << " at " << rate << " Hz";
        host.run(256, {HostEvent::transport(0, 1, 0.0, 120.0), HostEvent::note(10, 64), HostEvent::get(20)});
        host.setControl("tempoMs", 90);
        host.run(200, {HostEvent::note(0, 64, false), HostEvent::transport(100, 1, 8.0, 133.0)});
        host.run(77, {HostEvent::bytes(3, {0xFA}), HostEvent::bytes(4, {0xF8}), HostEvent::transport(50, 0, std::nullopt, std::nullopt)});
        EXPECT_EQ(host.heard().size(), 533u);
    }
}
