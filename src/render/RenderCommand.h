#pragma once
#include <QString>
#include <cstdio>

#include "render/PatternRender.h"

namespace ks {

// A render asked for on the command line: no window, no sound card.
struct RenderRequest {
    QString document;  // empty: the start-up pattern
    QString output;
    RenderLength length;
};

enum RenderExit { kRenderDone = 0, kRenderFailed = 1, kRenderBadArguments = 2 };

// Reads the document, renders it and writes the file. On a failure one line on `errors` says
// why and no file is left behind. Progress goes to `errors` too when `showProgress`.
RenderExit runRender(const RenderRequest& request, std::FILE* errors, bool showProgress);

}  // namespace ks
