#include "sound/sdl/SdlAudioDevice.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace ks {
namespace {

std::int64_t nowNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr auto kWatchEvery = std::chrono::milliseconds(100);  // while the device plays
constexpr auto kUpkeepEvery = std::chrono::milliseconds(10);  // while it is lost
constexpr std::int64_t kReopenEveryNs = 500'000'000;
constexpr std::int64_t kMaxCatchUpNs = 250'000'000;  // after a longer hold-up the timeline resumes

// The drivers SDL tries in turn (ALSA above all) print their complaints on stderr when
// there is no sound server; a program that cannot play ends silently instead.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }

private:
    int saved_ = -1;
};

}  // namespace

SdlAudioDevice::~SdlAudioDevice() { close(); }

void SdlAudioDevice::callback(void* self, std::uint8_t* stream, int len) {
    auto* dev = static_cast<SdlAudioDevice*>(self);
    dev->source_->render(reinterpret_cast<std::int16_t*>(stream), len / 2);
}

bool SdlAudioDevice::openStream() {
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kFramesPerBuffer;
    want.callback = &SdlAudioDevice::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // Rate and format are converted by SDL when the device wants others; the buffer
    // size is taken as asked, to keep latency low.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) return false;
    obtainedFrames_ = have.samples;
    {
        std::lock_guard<std::mutex> lock(driverMutex_);
        if (const char* d = SDL_GetCurrentAudioDriver()) driver_ = d;
    }
    device_ = id;
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void SdlAudioDevice::closeStream() {
    if (const SDL_AudioDeviceID id = device_.exchange(0)) SDL_CloseAudioDevice(id);
}

bool SdlAudioDevice::open(AudioSource* source) {
    if (released_ || !source) return false;
    if (device_ != 0) return true;
    source_ = source;
    QuietStderr quiet;
    if (!subsystemUp_) {
        // Leave SIGINT and SIGTERM to the program: nothing here reads SDL's quit events.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The device buffer stays small, but a sound server may hold a little more: a
        // server that only ever holds one short buffer drops out whenever the machine
        // stalls that long. A user's own setting wins.
        setenv("PULSE_LATENCY_MSEC", "20", 0);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        subsystemUp_ = true;
    }
    if (!openStream()) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemUp_ = false;
        return false;
    }
    startUpkeep();
    return true;
}

bool SdlAudioDevice::createBuffer(int index, LoopBuffer* loop) {
    return device_ != 0 && index >= 0 && index < 2 && loop != nullptr;
}

void SdlAudioDevice::releaseBuffer(int /*index*/) {
    // Nothing renders after this: the upkeep is over (and never reopens), and a callback that
    // may be running finishes before SDL lets go of its lock.
    stopUpkeep();
    released_ = true;
    if (const SDL_AudioDeviceID id = device_) {
        SDL_LockAudioDevice(id);
        SDL_UnlockAudioDevice(id);
    }
}

void SdlAudioDevice::close() {
    stopUpkeep();
    released_ = true;
    closeStream();
    if (subsystemUp_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemUp_ = false;
    }
}

std::string SdlAudioDevice::driverName() const {
    std::lock_guard<std::mutex> lock(driverMutex_);
    return driver_;
}

bool SdlAudioDevice::isLost() const {
    const SDL_AudioDeviceID id = device_;
    return id == 0 || SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_STOPPED;
}

void SdlAudioDevice::startUpkeep() {
    if (upkeep_.joinable()) return;
    upkeepStop_ = false;
    upkeep_ = std::thread([this] { upkeep(); });
}

void SdlAudioDevice::stopUpkeep() {
    if (!upkeep_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(upkeepMutex_);
        upkeepStop_ = true;
    }
    upkeepWake_.notify_all();
    upkeep_.join();
}

void SdlAudioDevice::upkeep() {
    std::int64_t lastRender = 0, lastAttempt = 0;
    bool lost = false;
    std::unique_lock<std::mutex> lock(upkeepMutex_);
    while (!upkeepWake_.wait_for(lock, lost ? kUpkeepEvery : kWatchEvery, [this] { return upkeepStop_; })) {
        lost = isLost();
        if (!lost) {
            lastRender = 0;
            continue;
        }
        renderWhileLost(lastRender);
        const std::int64_t now = nowNs();
        if (now - lastAttempt < kReopenEveryNs) continue;
        lastAttempt = now;
        reopen();
        lastRender = 0;
    }
}

// SDL's thread no longer asks for frames: the timeline goes on at the wall clock's pace.
void SdlAudioDevice::renderWhileLost(std::int64_t& lastNs) {
    const std::int64_t now = nowNs();
    if (lastNs == 0 || now - lastNs > kMaxCatchUpNs) {
        lastNs = now;
        return;
    }
    static thread_local std::vector<std::int16_t> scratch(kFramesPerBuffer);
    auto due = static_cast<int>((now - lastNs) * kRate / 1'000'000'000);
    lastNs += static_cast<std::int64_t>(due) * 1'000'000'000 / kRate;
    while (due > 0) {
        const int n = due < kFramesPerBuffer ? due : kFramesPerBuffer;
        source_->render(scratch.data(), n);
        due -= n;
    }
}

// The server went away: start the driver afresh and open the default output again. The
// loops stay where they are, so sound resumes where the timeline is.
void SdlAudioDevice::reopen() {
    QuietStderr quiet;
    closeStream();
    if (subsystemUp_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemUp_ = false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    subsystemUp_ = true;
    if (openStream()) ++reopens_;
}

}  // namespace ks
