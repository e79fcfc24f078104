/*
 * Drives two JACK clients: the keys client plays queued MIDI messages at exact server frames and
 * marks each note-on with a click on its own audio port, while the ears client records the
 * program's output and the looped-back clicks. The ears store both into buffers indexed by frame
 * offset from the first recorded cycle. The test thread fills a single-producer, single-consumer
 * ring through sendAt, and keysProcess drains it on the audio thread. open and then connect must
 * succeed before any message reaches the program. The search methods read only below recorded(),
 * which earsProcess publishes after the samples.
 */
#include "JackNoteProbe.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <cmath>

namespace ks::test {

bool JackNoteProbe::open(const std::string& name, double seconds) {
    jack_status_t status{};
    // The second open overwrites status, so failure is detected only through the null client
    // pointers.
    keys_ = jack_client_open((name + "-keys").c_str(), JackNoStartServer, &status);
    ears_ = jack_client_open((name + "-ears").c_str(), JackNoStartServer, &status);
    if (!keys_ || !ears_) {
        close();
        return false;
    }
    rate_ = static_cast<int>(jack_get_sample_rate(ears_));
    // The buffers are sized once here so the audio thread never allocates; for example, 2.5
    // seconds at 48000 Hz gives 120000 samples each.
    samples_.assign(static_cast<std::size_t>(seconds * rate_), 0.0f);
    clicks_.assign(samples_.size(), 0.0f);
    midiOut_ = jack_port_register(keys_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    clickOut_ = jack_port_register(keys_, "click", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    audioIn_ = jack_port_register(ears_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    clickIn_ = jack_port_register(ears_, "click", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    // Any failure closes both clients, so a half-opened probe never stays active.
    if (!midiOut_ || !audioIn_ || !clickOut_ || !clickIn_ || jack_set_process_callback(keys_, &JackNoteProbe::keysProcess, this) != 0 ||
        jack_set_process_callback(ears_, &JackNoteProbe::earsProcess, this) != 0 || jack_activate(keys_) != 0 ||
        jack_activate(ears_) != 0) {
        close();
        return false;
    }
    return true;
}

void JackNoteProbe::close() {
    if (keys_) jack_client_close(keys_);
    if (ears_) jack_client_close(ears_);
    // Clearing both pointers makes a second close, such as the destructor's after a failed open,
    // do nothing.
    keys_ = ears_ = nullptr;
}

bool JackNoteProbe::connect(const std::string& midiIn, const std::string& audioOut) {
    if (!keys_ || !ears_) return false;
    if (jack_connect(keys_, jack_port_name(midiOut_), midiIn.c_str()) != 0) return false;
    if (jack_connect(ears_, audioOut.c_str(), jack_port_name(audioIn_)) != 0) return false;
    // The click loop links the two clients directly, so clicks and the program's sound land in one
    // recording on one clock.
    if (jack_connect(ears_, jack_port_name(clickOut_), jack_port_name(clickIn_)) != 0) return false;
    return jack_port_connected_to(midiOut_, midiIn.c_str()) && jack_port_connected_to(audioIn_, audioOut.c_str());
}

int JackNoteProbe::period() const { return ears_ ? static_cast<int>(jack_get_buffer_size(ears_)) : 0; }

std::uint32_t JackNoteProbe::frameNow() const { return jack_frame_time(ears_); }

bool JackNoteProbe::sendAt(std::uint32_t frame, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    const int tail = queueTail_.load(std::memory_order_relaxed);
    // One slot always stays empty so that a full queue (tail just behind head) differs from an
    // empty one (tail equals head); at most 1023 messages wait.
    const int next = (tail + 1) % kQueue;
    if (next == queueHead_.load(std::memory_order_acquire)) return false;
    // The slot is filled before the tail's release store, so keysProcess, acquiring the tail, sees
    // the whole message.
    queue_[tail] = Message{frame, {status, data1, data2}};
    queueTail_.store(next, std::memory_order_release);
    return true;
}

int JackNoteProbe::keysProcess(std::uint32_t frames, void* arg) {
    auto* self = static_cast<JackNoteProbe*>(arg);
    void* buffer = jack_port_get_buffer(self->midiOut_, frames);
    jack_midi_clear_buffer(buffer);
    auto* click = static_cast<float*>(jack_port_get_buffer(self->clickOut_, frames));
    std::fill(click, click + frames, 0.0f);
    const std::uint32_t start = jack_last_frame_time(self->keys_);
    int head = self->queueHead_.load(std::memory_order_relaxed);
    while (head != self->queueTail_.load(std::memory_order_acquire)) {
        const Message& m = self->queue_[head];
        // The unsigned subtraction cast to signed survives clock wraparound; a frame 10 before
        // start gives -10, counted late and written at offset 0.
        const auto offset = static_cast<std::int32_t>(m.frame - start);
        // Messages must be queued in frame order, because the first one due later stops the loop
        // and holds back every message behind it.
        if (offset >= static_cast<std::int32_t>(frames)) break;  // a later cycle's
        if (offset < 0) self->late_.fetch_add(1);
        // Program change and channel pressure carry one data byte, real-time bytes from 0xF8 none,
        // and all others two.
        const std::size_t size = (m.bytes[0] & 0xF0) == 0xC0 || (m.bytes[0] & 0xF0) == 0xD0 ? 2 : m.bytes[0] >= 0xF8 ? 1 : 3;
        const std::uint32_t at = offset < 0 ? 0 : static_cast<std::uint32_t>(offset);
        jack_midi_event_write(buffer, at, m.bytes, size);
        // A note-on with velocity 0 acts as a note-off, so it gets no click.
        if ((m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0) click[at] = 1.0f;
        head = (head + 1) % kQueue;
    }
    // Storing the head hands the consumed slots back to sendAt.
    self->queueHead_.store(head, std::memory_order_release);
    return 0;
}

int JackNoteProbe::earsProcess(std::uint32_t frames, void* arg) {
    auto* self = static_cast<JackNoteProbe*>(arg);
    const auto* in = static_cast<const float*>(jack_port_get_buffer(self->audioIn_, frames));
    const auto* clicks = static_cast<const float*>(jack_port_get_buffer(self->clickIn_, frames));
    const std::uint32_t start = jack_last_frame_time(self->ears_);
    std::int64_t at = self->recorded_.load(std::memory_order_relaxed);
    if (at == 0) self->firstFrame_ = start;
    // A cycle the server skipped leaves its frames silent: every sample stays at its frame.
    at = std::max(at, static_cast<std::int64_t>(static_cast<std::int32_t>(start - self->firstFrame_)));
    if (at != static_cast<std::int32_t>(start - self->firstFrame_)) self->gaps_.fetch_add(1);
    // Writing stops at the buffer's end; later cycles are still counted but store nothing.
    for (std::uint32_t i = 0; i < frames && at < static_cast<std::int64_t>(self->samples_.size()); ++i) {
        self->clicks_[static_cast<std::size_t>(at)] = clicks[i];
        self->samples_[static_cast<std::size_t>(at++)] = in[i];
    }
    // Stored only after the samples, so a reader that acquires recorded() sees every sample below
    // it.
    self->recorded_.store(at, std::memory_order_release);
    self->cycles_.fetch_add(1);
    return 0;
}

std::int64_t JackNoteProbe::clickAfter(std::int64_t from) const {
    const std::int64_t n = recorded();
    for (std::int64_t i = std::max<std::int64_t>(0, from); i < n; ++i)
        if (clicks_[static_cast<std::size_t>(i)] > 0.5f) return i;
    return -1;
}

std::int64_t JackNoteProbe::onsetAfterIndex(std::int64_t from, float threshold) const {
    const std::int64_t n = recorded();
    for (std::int64_t i = std::max<std::int64_t>(0, from); i < n; ++i)
        if (std::abs(samples_[static_cast<std::size_t>(i)]) > threshold) return i;
    return -1;
}

std::int64_t JackNoteProbe::onsetAfter(std::uint32_t fromFrame, float threshold) const {
    const std::int64_t n = recorded();
    // The frame becomes an index by the same wrap-safe subtraction, and the match is returned as a
    // frame again; with firstFrame_ 1000, fromFrame 1200 starts the search at index 200.
    for (auto i = static_cast<std::int64_t>(static_cast<std::int32_t>(fromFrame - firstFrame_)); i < n; ++i)
        if (i >= 0 && std::abs(samples_[static_cast<std::size_t>(i)]) > threshold) return static_cast<std::int64_t>(firstFrame_) + i;
    return -1;
}

}  // namespace ks::test
