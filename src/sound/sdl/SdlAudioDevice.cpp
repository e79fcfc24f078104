#include "sound/sdl/SdlAudioDevice.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include <pthread.h>
#include <sched.h>

#include "sound/RenderGate.h"
#include "sound/sdl/DesktopStreamBackend.h"

namespace ks {
namespace {

std::int64_t nowNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr auto kWatchEvery = std::chrono::milliseconds(100);  // while the device plays
constexpr auto kLostEvery = std::chrono::milliseconds(10);    // the timeline while it is lost
constexpr auto kReopenEvery = std::chrono::milliseconds(500);
// A first open the server has not answered by then is left to the upkeep thread: the program
// plays on as if the server had gone away, and sound comes when it answers.
constexpr auto kFirstOpenWait = std::chrono::milliseconds(750);
constexpr std::int64_t kMaxCatchUpNs = 250'000'000;  // after a longer hold-up the timeline resumes

}  // namespace

struct SdlAudioDevice::State {
    State(std::unique_ptr<AudioStreamBackend> b, int frames) : backend(std::move(b)), blockFrames(frames) {}

    // Everything below the lock is the backend's: only its holder reads or writes it.
    std::mutex backendLock;
    std::unique_ptr<AudioStreamBackend> backend;
    bool backendUp = false;
    bool closed = false;        // the stream was closed for good
    std::uint32_t streamId = 0;
    const int blockFrames;  // asked of the stream, and rendered at a time while it is lost

    AudioSource* source = nullptr;  // set before any stream opens
    RenderGate gate;
    std::atomic<bool> released{false};  // nothing renders or reopens any more
    std::atomic<bool> closing{false};   // the threads end
    std::atomic<bool> accepted{false};  // open() said yes
    std::atomic<bool> hasStream{false};
    std::atomic<bool> lost{false};
    std::atomic<bool> raisePriority{false};
    std::atomic<int> frames{0}, reopens{0};
    std::atomic<int> policy{-1}, priority{-1};
    std::atomic<std::int64_t> lostBlocks{0};
    // One renderer at a time: SDL's thread and the timeline's both only ever try to take the
    // turn. They meet while an open is answered: the new stream calls back before the
    // timeline's thread has seen that the device plays again.
    std::atomic<bool> renderTurn{false};
    std::int64_t timelineFrames = 0;             // frames the source rendered; under the turn
    std::atomic<bool> streamBegan{false};        // the current stream has rendered
    std::atomic<std::int64_t> silentBeforeBegin{0};  // frames the current stream gave as silence first
    std::atomic<std::int64_t> firstStreamStart{-1};
    std::atomic<std::int64_t> calledBack{0};  // frames every callback was asked for

    bool takeTurn() { return !renderTurn.exchange(true, std::memory_order_acquire); }
    void leaveTurn() { renderTurn.store(false, std::memory_order_release); }
    mutable std::mutex driverLock;
    std::string driver;

    std::mutex wakeLock;
    std::condition_variable wake;
    enum class FirstOpen { Pending, Opened, Refused };
    FirstOpen firstOpen = FirstOpen::Pending;  // under wakeLock
    bool gaveUp = false;                       // under wakeLock: open() returned without the answer

    // SDL's audio thread. Never waits: it renders or, with the gate shut, plays silence.
    static void render(void* user, std::int16_t* out, int frames);
    void giveSilence(std::int16_t* out, int frames);
    void prioritise();
    // With the backend's lock held.
    bool openStream();
    void shutStream();
    void closeAll();
    void reopen();
    // The threads.
    bool openFirst();
    void upkeep();
    void keepTime();
    bool sleep(std::chrono::milliseconds d);  // false: closing
    bool sleepUntilLost();                     // false: closing
    // Under the lock the sleepers wait with, so none misses it.
    void markLost();
    void endThreads();
};

void SdlAudioDevice::State::render(void* user, std::int16_t* out, int frames) {
    auto* s = static_cast<State*>(user);
    s->calledBack.fetch_add(frames, std::memory_order_relaxed);
    if (s->raisePriority.exchange(false, std::memory_order_relaxed)) s->prioritise();
    if (!s->gate.enter()) {
        s->giveSilence(out, frames);
        return;
    }
    if (!s->takeTurn()) {
        s->gate.leave();
        s->giveSilence(out, frames);
        return;
    }
    if (!s->streamBegan.exchange(true, std::memory_order_relaxed)) {
        // This stream plays from here: the timeline's thread stops rendering at once.
        std::int64_t unset = -1;
        s->firstStreamStart.compare_exchange_strong(unset, s->timelineFrames - s->silentBeforeBegin.load());
        s->lost.store(false);
    }
    s->source->render(out, frames);
    s->timelineFrames += frames;
    s->leaveTurn();
    s->gate.leave();
}

void SdlAudioDevice::State::giveSilence(std::int16_t* out, int frames) {
    std::memset(out, 0, sizeof(std::int16_t) * static_cast<std::size_t>(frames));
    if (!streamBegan.load(std::memory_order_relaxed)) silentBeforeBegin.fetch_add(frames, std::memory_order_relaxed);
}

// Real-time scheduling for the thread that renders, where the system grants it; otherwise
// it plays on at the priority it has. Two system calls, once for each stream.
void SdlAudioDevice::State::prioritise() {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    int got = -1;
    if (pthread_getschedparam(pthread_self(), &got, &param) == 0) {
        priority.store(param.sched_priority, std::memory_order_relaxed);
        policy.store(got, std::memory_order_relaxed);
    }
}

bool SdlAudioDevice::State::openStream() {
    if (!backendUp) backendUp = backend->startUp();
    if (!backendUp) return false;
    raisePriority.store(true, std::memory_order_relaxed);
    streamBegan.store(false);
    silentBeforeBegin.store(0);
    const AudioStreamBackend::Opened opened =
        backend->open(kRate, blockFrames, &State::render, this);
    if (opened.id == 0) {
        backend->shutDown();
        backendUp = false;
        return false;
    }
    streamId = opened.id;
    frames.store(opened.frames);
    {
        std::lock_guard<std::mutex> lock(driverLock);
        driver = opened.driver;
    }
    hasStream.store(true);
    return true;
}

void SdlAudioDevice::State::shutStream() {
    backend->close(streamId);
    streamId = 0;
    hasStream.store(false);
    if (backendUp) backend->shutDown();
    backendUp = false;
}

void SdlAudioDevice::State::closeAll() {
    shutStream();
    closed = true;
}

// The server went away: start the driver afresh and open the default output again. The
// loops stay where they are, so sound resumes where the timeline is.
void SdlAudioDevice::State::reopen() {
    shutStream();
    if (!openStream()) return;
    ++reopens;
    lost.store(false);
}

bool SdlAudioDevice::State::sleep(std::chrono::milliseconds d) {
    std::unique_lock<std::mutex> lock(wakeLock);
    return !wake.wait_for(lock, d, [this] { return closing.load(); });
}

// While a stream plays, the timeline's thread has nothing to do: it sleeps until the stream
// is found lost rather than waking every few milliseconds to look.
bool SdlAudioDevice::State::sleepUntilLost() {
    std::unique_lock<std::mutex> lock(wakeLock);
    // Both are set under the lock, so no wake-up is missed; the bound is only a safety net.
    wake.wait_for(lock, kWatchEvery * 10, [this] { return closing.load() || lost.load(); });
    return !closing.load();
}

void SdlAudioDevice::State::endThreads() {
    {
        std::lock_guard<std::mutex> lock(wakeLock);
        closing.store(true);
    }
    wake.notify_all();
}

void SdlAudioDevice::State::markLost() {
    {
        std::lock_guard<std::mutex> lock(wakeLock);
        lost.store(true);
    }
    wake.notify_all();
}

// Watches the stream and reopens it. Holds the backend's lock only for its calls, and finds
// out after each one whether the device was closed meanwhile: an open that returns after the
// window gave up on it is closed here.
// The first open, on this thread so that a server that never answers holds this thread and
// not the window's. False: refused while open() still waits for the answer.
bool SdlAudioDevice::State::openFirst() {
    bool opened = false;
    {
        std::lock_guard<std::mutex> lock(backendLock);
        opened = !closing.load() && openStream();
    }
    std::lock_guard<std::mutex> lock(wakeLock);
    firstOpen = opened ? FirstOpen::Opened : FirstOpen::Refused;
    if (opened) lost.store(false);
    wake.notify_all();
    return opened || gaveUp;
}

void SdlAudioDevice::State::upkeep() {
    if (!openFirst()) return;
    auto lastAttempt = std::chrono::steady_clock::now();
    while (sleep(lost.load() ? kLostEvery : kWatchEvery)) {
        std::unique_lock<std::mutex> lock(backendLock);
        if (closing.load()) break;
        if (!lost.load()) {
            if (!backend->stopped(streamId)) continue;
            markLost();
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - lastAttempt < kReopenEvery || released.load()) continue;
        lastAttempt = now;
        reopen();
    }
}

// SDL's thread no longer asks for frames: the timeline goes on at the wall clock's pace,
// also while an open hangs in the server's hands.
void SdlAudioDevice::State::keepTime() {
    // Blocks no longer than the stream's: the engine delays what the window does by the
    // longest block it was asked for.
    std::vector<std::int16_t> scratch(static_cast<std::size_t>(blockFrames));
    std::int64_t lastNs = 0;
    while (sleep(kLostEvery)) {
        if (!lost.load()) {
            lastNs = 0;
            if (!sleepUntilLost()) break;
            continue;
        }
        const std::int64_t now = nowNs();
        if (lastNs == 0 || now - lastNs > kMaxCatchUpNs) {
            lastNs = now;
            continue;
        }
        auto due = static_cast<int>((now - lastNs) * kRate / 1'000'000'000);
        lastNs += static_cast<std::int64_t>(due) * 1'000'000'000 / kRate;
        if (!gate.enter()) continue;
        if (!takeTurn()) {  // a new stream has begun to play
            gate.leave();
            continue;
        }
        while (due > 0 && lost.load()) {
            const int n = due < blockFrames ? due : blockFrames;
            source->render(scratch.data(), n);
            timelineFrames += n;
            lostBlocks.fetch_add(1, std::memory_order_relaxed);
            due -= n;
        }
        leaveTurn();
        gate.leave();
    }
}

SdlAudioDevice::SdlAudioDevice() : SdlAudioDevice(Options{}) {}

SdlAudioDevice::SdlAudioDevice(Options options) : SdlAudioDevice(std::make_unique<DesktopStreamBackend>(), options) {}

SdlAudioDevice::SdlAudioDevice(std::unique_ptr<AudioStreamBackend> backend)
    : SdlAudioDevice(std::move(backend), Options{}) {}

SdlAudioDevice::SdlAudioDevice(std::unique_ptr<AudioStreamBackend> backend, Options options)
    : state_(std::make_shared<State>(std::move(backend), validFrames(options.frames))) {}

int SdlAudioDevice::validFrames(int frames) {
    return frames > (kShortBlock + kLongBlock) / 2 ? kLongBlock : kShortBlock;
}

SdlAudioDevice::~SdlAudioDevice() { close(); }

bool SdlAudioDevice::open(AudioSource* source) {
    State& s = *state_;
    if (s.released.load() || !source) return false;
    if (s.accepted.load()) return true;
    s.source = source;
    s.closing.store(false);
    {
        std::lock_guard<std::mutex> lock(s.backendLock);
        s.closed = false;
    }
    {
        std::lock_guard<std::mutex> lock(s.wakeLock);
        s.firstOpen = State::FirstOpen::Pending;
        s.gaveUp = false;
    }
    startThreads();
    std::unique_lock<std::mutex> lock(s.wakeLock);
    if (!s.wake.wait_for(lock, kFirstOpenWait, [&s] { return s.firstOpen != State::FirstOpen::Pending; })) {
        s.gaveUp = true;
        s.lost.store(true);
        s.wake.notify_all();
    } else if (s.firstOpen == State::FirstOpen::Refused) {
        s.closing.store(true);
        lock.unlock();
        s.wake.notify_all();
        clock_.join();
        upkeep_.join();
        return false;
    }
    s.accepted.store(true);
    return true;
}

bool SdlAudioDevice::createBuffer(int index, LoopBuffer* loop) {
    return state_->accepted.load() && index >= 0 && index < 2 && loop != nullptr;
}

void SdlAudioDevice::releaseBuffer(int /*index*/) {
    // Nothing renders after this, neither SDL's thread nor the timeline's, and the upkeep
    // never reopens: the loops may go. SDL goes on calling back until the close.
    state_->released.store(true);
    state_->gate.shut();
}

void SdlAudioDevice::close() {
    State& s = *state_;
    s.released.store(true);
    s.endThreads();
    s.gate.shut();
    if (clock_.joinable()) clock_.join();
    // The upkeep holds the lock only inside a call into the backend. One that is still in the
    // server's hands after the wait is left to finish there: the upkeep thread then finds the
    // device closing, closes what it opened and ends, owning the state it needs.
    std::unique_lock<std::mutex> lock(s.backendLock, std::defer_lock);
    // Polled rather than a timed lock, which ThreadSanitizer does not follow.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseWaitMs);
    while (!lock.try_lock() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!lock.owns_lock()) {
        if (upkeep_.joinable()) upkeep_.detach();
        return;
    }
    if (!s.closed && (s.backendUp || s.streamId != 0)) s.closeAll();
    s.closed = true;
    lock.unlock();
    if (upkeep_.joinable()) upkeep_.join();
}

void SdlAudioDevice::startThreads() {
    if (upkeep_.joinable()) return;
    upkeep_ = std::thread([state = state_] {
        state->upkeep();
        std::lock_guard<std::mutex> lock(state->backendLock);
        if (!state->closed) state->closeAll();
    });
    clock_ = std::thread([state = state_.get()] { state->keepTime(); });
}

int SdlAudioDevice::requestedFrames() const { return state_->blockFrames; }
int SdlAudioDevice::framesPerBuffer() const { return state_->frames.load(); }
double SdlAudioDevice::serverQueueMs() const { return state_->hasStream.load() ? state_->backend->queueMs() : -1; }

std::string SdlAudioDevice::driverName() const {
    std::lock_guard<std::mutex> lock(state_->driverLock);
    return state_->driver;
}

bool SdlAudioDevice::isLost() const { return !state_->hasStream.load() || state_->lost.load(); }
int SdlAudioDevice::reopenCount() const { return state_->reopens.load(); }
std::int64_t SdlAudioDevice::blocksRenderedWhileLost() const { return state_->lostBlocks.load(); }
std::int64_t SdlAudioDevice::firstStreamStart() const { return state_->firstStreamStart.load(); }
std::int64_t SdlAudioDevice::framesCalledBack() const { return state_->calledBack.load(); }
int SdlAudioDevice::audioThreadPolicy() const { return state_->policy.load(); }
int SdlAudioDevice::audioThreadPriority() const { return state_->priority.load(); }

}  // namespace ks
