#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sound/sdl/AudioStreamBackend.h"

namespace ks::test {

// A sound server the test controls. Its stream calls back from a thread of its own every
// millisecond, as SDL's does, until the stream is closed; the server can go away (the stream
// stops calling back and reports itself stopped) and can answer an open by refusing it or by
// holding it until the test lets go, as a server that hangs.
struct StandInServer {
    enum class Answer { Open, Refuse, Hold };

    std::mutex lock;
    std::condition_variable changed;
    Answer answer = Answer::Open;
    bool letGo = false;
    bool callBackInsideOpen = false;  // the first callback comes before open returns
    int opens = 0, held = 0, startUps = 0, shutDowns = 0, streamsOpen = 0;
    int framesAsked = 0;  // by the last open
    std::atomic<bool> gone{false};
    std::atomic<long> callbacks{0};

    void set(Answer a) {
        std::lock_guard<std::mutex> l(lock);
        answer = a;
    }
    void release() {
        std::lock_guard<std::mutex> l(lock);
        letGo = true;
        changed.notify_all();
    }
    template <class F>
    auto read(F f) {
        std::lock_guard<std::mutex> l(lock);
        return f(*this);
    }
};

// Waits for `done` to hold, polling; false after a generous deadline without it.
template <class F>
bool eventually(F done, std::chrono::seconds deadline = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class StandInBackend : public AudioStreamBackend {
public:
    explicit StandInBackend(std::shared_ptr<StandInServer> server) : server_(std::move(server)) {}
    ~StandInBackend() override { close(1); }

    bool startUp() override {
        server_->read([](StandInServer& s) { return ++s.startUps; });
        return true;
    }
    void shutDown() override {
        server_->read([](StandInServer& s) { return ++s.shutDowns; });
    }
    Opened open(int /*rate*/, int frames, Render render, void* user) override {
        {
            std::unique_lock<std::mutex> l(server_->lock);
            ++server_->opens;
            server_->framesAsked = frames;
            if (server_->answer == StandInServer::Answer::Hold) {
                ++server_->held;
                server_->changed.wait(l, [this] { return server_->letGo; });
                --server_->held;
            } else if (server_->answer == StandInServer::Answer::Refuse) {
                return {};
            }
            ++server_->streamsOpen;
        }
        server_->gone = false;
        streaming_ = true;
        std::vector<std::int16_t> first(static_cast<std::size_t>(frames));
        if (server_->read([](StandInServer& s) { return s.callBackInsideOpen; })) {
            render(user, first.data(), frames);
            ++server_->callbacks;
        }
        stream_ = std::thread([this, render, user, frames] {
            std::vector<std::int16_t> out(static_cast<std::size_t>(frames));
            while (streaming_) {
                if (!server_->gone) {
                    render(user, out.data(), frames);
                    ++server_->callbacks;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        return {1, frames, "stand-in"};
    }
    void close(std::uint32_t id) override {
        if (id == 0 || !stream_.joinable()) return;
        streaming_ = false;
        stream_.join();
        server_->read([](StandInServer& s) { return --s.streamsOpen; });
    }
    bool stopped(std::uint32_t id) override { return id == 0 || server_->gone; }

private:
    std::shared_ptr<StandInServer> server_;
    std::thread stream_;
    std::atomic<bool> streaming_{false};
};

}  // namespace ks::test
