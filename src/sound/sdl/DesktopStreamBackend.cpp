/*
 * Forwards each stream call to the backend chosen at start-up: the PulseAudio one when the
 * environment allows it and it starts, else SDL's. The choice sits in an atomic so queueMs can
 * read it from another thread; shutDown clears it, so the next start-up chooses afresh.
 */
#include "sound/sdl/DesktopStreamBackend.h"

#include <cstdlib>
#include <string_view>

namespace ks {

bool DesktopStreamBackend::serverWanted() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    // An unset or empty variable leaves the choice to the server.
    if (!driver || !*driver) return true;
    const std::string_view name(driver);
    return name == "pulseaudio" || name == "pulse" || name == "pipewire";
}

bool DesktopStreamBackend::startUp() {
    if (active_) return true;
    if (serverWanted() && pulse_.startUp())
        active_ = &pulse_;
    else if (sdl_.startUp())
        active_ = &sdl_;
    return active_ != nullptr;
}

void DesktopStreamBackend::shutDown() {
    if (AudioStreamBackend* active = active_.load()) active->shutDown();
    active_ = nullptr;
}

AudioStreamBackend::Opened DesktopStreamBackend::open(int rate, int frames, Render render, void* user) {
    AudioStreamBackend* active = active_.load();
    return active ? active->open(rate, frames, render, user) : Opened{};
}

void DesktopStreamBackend::close(std::uint32_t id) {
    if (AudioStreamBackend* active = active_.load()) active->close(id);
}

// With no backend started, every stream counts as stopped.
bool DesktopStreamBackend::stopped(std::uint32_t id) { return !active_ || active_.load()->stopped(id); }

double DesktopStreamBackend::queueMs() const {
    const AudioStreamBackend* active = active_.load();
    return active ? active->queueMs() : -1;
}

}  // namespace ks
