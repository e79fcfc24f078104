// The whole document is the instrument's state: a pattern file set as its "Pattern file"
// property is read and checked by the worker and plays from the next block; a refused one is
// logged with its reason while the instrument plays on; the state a host saves is the document
// format's bytes (what the app opens as a .ksynth file) and restores the same sound; a bad state
// is refused with its reason. Judged, as everywhere here, against the offline engine.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Scenario.h"
#include "TestDocuments.h"

using namespace ks;
using namespace ks::test;
namespace fs = std::filesystem;

namespace {

// A folder of the test's own for its files.
struct Folder {
    fs::path path;
    Folder() {
        char name[] = "/tmp/ks-lv2-test.XXXXXX";
        path = mkdtemp(name);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string write(const std::string& name, const std::string& bytes) const {
        const fs::path file = path / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }
};

int errorsIn(const std::vector<std::string>& log) {
    return static_cast<int>(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("#Error ") != std::string::npos; }));
}

constexpr std::uint32_t kBlock = 500;

// Plays `blocks` blocks; the transport rolls from frame 100 of the first one at the pattern's own
// tempo; `before(block)` gives the block's events.
template <typename Before>
void playBlocks(PluginHost& host, int blocks, Before before, bool rollAtStart = true) {
    for (int b = 0; b < blocks; ++b) {
        std::vector<HostEvent> events = before(b);
        if (b == 0 && rollAtStart) events.insert(events.begin(), HostEvent::transport(100, 1, std::nullopt, std::nullopt));
        host.run(kBlock, events);
    }
}
void rollsAt100(OfflineReference& ref) {
    ref.at(100, EngineEventKind::Play);
    ref.at(100, EngineEventKind::Step);
}

}  // namespace

// patch:Set of the pattern file: the worker reads it, and from the first frame of the block
// after the one that asked, the pattern plays; the notify port names the file then, and again
// when a patch:Get asks.
TEST(InstrumentState, APatternFileLoadsThroughTheWorkerAndPlaysFromTheNextBlock) {
    Folder folder;
    const CoreDocument document = busyDocument();
    const std::string path = folder.write("busy.ksynth", encodeDocumentBytes(document));
    PluginHost host(lv2World(), kInstrumentUri, 22050, kBlock);
    ASSERT_TRUE(host.ok());
    ASSERT_TRUE(host.setControl("follow_host_tempo", 0));
    std::vector<std::vector<std::pair<std::string, std::string>>> notified;
    for (int b = 0; b < 40; ++b) {
        std::vector<HostEvent> events;
        if (b == 0) events.push_back(HostEvent::transport(100, 1, std::nullopt, std::nullopt));
        if (b == 6) events.push_back(HostEvent::patternFile(321, path));
        if (b == 20) events.push_back(HostEvent::get(0));
        host.run(kBlock, events);
        notified.push_back(host.notifiedPaths());
    }
    EXPECT_EQ(host.workDone(), 1) << "one file, read once";
    EXPECT_EQ(errorsIn(host.log()), 0);
    const std::pair<std::string, std::string> named{kPatternFileUri, path};
    for (int b = 0; b < 40; ++b) {
        const bool expected = b == 7 || b == 20;
        EXPECT_EQ(notified[static_cast<std::size_t>(b)].size(), expected ? 1u : 0u) << "block " << b;
        if (expected && !notified[static_cast<std::size_t>(b)].empty()) {
            EXPECT_EQ(notified[static_cast<std::size_t>(b)][0], named);
        }
    }

    OfflineReference reference;
    rollsAt100(reference);
    panelAt(reference, 7 * kBlock, document.values);
    const auto expected = reference.render(40 * kBlock);
    EXPECT_EQ(firstDifferenceFromEngine(host.heard(), expected), -1);
    // The pattern is heard: it is not the start-up one's silence.
    EXPECT_GT(std::count_if(expected.begin() + 8 * kBlock, expected.end(), [](std::int16_t v) { return v != 0; }), 1000);
}

// Files that are no document, or no file: each is refused with its reason in the host's log,
// and the instrument goes on playing the pattern it had, sample for sample.
TEST(InstrumentState, ARefusedPatternFileIsLoggedAndTheInstrumentPlaysOn) {
    Folder folder;
    const CoreDocument good = busyDocument();
    const std::string goodPath = folder.write("good.ksynth", encodeDocumentBytes(good));
    std::string text = encodeDocumentBytes(busyDocument(5));
    const std::string truncated = folder.write("truncated.ksynth", text.substr(0, text.size() / 2));
    std::string outOfRange = text;
    const auto tempoAt = outOfRange.find("\"tempoMs\"");
    ASSERT_NE(tempoAt, std::string::npos);
    outOfRange.replace(tempoAt, std::string("\"tempoMs\": 60").size(), "\"tempoMs\": 99999");
    const std::string outOfRangePath = folder.write("range.ksynth", outOfRange);
    const std::string notJson = folder.write("picture.png", "\x89PNG\r\n\x1a\n not a document");
    const std::string fifo = (folder.path / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = (folder.path / "large.ksynth").string();
    {
        std::ofstream(large, std::ios::binary) << "{";
        fs::resize_file(large, 17 * 1024 * 1024);
    }
    struct Case {
        std::string path;
        std::string reason;  // a part of what the log must say
    };
    const Case cases[] = {
        {(folder.path / "missing.ksynth").string(), "there is no such file"},
        {folder.path.string(), "it is a folder"},
        {"/dev/zero", "it is not a regular file"},
        {fifo, "it is not a regular file"},
        {large, "larger than a document can be"},
        {truncated, decodeDocumentBytes(text.substr(0, text.size() / 2)).reason},
        {outOfRangePath, decodeDocumentBytes(outOfRange).reason},
        {notJson, decodeDocumentBytes("\x89PNG\r\n\x1a\n not a document").reason},
        {"/" + std::string(3000, 'x'), "longer than 2048 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 80));
        ASSERT_FALSE(c.reason.empty());
        PluginHost host(lv2World(), kInstrumentUri, 22050, kBlock);
        ASSERT_TRUE(host.ok());
        ASSERT_TRUE(host.setControl("follow_host_tempo", 0));
        playBlocks(host, 30, [&](int b) {
            std::vector<HostEvent> events;
            if (b == 2) events.push_back(HostEvent::patternFile(10, goodPath));
            if (b == 9) events.push_back(HostEvent::patternFile(400, c.path));
            if (b == 15) events.push_back(HostEvent::get(0));
            return events;
        });
        ASSERT_EQ(errorsIn(host.log()), 1) << (host.log().empty() ? "" : host.log().back());
        const std::string& line = host.log().back();
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        if (c.path.size() < 2048) {
            EXPECT_NE(line.find(c.path), std::string::npos) << "the log names the file: " << line;
        }
        // The file that plays is still the good one.
        const auto paths = host.notifiedPaths();
        OfflineReference reference;
        rollsAt100(reference);
        panelAt(reference, 3 * kBlock, good.values);
        EXPECT_EQ(firstDifferenceFromEngine(host.heard(), reference.render(30 * kBlock)), -1);
        const auto saved = host.saveProperties();
        ASSERT_EQ(saved.count(kDocumentUri), 1u);
        const DocumentCodecResult kept = decodeDocumentBytes(saved.at(kDocumentUri).bytes.c_str());
        ASSERT_TRUE(kept.ok()) << kept.reason;
        EXPECT_EQ(kept.document->values, good.values) << "the state is still the good document";
    }
}

// The state is the document format's bytes, the board's picture included, as the app opens
// them; restored into another instance it plays the same, and saves the same bytes again.
TEST(InstrumentState, TheStateIsTheDocumentAndRestoresTheSameSound) {
    Folder folder;
    CoreDocument document = busyDocument(3);
    const std::string path = folder.write("drawn.ksynth", encodeDocumentBytes(document));
    const DocumentCodecResult asRead = decodeDocumentBytes(encodeDocumentBytes(document));
    ASSERT_TRUE(asRead.ok()) << asRead.reason;
    ASSERT_NE(asRead.document->board.png, blankDocument().board.png) << "a drawing, not the blank board";

    PluginHost first(lv2World(), kInstrumentUri, 48000, 1024);
    ASSERT_TRUE(first.ok());
    first.run(512, {HostEvent::patternFile(0, path)});
    first.setControl("length", 9);  // a control moved after the load is part of the state
    first.run(512);
    first.run(512);
    const std::string turtle = first.saveState();
    ASSERT_NE(turtle.find("urn:kreidon:synth3#document"), std::string::npos) << turtle.substr(0, 400);
    const auto properties = first.saveProperties();
    ASSERT_EQ(properties.count(kDocumentUri), 1u);
    const auto& stored = properties.at(kDocumentUri);
    EXPECT_EQ(stored.type, LV2_ATOM__String);
    EXPECT_NE(stored.flags & LV2_STATE_IS_PORTABLE, 0u);
    ASSERT_FALSE(stored.bytes.empty());
    EXPECT_EQ(stored.bytes.back(), '\0') << "a string keeps its terminating zero";
    const std::string bytes = stored.bytes.substr(0, stored.bytes.size() - 1);
    const DocumentCodecResult saved = decodeDocumentBytes(bytes);
    ASSERT_TRUE(saved.ok()) << saved.reason;
    PanelValues expectedValues = document.values;
    expectedValues.Slider6 = 9;
    EXPECT_EQ(saved.document->values, expectedValues);
    EXPECT_EQ(saved.document->board.png, asRead.document->board.png) << "the board's picture is kept";
    EXPECT_EQ(saved.document->board.devicePixelRatio, asRead.document->board.devicePixelRatio);
    // The same bytes as a .ksynth file: the format's own encoding of that document.
    EXPECT_EQ(bytes, encodeDocumentBytes(*saved.document));

    for (const double rate : {22050.0, 48000.0}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        PluginHost second(lv2World(), kInstrumentUri, rate, 1024);
        ASSERT_TRUE(second.ok());
        second.restoreState(turtle);
        EXPECT_EQ(second.control("length"), 9.0f) << "lilv restored the port too";
        EXPECT_EQ(errorsIn(second.log()), 0);
        second.setControl("follow_host_tempo", 0);
        for (int b = 0; b < 20; ++b) second.run(1000, b == 0 ? std::vector<HostEvent>{HostEvent::transport(100, 1, std::nullopt, std::nullopt)} : std::vector<HostEvent>{});
        OfflineReference reference;
        if (rate == SoundEngine::kRate) {
            panelAt(reference, 0, expectedValues);
            rollsAt100(reference);
            EXPECT_EQ(firstDifferenceFromEngine(second.heard(), reference.render(20 * 1000)), -1);
        } else {
            const double ratio = rate / ResampledStream::kInRate;
            const double lead = std::round((second.control("latency") - reference.converterDelay(rate)) / ratio);
            panelAt(reference, lead, expectedValues);
            reference.at(lead + 100 / ratio, EngineEventKind::Play);
            reference.at(lead + 100 / ratio, EngineEventKind::Step);
            const auto expected = reference.resampled(rate, second.heard().size());
            EXPECT_EQ(firstDifference(second.heard(), expected, expected.size(), [](float a, float b) { return a == b; }), -1);
        }
        const auto again = second.saveProperties();
        ASSERT_EQ(again.count(kDocumentUri), 1u);
        EXPECT_EQ(again.at(kDocumentUri).bytes, stored.bytes) << "saved again, the same bytes";
    }
}

// A state whose document is damaged, of the wrong type, or hostile is refused with its reason
// in the log; the instrument keeps playing what it had.
TEST(InstrumentState, ABadStateIsRefusedAndTheInstrumentPlaysOn) {
    const CoreDocument good = busyDocument(9);
    const std::string goodBytes = encodeDocumentBytes(good);
    std::string outOfRange = encodeDocumentBytes(busyDocument(1));
    outOfRange.replace(outOfRange.find("\"length\": 13"), std::string("\"length\": 13").size(), "\"length\": 33");
    struct Case {
        std::string type;
        std::string bytes;
        LV2_State_Status status;
    };
    const Case cases[] = {
        {LV2_ATOM__String, std::string("{\"format\": ") + '\0', LV2_STATE_ERR_UNKNOWN},
        {LV2_ATOM__String, outOfRange + '\0', LV2_STATE_ERR_UNKNOWN},
        {LV2_ATOM__String, std::string(100000, '[') + '\0', LV2_STATE_ERR_UNKNOWN},
        {LV2_ATOM__Chunk, std::string("\0\1\2\3", 4), LV2_STATE_ERR_UNKNOWN},
        {LV2_ATOM__Int, std::string(4, '\0'), LV2_STATE_ERR_BAD_TYPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 40));
        PluginHost host(lv2World(), kInstrumentUri, 22050, kBlock);
        ASSERT_TRUE(host.ok());
        host.setControl("follow_host_tempo", 0);
        ASSERT_EQ(host.restoreProperties({{kDocumentUri, {LV2_ATOM__String, goodBytes + '\0', LV2_STATE_IS_POD}}}), LV2_STATE_SUCCESS);
        playBlocks(host, 10, [](int) { return std::vector<HostEvent>{}; });
        EXPECT_EQ(host.restoreProperties({{kDocumentUri, {c.type, c.bytes, LV2_STATE_IS_POD}}}), c.status);
        EXPECT_EQ(errorsIn(host.log()), 1);
        playBlocks(host, 10, [](int) { return std::vector<HostEvent>{}; }, false);
        OfflineReference reference;
        panelAt(reference, 0, good.values);
        rollsAt100(reference);
        EXPECT_EQ(firstDifferenceFromEngine(host.heard(), reference.render(20 * kBlock)), -1);
        const auto saved = host.saveProperties();
        EXPECT_EQ(decodeDocumentBytes(saved.at(kDocumentUri).bytes.c_str()).document->values, good.values);
    }
}

// A host may save while run() plays (the state's own threading rule): every save, taken while
// controls move and documents load, is a whole document, one of those the instrument played.
TEST(InstrumentState, SavesBesideRunAreWholeDocuments) {
    Folder folder;
    std::vector<std::string> paths;
    std::vector<PanelValues> played;
    for (int i = 0; i < 4; ++i) {
        const CoreDocument d = busyDocument(i);
        paths.push_back(folder.write("d" + std::to_string(i) + ".ksynth", encodeDocumentBytes(d)));
        played.push_back(d.values);
    }
    PluginHost host(lv2World(), kInstrumentUri, 48000, 256);
    ASSERT_TRUE(host.ok());
    std::atomic<bool> done{false};
    std::atomic<int> saves{0}, whole{0};
    std::thread saver([&] {
        while (!done.load()) {
            const auto properties = host.saveProperties();
            const auto it = properties.find(kDocumentUri);
            if (it == properties.end()) continue;
            const DocumentCodecResult read = decodeDocumentBytes(it->second.bytes.c_str());
            ++saves;
            if (!read.ok()) continue;
            PanelValues v = read.document->values;
            v.sltempo = 0;
            for (PanelValues p : played) {
                p.sltempo = 0;
                if (p == v) ++whole;
            }
            PanelValues start = startUpValues();
            start.sltempo = 0;
            if (v == start) ++whole;
        }
    });
    for (int b = 0; b < 400; ++b) {
        std::vector<HostEvent> events;
        if (b % 50 == 10) events.push_back(HostEvent::patternFile(5, paths[static_cast<std::size_t>(b / 50 % 4)]));
        host.setControl("tempoMs", static_cast<float>(20 + b % 100));
        host.run(256, events);
    }
    done = true;
    saver.join();
    EXPECT_GT(saves.load(), 0);
    EXPECT_EQ(whole.load(), saves.load()) << "every save was one of the documents played";
}
