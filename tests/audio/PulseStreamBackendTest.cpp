// The desktop's sound server straight through its client library: blocks of the asked size
// rendered on the connection's own thread, none after the close; a server that never answers
// or is not there counts as absent; other drivers named for SDL go through SDL.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "sound/pulse/PulseStreamBackend.h"
#include "sound/sdl/DesktopStreamBackend.h"
#include "ThreadWaits.h"

using namespace ks;
using ks::test::waitUntil;

namespace {

// Only the value "1" counts; unset or any other value skips the tests that need a real server.
bool serverRunning() {
    const char* running = std::getenv("KS_PULSE_SERVER_RUNNING");
    return running && std::string(running) == "1";
}

// Render callback that counts each breach instead of failing on the audio thread; the test thread
// reads the counters after shutDown, which is why every field is atomic.
struct Counting {
    std::atomic<long> calls{0};
    std::atomic<long> wrongSize{0};
    std::atomic<long> onCallersThread{0};
    std::atomic<long> afterClose{0};
    std::atomic<bool> closed{false};
    // Taken when the test thread builds the object, so a callback that matches it ran on the
    // caller's thread and not the connection's.
    std::thread::id caller = std::this_thread::get_id();
    static void render(void* user, std::int16_t* out, int frames) {
        auto* c = static_cast<Counting*>(user);
        if (frames != 128) c->wrongSize.fetch_add(1);
        if (std::this_thread::get_id() == c->caller) c->onCallersThread.fetch_add(1);
        // closed is set only after close returns, so a callback that sees it ran after the close.
        if (c->closed.load()) c->afterClose.fetch_add(1);
        for (int i = 0; i < frames; ++i) out[i] = 0;
        c->calls.fetch_add(1);
    }
};

// Sets an environment variable for one test and puts the old value back.
struct ScopedEnv {
    std::string name;
    std::optional<std::string> old;
    ScopedEnv(const char* n, const char* value) : name(n) {
        // Copied before setenv can replace the string that getenv returned.
        if (const char* v = std::getenv(n)) old = v;
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~ScopedEnv() {
        if (old)
            setenv(name.c_str(), old->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

// A socket that takes connections and never says a word: a server that hangs.
struct SilentServer {
    // The process id keeps concurrent test processes from sharing one socket path.
    std::string path = "/tmp/ks-silent-server-" + std::to_string(::getpid());
    int fd = -1;
    SilentServer() {
        ::unlink(path.c_str());
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies at most one byte fewer than sun_path holds, so the zero-initialised address keeps
        // a terminating zero.
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        // With a backlog of 4 the kernel completes clients' connects, but nothing ever accepts or
        // answers them.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
            ::close(fd);
            // fd stays -1 on any failure, which the test asserts against.
            fd = -1;
        }
    }
    ~SilentServer() {
        if (fd >= 0) ::close(fd);
        ::unlink(path.c_str());
    }
};

}  // namespace

TEST(PulseStreamBackend, RendersBlocksOfTheAskedSizeOnItsOwnThreadAndNoneAfterTheClose) {
    if (!serverRunning()) GTEST_SKIP() << "needs the PulseAudio server that scripts/test starts";
    PulseStreamBackend backend;
    ASSERT_TRUE(backend.startUp());
    Counting counting;
    // 22050 Hz in blocks of 128 frames; render gets &counting back as its user pointer.
    const auto opened = backend.open(22050, 128, &Counting::render, &counting);
    ASSERT_NE(opened.id, 0u);
    EXPECT_EQ(opened.frames, 128);
    EXPECT_EQ(opened.driver, "pulseaudio");
    // Two seconds of sound, however long the machine takes to play them.
    ASSERT_TRUE(waitUntil([&] { return counting.calls.load() >= 2 * 22050 / 128; }));
    EXPECT_FALSE(backend.stopped(opened.id));
    EXPECT_TRUE(backend.stopped(opened.id + 1)) << "a stream it never opened";
    backend.close(opened.id);
    counting.closed.store(true);
    EXPECT_TRUE(backend.stopped(opened.id));
    // A stream opened after the close plays, and the closed one never calls back again.
    Counting again;
    const auto reopened = backend.open(22050, 128, &Counting::render, &again);
    ASSERT_NE(reopened.id, 0u);
    EXPECT_NE(reopened.id, opened.id);
    ASSERT_TRUE(waitUntil([&] { return again.calls.load() >= 22050 / 128; }));
    backend.shutDown();
    EXPECT_EQ(counting.afterClose.load(), 0);
    // Both streams asked for 128 frames, the only size render takes without counting it as wrong.
    EXPECT_EQ(counting.wrongSize.load() + again.wrongSize.load(), 0);
    EXPECT_EQ(counting.onCallersThread.load() + again.onCallersThread.load(), 0);
}

TEST(PulseStreamBackend, AServerThatNeverAnswersOrIsNotThereCountsAsAbsent) {
    SilentServer silent;
    ASSERT_GE(silent.fd, 0);
    // First a socket that accepts and never replies, then a path whose directory does not exist.
    for (const std::string& server : {"unix:" + silent.path, std::string("unix:/nonexistent/ks-no-server")}) {
        SCOPED_TRACE(server);
        // The PulseAudio client library connects to the server named in PULSE_SERVER.
        ScopedEnv pointed("PULSE_SERVER", server.c_str());
        PulseStreamBackend backend;
        EXPECT_FALSE(backend.startUp());
        Counting counting;
        // After a failed startUp, open hands out no stream, so id 0, and stopped reports stream 1
        // as stopped.
        EXPECT_EQ(backend.open(22050, 128, &Counting::render, &counting).id, 0u);
        EXPECT_TRUE(backend.stopped(1));
    }
}

TEST(DesktopStreamBackend, TheServerIsUsedUnlessSdlIsToldToUseAnotherDriver) {
    {
        // SDL's dummy driver needs no sound hardware or server, so this half runs on any machine.
        ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
        DesktopStreamBackend backend;
        ASSERT_TRUE(backend.startUp());
        Counting counting;
        const auto opened = backend.open(22050, 128, &Counting::render, &counting);
        ASSERT_NE(opened.id, 0u);
        EXPECT_EQ(opened.driver, "dummy");
        backend.close(opened.id);
        backend.shutDown();
    }
    if (!serverRunning()) GTEST_SKIP() << "the rest needs the PulseAudio server that scripts/test starts";
    // With SDL_AUDIODRIVER unset, the backend is expected to pick the sound server itself and
    // report pulseaudio.
    ScopedEnv driver("SDL_AUDIODRIVER", nullptr);
    DesktopStreamBackend backend;
    ASSERT_TRUE(backend.startUp());
    Counting counting;
    const auto opened = backend.open(22050, 128, &Counting::render, &counting);
    ASSERT_NE(opened.id, 0u);
    EXPECT_EQ(opened.driver, "pulseaudio");
    // A single callback is enough to show that the stream runs.
    ASSERT_TRUE(waitUntil([&] { return counting.calls.load() > 0; }));
    backend.close(opened.id);
    backend.shutDown();
}
