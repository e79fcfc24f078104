#include "render/Recorder.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace ks {
namespace {

// How often the writer looks at the queue: a few blocks' time, far inside what it holds.
constexpr auto kWriterPoll = std::chrono::milliseconds(10);

}  // namespace

std::unique_ptr<Recorder> Recorder::start(const std::string& path, std::string& error, Options options) {
    auto writer = AudioFileWriter::createInPlace(path, error);
    if (!writer) return nullptr;
    std::unique_ptr<Recorder> recorder(new Recorder(std::move(writer), std::move(options)));
    recorder->thread_ = std::thread([r = recorder.get()] { r->writeLoop(); });
    return recorder;
}

Recorder::Recorder(std::unique_ptr<AudioFileWriter> writer, Options options)
    : path_(writer->path()),
      writer_(std::move(writer)),
      options_(std::move(options)),
      queue_(static_cast<std::size_t>(std::max(1, options_.queueBlocks))) {
    // Every slot once through, before the audio thread takes the queue over: its first pass
    // then finds the pages in memory, with no page fault to wait for.
    while (queue_.try_enqueue(filling_)) {
    }
    while (queue_.pop()) {
    }
}

Recorder::~Recorder() {
    std::string ignored;
    if (!finished_) finish(ignored);
}

void Recorder::push(const std::int16_t* samples, int frames) {
    if (state_.load(std::memory_order_relaxed) != State::Recording) return;
    while (frames > 0) {
        const int n = std::min(frames, kBlockFrames - filled_);
        std::memcpy(filling_.samples.data() + filled_, samples, static_cast<std::size_t>(n) * sizeof(std::int16_t));
        filled_ += n;
        samples += n;
        frames -= n;
        if (filled_ < kBlockFrames) return;
        // Copies into a slot allocated up front; a full queue means the disk fell behind.
        if (!queue_.try_enqueue(filling_)) {
            state_.store(State::Overflowed, std::memory_order_release);
            return;
        }
        filled_ = 0;
    }
}

bool Recorder::updateHeader() {
    std::string error;
    if (!writer_->updateHeader(error)) {
        stopByItself(State::WriteFailed, error);
        return false;
    }
    framesInHeader_ = writer_->framesWritten();
    return true;
}

bool Recorder::writeBlock(const std::int16_t* samples, int frames) {
    std::string error;
    const bool ok = writer_->write(samples, static_cast<std::size_t>(frames), error);
    framesWritten_.store(writer_->framesWritten(), std::memory_order_relaxed);
    if (!ok) failure_ = error;
    return ok;
}

void Recorder::stopByItself(State why, const std::string& reason) {
    failure_ = reason;
    // What was written stays: the file is finished now, not when the window gets round to it.
    std::string error;
    kept_ = writer_->commit(error);
    if (!kept_) failure_ += "; " + error;
    State expected = State::Recording;
    state_.compare_exchange_strong(expected, why, std::memory_order_acq_rel);
}

void Recorder::writeLoop() {
    for (;;) {
        bool stopping = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping = stopAsked_;
        }
        const bool overflowed = state_.load(std::memory_order_acquire) == State::Overflowed;
        // Everything queued before the stop was seen is written before the loop ends.
        while (Block* block = queue_.peek()) {
            if (options_.beforeWrite) options_.beforeWrite();
            if (!writeBlock(block->samples.data(), kBlockFrames)) {
                stopByItself(State::WriteFailed, failure_);
                return;
            }
            queue_.pop();
            if (writer_->framesWritten() - framesInHeader_ >= kHeaderUpdateFrames && !updateHeader()) return;
        }
        if (overflowed) {
            // The blocks queued before the overflow are written; the rest never arrived.
            stopByItself(State::Overflowed, "the disk did not keep up with the sound");
            return;
        }
        if (stopping) return;
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait_for(lock, kWriterPoll, [this] { return stopAsked_; });
    }
}

bool Recorder::finish(std::string& error) {
    if (finished_) {
        error = "the recording is already finished";
        return false;
    }
    finished_ = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopAsked_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    if (state_.load(std::memory_order_acquire) != State::Recording) {
        error = failure_;
        return false;
    }
    // The last, partly filled block: the audio thread has let go of it.
    if (filled_ > 0 && !writeBlock(filling_.samples.data(), filled_)) {
        std::string ignored;
        kept_ = writer_->commit(ignored);
        error = failure_;
        return false;
    }
    filled_ = 0;
    kept_ = writer_->commit(error);
    return kept_;
}

}  // namespace ks
