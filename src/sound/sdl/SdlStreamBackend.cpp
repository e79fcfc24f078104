#include "sound/sdl/SdlStreamBackend.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <cstdlib>
#include <string>

namespace ks {
namespace {

// libasound reports a missing card or server on stderr from whichever thread asks it. The
// program that cannot play ends silently, so its reports go nowhere, for the whole process:
// redirecting stderr around each open would also swallow what other threads write meanwhile.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

constexpr const char* kLatencyVariable = "PULSE_LATENCY_MSEC";

// The user's PULSE_LATENCY_MSEC, read before the program sets its own; 0 when none is set or
// it is no positive number (the server's client library would ignore it).
int usersLatencyMs() {
    static const int ms = [] {
        const char* value = std::getenv(kLatencyVariable);
        if (!value) return 0;
        char* end = nullptr;
        const long n = std::strtol(value, &end, 10);
        return end != value && *end == '\0' && n > 0 && n < 10000 ? static_cast<int>(n) : 0;
    }();
    return ms;
}

}  // namespace

bool SdlStreamBackend::startUp() {
    if (up_) return true;
    static const bool once = [] {
        snd_lib_error_set_handler(&quietAlsa);
        // SDL's own audio reports (its disk driver announces itself as critical) go the same way.
        SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_NUM_LOG_PRIORITIES);
        // Leave SIGINT and SIGTERM to the program: nothing here reads SDL's quit events.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        return true;
    }();
    (void)once;
    up_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return up_;
}

void SdlStreamBackend::shutDown() {
    if (!up_) return;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    up_ = false;
}

AudioStreamBackend::Opened SdlStreamBackend::open(int rate, int frames, Render render, void* user) {
    render_ = render;
    user_ = user;
    // SDL asks PulseAudio for a queue of one block. The server's client library reads this
    // variable as each stream connects, so it is set just before the open, and only when it
    // changes: other threads may be reading the environment.
    const std::string latency = std::to_string(serverLatencyMs(frames));
    const char* current = std::getenv(kLatencyVariable);
    if (!current || latency != current) setenv(kLatencyVariable, latency.c_str(), 1);
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = static_cast<Uint16>(frames);
    want.callback = &SdlStreamBackend::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // Rate and format are converted by SDL when the device wants others; the buffer
    // size is taken as asked, to keep latency low.
    Opened opened;
    opened.id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (opened.id == 0) return opened;
    opened.frames = have.samples;
    if (const char* d = SDL_GetCurrentAudioDriver()) opened.driver = d;
    SDL_PauseAudioDevice(opened.id, 0);
    return opened;
}

void SdlStreamBackend::close(std::uint32_t id) {
    if (id != 0) SDL_CloseAudioDevice(id);  // joins SDL's audio thread
}

// The device's block stays small, but the server holds a little more: a server that only ever
// holds one short block drops out whenever the machine stalls that long. The short block gets
// the shorter queue, so that a key is heard within 15 ms.
int SdlStreamBackend::serverLatencyMs(int frames) {
    if (const int user = usersLatencyMs()) return user;
    return frames <= 128 ? 10 : 20;
}

bool SdlStreamBackend::stopped(std::uint32_t id) { return id == 0 || SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_STOPPED; }

void SdlStreamBackend::callback(void* self, std::uint8_t* stream, int len) {
    auto* backend = static_cast<SdlStreamBackend*>(self);
    backend->render_(backend->user_, reinterpret_cast<std::int16_t*>(stream), len / 2);
}

}  // namespace ks
