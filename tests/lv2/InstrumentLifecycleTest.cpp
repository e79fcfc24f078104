// Made, played and freed a hundred times at the three rates, through the host's whole cycle
// (instantiate, connect, activate, run with every kind of event, pattern files loaded and
// replaced, a state saved and restored, deactivate, cleanup). The sanitizer build runs this
// with LeakSanitizer on: nothing may be left behind, and nothing touched after it was freed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "Performance.h"
#include "TestDocuments.h"

using namespace ks::test;

TEST(InstrumentLifecycle, AHundredInstancesMadePlayedAndFreed) {
    char folder[] = "/tmp/ks-lv2-lifecycle.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string first = std::string(folder) + "/first.ksynth", second = std::string(folder) + "/second.ksynth";
    std::ofstream(first, std::ios::binary) << ks::encodeDocumentBytes(busyDocument(1));
    std::ofstream(second, std::ios::binary) << ks::encodeDocumentBytes(busyDocument(2));
    const double rates[] = {22050, 44100, 48000};
    for (int i = 0; i < 100; ++i) {
        const double rate = rates[i % 3];
        PluginHost host(lv2World(), kInstrumentUri, rate, 256);
        ASSERT_TRUE(host.ok()) << "instance " << i << " at " << rate << " Hz";
        host.run(256, {HostEvent::transport(0, 1, 0.0, 120.0), HostEvent::note(10, 64), HostEvent::get(20),
                       HostEvent::patternFile(30, first)});
        host.setControl("tempoMs", 90);
        host.run(200, {HostEvent::note(0, 64, false), HostEvent::transport(100, 1, 8.0, 133.0), HostEvent::patternFile(5, second)});
        if (i % 4 == 0) {
            const auto state = host.saveProperties();
            ASSERT_EQ(host.restoreProperties(state), LV2_STATE_SUCCESS);
        }
        if (i % 4 == 1) host.restoreProperties({{kDocumentUri, {LV2_ATOM__String, std::string("{") + '\0', LV2_STATE_IS_POD}}});
        host.run(77, {HostEvent::bytes(3, {0xFA}), HostEvent::bytes(4, {0xF8}), HostEvent::patternFile(9, "/nonexistent"),
                      HostEvent::transport(50, 0, std::nullopt, std::nullopt)});
        EXPECT_EQ(host.heard().size(), 533u);
        EXPECT_EQ(host.workDone(), 4) << "three files read, and the first let go of when the second came";
    }
    std::remove(first.c_str());
    std::remove(second.c_str());
    rmdir(folder);
}
