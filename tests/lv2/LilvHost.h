#pragma once
#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdarg>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ks::test {

// URIDs for a host: every URI mapped to its own number, and back.
class UridMap {
public:
    UridMap();
    LV2_URID map(const std::string& uri);
    const char* unmap(LV2_URID urid) const;
    LV2_URID_Map* mapFeature() { return &map_; }
    LV2_URID_Unmap* unmapFeature() { return &unmap_; }

private:
    std::unordered_map<std::string, LV2_URID> ids_;
    std::deque<std::string> uris_;  // by URID - 1; a deque keeps each string where it is
    LV2_URID_Map map_{};
    LV2_URID_Unmap unmap_{};
};

// The world of LV2 bundles the tests see: LV2_PATH (the build tree's lv2/ folder) and the system's.
class Lv2World {
public:
    Lv2World();
    ~Lv2World();
    Lv2World(const Lv2World&) = delete;
    Lv2World& operator=(const Lv2World&) = delete;
    ::LilvWorld* world() const { return world_; }
    const LilvPlugin* plugin(const char* uri) const;  // null when no bundle holds it

private:
    ::LilvWorld* world_;
};

// An event for the control input, at a frame of a block.
struct HostEvent {
    std::uint32_t frame = 0;
    enum class Kind { Midi, Position, PatchSet, PatchGet } kind = Kind::Midi;
    std::vector<std::uint8_t> midi;
    // time:Position: only the fields given are written, in the types hosts write them in
    // (speed, barBeat, beatsPerBar and beatsPerMinute as floats, bar as a long, beatUnit as an
    // int, beat as a double).
    std::optional<double> speed, beat, bar, barBeat, beatsPerBar, beatUnit, beatsPerMinute;
    std::string path;  // patch:Set of the pattern file

    static HostEvent note(std::uint32_t frame, int note, bool on = true, int velocity = 100);
    static HostEvent bytes(std::uint32_t frame, std::vector<std::uint8_t> midi);
    static HostEvent transport(std::uint32_t frame, double speed, std::optional<double> beat, std::optional<double> bpm);
    static HostEvent patternFile(std::uint32_t frame, std::string path);
    static HostEvent get(std::uint32_t frame);
};

// A small LV2 host for one instance of a plugin, on the test's own thread: it gives URID
// mapping, a log it keeps, a worker that does what run() asked for right after it and hands the
// answers back before the next block (as a worker thread that keeps up would), and the block
// size as an option; it feeds atom sequences to the control input and keeps what comes out.
class PluginHost {
public:
    static constexpr std::uint32_t kAtomCapacity = 1 << 16;

    // Fails the test (and leaves ok() false) when the plugin is missing or refuses.
    PluginHost(const Lv2World& world, const char* uri, double rate, int maxBlock = 4096);
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    bool ok() const { return instance_ != nullptr; }
    double rate() const { return rate_; }

    // A control port by symbol; false when there is none.
    bool setControl(const std::string& symbol, float value);
    float control(const std::string& symbol) const;

    // One block: the events (in frame order), then run(); what the output ports hold after it.
    void run(std::uint32_t frames, const std::vector<HostEvent>& events = {});
    const std::vector<float>& left() const { return left_; }
    const std::vector<float>& right() const { return right_; }
    // Everything the left output gave since the host was made.
    const std::vector<float>& heard() const { return heard_; }
    // The notify port's events of the last block: patch:Set objects as (property URI, path).
    std::vector<std::pair<std::string, std::string>> notifiedPaths() const;

    // The plugin's state as lilv saves it (Turtle, as hosts keep it), and restored from it.
    std::string saveState();
    void restoreState(const std::string& turtle);
    // The state through the plugin's interface itself: each key's type URI and bytes.
    struct StoredValue {
        std::string type;
        std::string bytes;
        std::uint32_t flags = 0;
    };
    std::map<std::string, StoredValue> saveProperties();
    LV2_State_Status restoreProperties(const std::map<std::string, StoredValue>& properties);

    const std::vector<std::string>& log() const { return log_; }
    void clearLog() { log_.clear(); }
    UridMap& urids() { return urids_; }
    // The property a patch:Set of a HostEvent::patternFile sets.
    const char* patternFileUri = "urn:kreidon:synth3#patternFile";

    // Counters of the worker's traffic.
    int workDone() const { return workDone_; }

    // Called with true as the host enters the plugin's audio-thread functions (run(), the
    // worker's answers) and with false as it leaves them.
    void (*audioThreadBracket)(bool entering) = nullptr;

private:
    static LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle handle, std::uint32_t size, const void* data);
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, std::uint32_t size, const void* data);
    static int logPrintf(LV2_Log_Handle handle, LV2_URID type, const char* fmt, ...);
    static int logVprintf(LV2_Log_Handle handle, LV2_URID type, const char* fmt, va_list ap);
    void writeEvents(const std::vector<HostEvent>& events);
    std::uint32_t portIndex(const std::string& symbol) const;

    const Lv2World& world_;
    const LilvPlugin* plugin_ = nullptr;
    LilvInstance* instance_ = nullptr;
    double rate_;
    UridMap urids_;
    std::int32_t maxBlock_;
    std::vector<LV2_Options_Option> options_;
    LV2_Log_Log log_feature_{};
    LV2_Worker_Schedule schedule_{};
    LV2_Feature mapFeature_{}, unmapFeature_{}, logFeature_{}, scheduleFeature_{}, optionsFeature_{};
    std::vector<const LV2_Feature*> features_;
    const LV2_Worker_Interface* worker_ = nullptr;
    std::vector<std::vector<std::uint8_t>> requests_, responses_;
    int workDone_ = 0;
    std::vector<std::string> log_;

    std::uint32_t portCount_ = 0;
    std::vector<float> controls_;  // by port index; audio and atom ports hold nothing here
    std::map<std::string, std::uint32_t> symbols_;
    std::vector<std::uint64_t> controlBuffer_, notifyBuffer_;  // 8-byte aligned atom space
    std::vector<float> left_, right_, heard_;
    LV2_Atom_Forge forge_{};
};

}  // namespace ks::test
