/*
 * Renders a pattern into an audio file in blocks of up to 8192 frames. It refuses a length over
 * the limit before any file is made. It checks the cancel flag before each block and once more
 * after the last, and tracks whether every sample was zero. The writer is committed only when
 * everything was written, so each early return drops its partial file.
 */
#include "render/RenderToFile.h"

#include <algorithm>
#include <vector>

#include "render/AudioFileWriter.h"

namespace ks {

RenderOutcome renderToFile(const PanelValues& values, const RenderLength& length, const std::string& path,
                           const std::function<void(double)>& progress, const std::atomic<bool>* cancel) {
    RenderOutcome outcome;
    PatternRender render(values);
    const std::int64_t frames = render.framesFor(length);
    // Compared in frames: anything longer than kMaxSeconds at the engine's rate is TooLong before
    // a writer exists.
    if (frames > static_cast<std::int64_t>(RenderLength::kMaxSeconds * SoundEngine::kRate)) {
        outcome.result = RenderOutcome::Result::TooLong;
        outcome.error = "the render would last more than an hour";
        return outcome;
    }
    auto writer = AudioFileWriter::create(path, outcome.error);
    if (!writer) {
        outcome.result = RenderOutcome::Result::Failed;
        return outcome;
    }
    std::vector<std::int16_t> block(8192);
    for (std::int64_t done = 0; done < frames;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            outcome.result = RenderOutcome::Result::Cancelled;
            return outcome;  // the writer goes, and its partial file with it
        }
        // The last block is what remains: 20000 frames go as 8192, 8192 and 3616.
        const int n = static_cast<int>(std::min<std::int64_t>(frames - done, static_cast<std::int64_t>(block.size())));
        render.render(block.data(), n);
        // Once one nonzero sample is found, silent stays false and later blocks skip the scan.
        if (outcome.silent) outcome.silent = std::all_of(block.begin(), block.begin() + n, [](std::int16_t s) { return s == 0; });
        if (!writer->write(block.data(), static_cast<std::size_t>(n), outcome.error)) {
            outcome.result = RenderOutcome::Result::Failed;
            return outcome;
        }
        done += n;
        outcome.frames = done;
        // After the first of those blocks, 8192 / 20000 reports 0.4096.
        if (progress) progress(static_cast<double>(done) / static_cast<double>(frames));
    }
    // A cancel that came with the last block still counts: nothing is put in place after it.
    if (cancel && cancel->load(std::memory_order_relaxed)) {
        outcome.result = RenderOutcome::Result::Cancelled;
        return outcome;
    }
    // Only this commit puts the file in place; a failure keeps the writer's error text.
    if (!writer->commit(outcome.error)) outcome.result = RenderOutcome::Result::Failed;
    return outcome;
}

}  // namespace ks
