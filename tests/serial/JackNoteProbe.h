#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace ks::test {

// A player and a listener on the JACK server, as two clients so that the server orders them
// around the program in one cycle: the keys send MIDI messages at exact frames of the server's
// clock, and with every note-on a click on an audio port of their own at the same frame; the
// ears record the program's output beside the clicks. A note is timed from its click to its
// sound in the one recording, so a cycle that the server ran late, and whose clock the
// clients read after it had moved on, times both the same.
class JackNoteProbe {
public:
    JackNoteProbe() = default;
    ~JackNoteProbe() { close(); }
    JackNoteProbe(const JackNoteProbe&) = delete;
    JackNoteProbe& operator=(const JackNoteProbe&) = delete;

    // Records up to `seconds` of sound.
    bool open(const std::string& name, double seconds);
    void close();

    // The keys to `midiIn`, `audioOut` to the ears; true once the server lists both.
    bool connect(const std::string& midiIn, const std::string& audioOut);
    // Cycles run by the ears so far.
    std::int64_t cycles() const { return cycles_.load(); }
    // Cycles whose first frame did not follow the last one's (a server that skipped frames).
    std::int64_t gaps() const { return gaps_.load(); }
    int rate() const { return rate_; }
    int period() const;
    // The server's clock now, in frames (the first frame of the cycle being prepared, or later).
    std::uint32_t frameNow() const;

    // Sends `bytes` (at most 3) at the server's frame `frame`; false when the queue is full or
    // the frame has passed.
    bool sendAt(std::uint32_t frame, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    // Messages that reached the port late (the frame had passed when their cycle ran).
    std::int64_t late() const { return late_.load(); }

    // Recording: the frames recorded so far, from the server's frame firstFrame().
    std::int64_t recorded() const { return recorded_.load(std::memory_order_acquire); }
    std::uint32_t firstFrame() const { return firstFrame_; }
    float sample(std::int64_t i) const { return samples_[static_cast<std::size_t>(i)]; }
    float click(std::int64_t i) const { return clicks_[static_cast<std::size_t>(i)]; }
    // The recording's index of the first click at or after index `from`; -1 when none yet.
    std::int64_t clickAfter(std::int64_t from) const;
    // The server's frame of the first sample at or after `fromFrame` whose level exceeds
    // `threshold`, among the samples recorded; -1 when none yet.
    std::int64_t onsetAfter(std::uint32_t fromFrame, float threshold) const;
    // The same from the recording's index `from`, as an index.
    std::int64_t onsetAfterIndex(std::int64_t from, float threshold) const;

private:
    static int keysProcess(std::uint32_t frames, void* self);
    static int earsProcess(std::uint32_t frames, void* self);

    jack_client_t* keys_ = nullptr;
    jack_client_t* ears_ = nullptr;
    jack_port_t* midiOut_ = nullptr;
    jack_port_t* audioIn_ = nullptr;
    jack_port_t* clickOut_ = nullptr;
    jack_port_t* clickIn_ = nullptr;
    int rate_ = 48000;

    struct Message {
        std::uint32_t frame;
        std::uint8_t bytes[3];
    };
    static constexpr int kQueue = 1024;
    Message queue_[kQueue]{};
    std::atomic<int> queueHead_{0}, queueTail_{0};  // written by the test, read by the keys
    std::atomic<std::int64_t> late_{0};

    std::vector<float> samples_, clicks_;
    std::uint32_t firstFrame_ = 0;
    std::atomic<std::int64_t> recorded_{0};
    std::atomic<std::int64_t> cycles_{0};
    std::atomic<std::int64_t> gaps_{0};
};

}  // namespace ks::test
