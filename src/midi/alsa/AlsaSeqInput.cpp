#include "midi/alsa/AlsaSeqInput.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>

#include "midi/alsa/AlsaSeqTranslator.h"

namespace ks {
namespace {
std::int64_t nowNs() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// libasound prints a line for a missing device; the caller says so once, in its own words.
void quiet(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

bool AlsaSeqInput::start(const std::string& name, const char* device) {
    if (seq_) return true;
    snd_lib_error_set_handler(&quiet);
    const int opened = snd_seq_open(&seq_, device, SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
    snd_lib_error_set_handler(nullptr);
    if (opened < 0) {
        seq_ = nullptr;
        return false;
    }
    snd_seq_set_client_name(seq_, name.c_str());
    // Room for long system exclusive messages, read whole and skipped.
    snd_seq_set_input_buffer_size(seq_, 256 * 1024);
    port_ = snd_seq_create_simple_port(seq_, name.c_str(), SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                       SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTHESIZER |
                                           SND_SEQ_PORT_TYPE_APPLICATION);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (port_ < 0 || wakeFd_ < 0) {
        stop();
        return false;
    }
    client_ = snd_seq_client_id(seq_);
    // The system's announcements tell when a sender goes away mid-note.
    snd_seq_connect_from(seq_, port_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void AlsaSeqInput::stop() {
    if (thread_.joinable()) {
        stopping_ = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    if (wakeFd_ >= 0) close(wakeFd_);
    wakeFd_ = -1;
    if (seq_) snd_seq_close(seq_);
    seq_ = nullptr;
    client_ = port_ = -1;
}

void AlsaSeqInput::run() {
    AlsaSeqTranslator translator(snd_seq_addr_t{static_cast<unsigned char>(client_), static_cast<unsigned char>(port_)});
    std::array<pollfd, 8> fds{};
    const int seqFds = snd_seq_poll_descriptors(seq_, fds.data(), fds.size() - 1, POLLIN);
    fds[seqFds] = {wakeFd_, POLLIN, 0};
    while (!stopping_) {
        if (poll(fds.data(), seqFds + 1, -1) < 0 && errno != EINTR) break;
        if (stopping_) break;
        // Everything queued, then back to waiting. An overrun (-ENOSPC) lost events the
        // sender sent faster than anyone could read; reading goes on with the next.
        for (;;) {
            snd_seq_event_t* ev = nullptr;
            const int r = snd_seq_event_input(seq_, &ev);
            if (r == -EAGAIN) break;
            if (r == -ENOSPC) continue;
            if (r < 0 || !ev) {
                // Not a lost event but a broken read: give the sequencer a moment
                // rather than spinning on a descriptor that stays readable.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                break;
            }
            MidiEvent e;
            if (translator.translate(*ev, nowNs(), e)) mapper_.handle(e);
        }
    }
}

}  // namespace ks
