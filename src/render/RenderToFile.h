#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "render/PatternRender.h"

namespace ks {

struct RenderOutcome {
    enum class Result { Done, Failed, Cancelled, TooLong };
    Result result = Result::Done;
    std::string error;  // in plain words, with Failed
    std::int64_t frames = 0;
    bool silent = true;  // every sample rendered was silence: the pattern makes no sound
};

// Renders the pattern into an audio file (WAV or FLAC by the path's suffix). Nothing is left
// at `path` unless the whole render is written; a failed or cancelled one leaves no file.
// `progress` hears the fraction done now and then; `cancel` is looked at between blocks.
RenderOutcome renderToFile(const PanelValues& values, const RenderLength& length, const std::string& path,
                           const std::function<void(double)>& progress = nullptr,
                           const std::atomic<bool>* cancel = nullptr);

}  // namespace ks
