// Work handed from another thread runs on the owner's thread, all of it, in order; work still
// waiting when the hand-off goes is dropped, not run. Under ThreadSanitizer the many
// hand-overs also show that none of them is seen as a race, however the two threads meet.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui/ThreadHandOff.h"

using namespace ks;

namespace {

struct App {
    int argc = 1;
    char name[16] = "hand-off-test";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
};

}  // namespace

TEST(ThreadHandOff, WorkFromAnotherThreadRunsOnTheOwnersThreadInOrder) {
    App app;
    ThreadHandOff handOff;
    const auto ownerThread = std::this_thread::get_id();
    constexpr int kCount = 2000;
    std::vector<std::string> arrived;
    bool allOnOwnerThread = true;
    std::thread poster([&] {
        for (int i = 0; i < kCount; ++i) {
            // Heap-held captures, freed on the owner's thread after the work ran.
            auto text = std::make_shared<std::string>("work " + std::to_string(i));
            handOff.post([&, text] {
                allOnOwnerThread = allOnOwnerThread && std::this_thread::get_id() == ownerThread;
                arrived.push_back(*text);
            });
            if (i % 64 == 0) std::this_thread::yield();
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (arrived.size() < kCount && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    poster.join();
    QCoreApplication::processEvents();

    ASSERT_EQ(arrived.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(arrived[i], "work " + std::to_string(i));
    EXPECT_TRUE(allOnOwnerThread);
}

TEST(ThreadHandOff, WorkStillWaitingWhenTheHandOffGoesIsDropped) {
    App app;
    auto handOff = std::make_unique<ThreadHandOff>();
    auto held = std::make_shared<int>(0);
    bool ran = false;
    std::thread([&, held] { handOff->post([&ran, held] { ran = true; }); }).join();
    handOff.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_EQ(held.use_count(), 1);  // the dropped work let go of what it held
}
