#pragma once
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/log/logger.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/document/DocumentCodec.h"
#include "core/sequencer/HostFollower.h"
#include "engine/SoundEngine.h"
#include "lv2/DocumentKeeper.h"
#include "lv2/PluginPorts.h"
#include "lv2/PluginUris.h"
#include "midi/MidiByteParser.h"
#include "midi/MidiMapper.h"
#include "midi/MidiSettings.h"
#include "midi/PerformanceSink.h"
#include "sound/ResampledStream.h"

namespace ks::lv2 {

// The synthesizer as an LV2 instrument: the sound core's engine rendered in the host's run(),
// at the engine's 22050 Hz resampled to the host's rate as the JACK output does, with every
// event of the control input at its own frame on the engine's timeline: MIDI as the app takes
// it, the host's transport through a HostFollower, and the control ports as the panel's single
// sliders. The whole document is its state; a pattern file ("Pattern file", a patch:Path
// property) is read and checked by the worker, and a refused one is logged with its reason while
// the instrument plays on. run() and the worker's answers never allocate, lock or call the
// system.
class Instrument : private HostEventSink, private PerformanceSink {
public:
    // The most frames a run() renders in one piece when the host names no maximum; larger
    // blocks are rendered in pieces.
    static constexpr int kDefaultMaxBlock = 4096;

    // Null when the host lacks what the instrument needs (URID mapping) or gives no usable rate.
    static std::unique_ptr<Instrument> create(double rate, const LV2_Feature* const* features);
    ~Instrument() override;
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    void connect(std::uint32_t port, void* data);
    void run(std::uint32_t frames);

    // Output frames from an event's frame to its sound (the resampler's delay); 0 at 22050 Hz.
    int latencyFrames() const { return latency_; }

    // The state extension: the document as the document format's bytes.
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);
    // The worker extension: reading a pattern file, and letting go of a document run() is done with.
    LV2_Worker_Status work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle, std::uint32_t size,
                           const void* data);
    LV2_Worker_Status workResponse(std::uint32_t size, const void* data);

    // The longest pattern file path taken: a host's worker queue holds a few KiB.
    static constexpr std::size_t kMaxPath = 2048;

private:
    Instrument(double rate, LV2_URID_Map* map, LV2_Log_Log* log, const LV2_Worker_Schedule* schedule, int maxBlock);

    // HostEventSink: the follower's events, at frames of this block.
    void post(const EngineEvent& e, double frame) override;
    // PerformanceSink: MIDI, as the app's inputs play it; times are on the engine's timeline.
    void noteOn(int tone, std::int64_t timeNs) override;
    void noteOff(std::int64_t) override {}
    void start(std::int64_t timeNs) override;
    void resume(std::int64_t timeNs) override;
    void stop(std::int64_t timeNs) override;
    void followTempo(int periodMs, std::int64_t timeNs) override;

    std::int64_t timeAt(double frame) const;
    void postAt(EngineEvent e, std::int64_t timeNs);
    void applyControls();
    void readControlInput(std::uint32_t frames);
    void playMidi(const LV2_Atom& body, double frame);
    HostPosition readPosition(const LV2_Atom_Object& position) const;
    void render(std::uint32_t frames);
    void startNotifications();
    void endNotifications();
    void requestLoad(const LV2_Atom& path);
    void takeLoadedDocument();
    void announcePatternFile();
    void logError(const char* format, const std::string& what, const std::string& why);

    // A pattern file read and checked by the worker, on its way to run() and, once run() is done
    // with it, back to the worker to be freed.
    struct LoadedDocument {
        PanelValues values;
        std::string path;
        std::uint64_t generation = 0;
        LoadedDocument* next = nullptr;  // retired ones waiting for the worker, in a chain
    };
    static void forget(LoadedDocument* chain);
    enum class Work : std::uint32_t { Load, Forget, PathTooLong };
    struct WorkHeader {
        Work kind;
        std::uint32_t size;  // of what follows: the path's bytes, or a LoadedDocument*
    };

    Uris uris_;
    LV2_Log_Logger logger_{};
    const LV2_Worker_Schedule* schedule_;

    // Ports, as the host connects them.
    const LV2_Atom_Sequence* control_ = nullptr;
    LV2_Atom_Sequence* notify_ = nullptr;
    std::array<float*, 2> out_{};
    float* latencyPort_ = nullptr;
    const float* followHostTempo_ = nullptr;
    const float* followMidiClock_ = nullptr;
    std::array<const float*, kSliderPorts.size()> sliderPorts_{};
    std::array<float, kSliderPorts.size()> sliderSeen_{};  // each port's value last taken

    SoundEngine engine_;
    std::unique_ptr<ResampledStream> stream_;  // none at the engine's own rate
    static constexpr int kDirectChunk = 256;
    std::array<std::int16_t, kDirectChunk> direct_{};
    std::array<float, kDirectChunk> unheard_{};  // where a block goes when no output is connected
    std::int64_t directFrames_ = 0;
    int maxBlock_;
    int latency_ = 0;

    // Where this block's frame 0 is heard on the engine's timeline, and how far a frame goes.
    double blockFirstSample_ = 0;
    double samplesPerFrame_ = 1;

    HostFollower follower_;
    MidiSettings midiSettings_;
    MidiMapper mapper_;
    MidiByteParser parser_;
    PanelValues values_;  // the values the engine has (or will have, once this block's events land)
    std::uint64_t generation_ = 0;  // the document they came with
    bool valuesChanged_ = false;    // since they were last published for the state

    // The document's state, and what is on its way in.
    DocumentKeeper keeper_;
    LoadedDocument* loaded_ = nullptr;   // run()'s: the pattern file playing, if one was loaded
    LoadedDocument* retired_ = nullptr;  // run()'s: replaced ones the worker could not take yet
    bool announce_ = false;             // to send the pattern file's path on the notify port
    bool pending_ = false;              // a document's values for the next block's first frame
    PanelValues pendingValues_;
    std::uint64_t pendingGeneration_ = 0;
    std::array<std::uint8_t, sizeof(WorkHeader) + kMaxPath> request_{};

    LV2_Atom_Forge forge_{};
    LV2_Atom_Forge_Frame notifyFrame_{};
    bool notifying_ = false;
};

}  // namespace ks::lv2
