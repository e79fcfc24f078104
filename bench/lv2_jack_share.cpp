// The LV2 instrument's share of a JACK cycle in jalv against the standalone program's, on the
// same server (48 kHz, 128 frames) in the same minutes. A reference client reads the server's
// DSP load every 50 ms and listens to what plays, while in turns of `window` seconds one of
// three plays into the server's playback ports: a client that only copies silence (the load of
// one client more), the program's engine on its JACK device (the program's audio path: the
// window adds nothing to the cycle), and jalv with the instrument, its state the same busy
// pattern, the JACK transport rolling (the instrument starts it at the pattern's own tempo, as
// no timebase master gives a beat). Which comes first turns with every round, so that the
// machine's other work weighs on all alike; each round's differences to the silent client are
// reported, and their median. On a server without real-time scheduling, jalv's threads are
// raised as the program raises its own. Prints FIGURE lines.
//   lv2_jack_share <folder holding kreidon-synth.lv2> [window seconds = 10] [rounds = 6]
// Needs a running JACK server (bench/lv2_jack_share.sh starts a private one) and jalv.
#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <spawn.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/document/DocumentCodec.h"
#include "engine/Synth.h"
#include "sound/jack/JackAudioDevice.h"

extern char** environ;

using namespace ks;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPluginUri = "urn:kreidon:synth3";

// The busy pattern: both oscillators on every step, FM and AM, a step every 50 ms.
CoreDocument busyDocument() {
    CoreDocument d = blankDocument();
    for (int c = 0; c < kSteps; ++c) {
        const auto i = static_cast<std::size_t>(c);
        d.values.steps[0][i] = 1 + c % 24;           // tone
        d.values.steps[1][i] = c % 8;                // shape 1
        d.values.steps[2][i] = (c * 3) % 8;          // shape 2
        d.values.steps[3][i] = 30 + c;               // AM 1
        d.values.steps[5][i] = c % 3 == 0 ? 0 : 40;  // FM
    }
    d.values.sltempo = 50;
    return d;
}

// The state jalv loads (-l): the document as the state's one property, as the instrument saves it.
void writeState(const fs::path& folder, const std::string& document) {
    std::string text;
    for (char c : document) {
        if (c == '\\' || c == '"') text += '\\';
        if (c == '\n') {
            text += "\\n";
            continue;
        }
        text += c;
    }
    std::ofstream(folder / "state.ttl") << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                        << "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                        << "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n"
                                        << "<>\n\ta pset:Preset ;\n\tlv2:appliesTo <" << kPluginUri << "> ;\n"
                                        << "\tstate:state [\n\t\t<urn:kreidon:synth3#document> \"" << text << "\"\n\t] .\n";
}

// Nanoseconds each thread of a process has run on a processor (the scheduler's own count, which a
// busy machine's preemptions do not swell, as they swell the cycle's wall time).
std::map<int, std::int64_t> threadRuntimes(pid_t pid) {
    std::map<int, std::int64_t> times;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        std::int64_t ns = 0;
        if (stat >> ns) times[std::stoi(task.path().filename().string())] = ns;
    }
    return times;
}

// The share of a processor the busiest thread of `pid` took between two readings: the thread
// that renders the sound, whose share of each cycle's time it is.
double busiestShare(const std::map<int, std::int64_t>& before, const std::map<int, std::int64_t>& after, double seconds) {
    std::int64_t most = 0;
    for (const auto& [tid, ns] : after) {
        const auto was = before.find(tid);
        most = std::max(most, ns - (was == before.end() ? 0 : was->second));
    }
    return static_cast<double>(most) / (seconds * 1e9) * 100.0;
}

// Reads the DSP load, counts xruns, and measures the level of what reaches its input.
class Reference {
public:
    bool open() {
        jack_status_t status{};
        client_ = jack_client_open("ks-share-reference", JackNoStartServer, &status);
        if (!client_) return false;
        in_ = jack_port_register(client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        return in_ && jack_set_process_callback(client_, &Reference::process, this) == 0 &&
               jack_set_xrun_callback(client_, &Reference::xrun, this) == 0 && jack_activate(client_) == 0;
    }
    ~Reference() {
        if (client_) jack_client_close(client_);
    }
    jack_client_t* client() const { return client_; }
    std::string input() const { return jack_port_name(in_); }

    struct Window {
        double load = 0, rms = 0;
        long xruns = 0;
        double thread = 0;  // the busiest thread's share of a processor, of the process that plays
    };
    Window measure(int seconds, pid_t player) {
        const long xruns = xruns_.load();
        const auto started = std::chrono::steady_clock::now();
        const auto before = threadRuntimes(player);
        energy_ = 0;
        frames_ = 0;
        double load = 0;
        int readings = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            load += jack_cpu_load(client_);
            ++readings;
        }
        const double frames = std::max<double>(1, frames_.load());
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return {readings ? load / readings : 0, std::sqrt(energy_.load() / frames), xruns_.load() - xruns,
                busiestShare(before, threadRuntimes(player), elapsed)};
    }

private:
    static int process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<Reference*>(arg);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(self->in_, frames));
        double e = 0;
        for (jack_nframes_t i = 0; i < frames; ++i) e += double(in[i]) * in[i];
        self->energy_ = self->energy_.load() + e;
        self->frames_ += frames;
        return 0;
    }
    static int xrun(void* arg) {
        ++static_cast<Reference*>(arg)->xruns_;
        return 0;
    }
    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    std::atomic<long> xruns_{0};
    std::atomic<double> energy_{0};
    std::atomic<long> frames_{0};
};

// A client that copies its (silent) input to its output: one client more in the graph.
class StandIn {
public:
    bool open() {
        jack_status_t status{};
        client_ = jack_client_open("ks-share-stand-in", JackNoStartServer, &status);
        if (!client_) return false;
        in_ = jack_port_register(client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        return in_ && out_ && jack_set_process_callback(client_, &StandIn::process, this) == 0 && jack_activate(client_) == 0;
    }
    ~StandIn() {
        if (client_) jack_client_close(client_);
    }
    std::string output() const { return jack_port_name(out_); }

private:
    static int process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<StandIn*>(arg);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(self->in_, frames));
        auto* out = static_cast<float*>(jack_port_get_buffer(self->out_, frames));
        std::copy(in, in + frames, out);
        return 0;
    }
    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
};

void connectToPlayback(jack_client_t* client, const std::string& port, const std::string& reference) {
    if (const char** playback = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput)) {
        if (playback[0]) jack_connect(client, port.c_str(), playback[0]);
        jack_free(playback);
    }
    jack_connect(client, port.c_str(), reference.c_str());
}

// jalv with the instrument, its state loaded, its console kept waiting on a pipe.
class Jalv {
public:
    bool start(const std::string& lv2Path, const fs::path& state, const fs::path& log) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return false;
        input_ = pipeEnds[1];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("LV2_PATH=", 0) != 0) env.emplace_back(*e);
        env.push_back("LV2_PATH=" + lv2Path);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string stateArg = state.string();
        std::vector<std::string> args = {"jalv", "-p", "-n", "ks-share-jalv", "-l", stateArg, kPluginUri};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawnp(&pid_, "jalv", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[0]);
        return spawned == 0;
    }
    ~Jalv() { stop(); }
    // On a server without real-time scheduling the program raises its own JACK thread (SCHED_FIFO,
    // the lowest priority but ten); jalv's threads are raised alike, so both are scheduled alike.
    pid_t pid() const { return pid_; }
    int raiseThreads() const {
        int raised = 0;
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
        for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/task"))
            if (sched_setscheduler(std::stoi(task.path().filename().string()), SCHED_FIFO, &param) == 0) ++raised;
        return raised;
    }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (input_ >= 0) close(input_);
        input_ = -1;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
};

bool waitFor(const std::function<bool()>& done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: lv2_jack_share <folder holding kreidon-synth.lv2> [window seconds] [rounds]\n");
        return 2;
    }
    const std::string lv2Path = argv[1];
    const int window = argc > 2 ? std::max(2, std::atoi(argv[2])) : 10;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 6;

    Reference reference;
    if (!reference.open()) {
        std::fprintf(stderr, "lv2_jack_share: no JACK server\n");
        return 1;
    }
    jack_client_t* ref = reference.client();
    const jack_nframes_t period = jack_get_buffer_size(ref);
    if (jack_set_buffer_size(ref, 128) != 0 || jack_get_sample_rate(ref) != 48000) {
        std::fprintf(stderr, "lv2_jack_share: the server must run at 48 kHz and take a 128-frame period\n");
        return 1;
    }
    const fs::path folder = fs::temp_directory_path() / ("ks-lv2-share-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const CoreDocument document = busyDocument();
    writeState(folder, encodeDocumentBytes(document));

    enum Side { kStandIn, kStandalone, kInstrument };
    const char* names[] = {"a client copying silence", "the standalone program's engine", "jalv with the instrument"};
    std::vector<Reference::Window> seen[3];
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < 3; ++k) {
            const Side side = static_cast<Side>((round + k) % 3);
            if (side == kStandIn) {
                StandIn standIn;
                if (!standIn.open()) return 1;
                connectToPlayback(ref, standIn.output(), reference.input());
                seen[side].push_back(reference.measure(window, getpid()));
            } else if (side == kStandalone) {
                auto device = std::make_unique<JackAudioDevice>(nullptr, "ks-share-standalone");
                JackAudioDevice* jack = device.get();
                Synth synth(std::move(device));
                if (!synth.InitAudio(0) || !jack->onJack()) {
                    std::fprintf(stderr, "lv2_jack_share: the program's JACK device did not open\n");
                    return 1;
                }
                synth.startPlayback();
                synth.applyStartValues();
                {
                    const auto whole = synth.changeWholePanel();
                    applyValues(document.values, synth.panel, synth.pen.colour);
                }
                synth.play();
                synth.settle();
                jack_connect(ref, jack->outputPortName(0).c_str(), reference.input().c_str());
                seen[side].push_back(reference.measure(window, getpid()));
                synth.ReleaseAudio();
            } else {
                const fs::path log = folder / "jalv.log";
                Jalv jalv;
                if (!jalv.start(lv2Path, folder, log)) return 1;
                if (!waitFor([&] { return jack_port_by_name(ref, "ks-share-jalv:out_left") != nullptr; }, 30)) {
                    std::fprintf(stderr, "lv2_jack_share: jalv did not come up (see %s)\n", log.c_str());
                    return 1;
                }
                if (!jack_is_realtime(ref) && jalv.raiseThreads() == 0)
                    std::fprintf(stderr, "lv2_jack_share: jalv's threads could not be raised as the program raises its own\n");
                connectToPlayback(ref, "ks-share-jalv:out_left", reference.input());
                jack_transport_locate(ref, 0);
                jack_transport_start(ref);
                seen[side].push_back(reference.measure(window, jalv.pid()));
                jack_transport_stop(ref);
                jalv.stop();
            }
        }
    }
    jack_set_buffer_size(ref, period);
    fs::remove_all(folder);

    // Each round's three windows lie within a minute of each other: the differences within a
    // round say what each adds, and their median leaves out the rounds the machine disturbed.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2;
    };
    auto listed = [](const std::vector<double>& v) {
        std::string text;
        for (double x : v) {
            char one[32];
            std::snprintf(one, sizeof one, "%s%.2f", text.empty() ? "" : " ", x);
            text += one;
        }
        return text;
    };
    for (int side = 0; side < 3; ++side) {
        std::vector<double> loads, threads;
        double rms = 0;
        long xruns = 0;
        for (const auto& w : seen[side]) {
            loads.push_back(w.load);
            threads.push_back(w.thread);
            rms += w.rms / static_cast<double>(seen[side].size());
            xruns += w.xruns;
        }
        std::printf("FIGURE JACK DSP load at 48000 Hz, 128 frames, with %s: median %.2f %% (rounds: %s), %ld xruns, "
                    "output RMS %.4f\n",
                    names[side], median(loads), listed(loads).c_str(), xruns, rms);
        if (side != kStandIn)
            std::printf("FIGURE processor time of the thread that renders, %s: median %.2f %% of the cycle's time "
                        "(rounds: %s)\n",
                        names[side], median(threads), listed(threads).c_str());
    }
    std::vector<double> standalone, instrument;
    for (int r = 0; r < rounds; ++r) {
        const auto i = static_cast<std::size_t>(r);
        standalone.push_back(seen[kStandalone][i].load - seen[kStandIn][i].load);
        instrument.push_back(seen[kInstrument][i].load - seen[kStandIn][i].load);
    }
    std::printf("FIGURE share of the JACK cycle beyond a silent client, median of %d rounds of %d s each in turns: the "
                "standalone program %.2f %% (%s), the instrument in jalv %.2f %% (%s)\n",
                rounds, window, median(standalone), listed(standalone).c_str(), median(instrument), listed(instrument).c_str());
    return 0;
}
