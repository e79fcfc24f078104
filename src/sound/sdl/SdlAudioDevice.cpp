#include "sound/sdl/SdlAudioDevice.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace ks {
namespace {

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr std::int64_t kReopenEveryMs = 500;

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
    dev->mixer_.render(reinterpret_cast<std::int16_t*>(stream), len / 2);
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
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;
    obtainedFrames_ = have.samples;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioDevice::closeStream() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
}

bool SdlAudioDevice::open() {
    if (device_ != 0) return true;
    QuietStderr quiet;
    if (!subsystemUp_) {
        // Leave SIGINT and SIGTERM to the program: nothing here reads SDL's quit events.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The device buffer stays small, but a sound server may hold a little more: a
        // server that only ever holds one 12 ms buffer drops out whenever the machine
        // stalls that long. 25 ms keeps the latency within 30 ms. A user's own setting wins.
        setenv("PULSE_LATENCY_MSEC", "25", 0);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        subsystemUp_ = true;
    }
    if (const char* d = SDL_GetCurrentAudioDriver()) driver_ = d;
    if (!openStream()) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemUp_ = false;
        return false;
    }
    return true;
}

bool SdlAudioDevice::createBuffer(int index, LoopBuffer* loop) {
    if (device_ == 0 || index < 0 || index >= LoopMixer::kLoops || !loop) return false;
    mixer_.attach(index, loop);
    return true;
}

void SdlAudioDevice::releaseBuffer(int index) {
    if (index < 0 || index >= LoopMixer::kLoops) return;
    // The loop's memory goes away after this: make sure the callback is not inside it.
    if (device_ != 0) SDL_LockAudioDevice(device_);
    mixer_.attach(index, nullptr);
    if (device_ != 0) SDL_UnlockAudioDevice(device_);
}

void SdlAudioDevice::close() {
    closeStream();
    if (subsystemUp_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemUp_ = false;
    }
}

bool SdlAudioDevice::isLost() const {
    return device_ == 0 || SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

void SdlAudioDevice::maintain() {
    if (!subsystemUp_ && device_ == 0 && driver_.empty()) return;  // never opened
    if (!isLost()) return;
    const std::int64_t now = nowMs();
    if (now - lastAttemptMs_ < kReopenEveryMs) return;
    lastAttemptMs_ = now;
    QuietStderr quiet;
    // The server went away: start the driver afresh and open the default output again.
    // The loops stay attached to the mixer, so sound resumes where it left off.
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
