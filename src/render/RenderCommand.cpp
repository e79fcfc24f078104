/*
 * Runs a render from the command line. It installs signal handlers, takes the document's values
 * (or the start-up values) and renders them through renderToFile, drawing a progress line on
 * `errors`. It then turns the outcome into an exit code and warns when the file written is silent.
 */
#include "render/RenderCommand.h"

#include "document/DocumentFile.h"
#include "render/RenderCommandSignals.h"
#include "render/RenderToFile.h"

namespace ks {

RenderExit runRender(const RenderRequest& request, std::FILE* errors, bool showProgress) {
    // Prints one prefixed line and hands back the code, so each failure path is a single return.
    auto fail = [&](const QString& why, RenderExit code) {
        std::fprintf(errors, "kreidon-synth: %s\n", why.toLocal8Bit().constData());
        return code;
    };
    // Ctrl+C, a closed terminal or a polite kill stop the render between two blocks, and the
    // unfinished file goes before the program ends by that signal.
    RenderCommandSignals interruption;
    PanelValues values = startUpValues();
    if (!request.document.isEmpty()) {
        const DocumentReadResult read = readDocumentFile(request.document);
        if (!read.ok()) return fail(QString("cannot render %1: %2").arg(request.document, read.reason), kRenderFailed);
        values = read.document->values;
    }
    // Starts at -1 so that the first report, 0 %, is always printed.
    int shownPercent = -1;
    auto report = [&](double fraction) {
        // Truncated, not rounded: a fraction of 0.257 shows as 25, and the line is redrawn only
        // when that whole number changes.
        const int percent = static_cast<int>(fraction * 100);
        if (!showProgress || percent == shownPercent) return;
        // The leading \r rewrites the same terminal line in place.
        std::fprintf(errors, "\rrendering %s: %3d %%", request.output.toLocal8Bit().constData(), percent);
        shownPercent = percent;
    };
    const RenderOutcome outcome =
        renderToFile(values, request.length, request.output.toStdString(), report, &interruption.stopAsked());
    // Ends the progress line, so that any message after it starts on a line of its own.
    if (showProgress && shownPercent >= 0) std::fprintf(errors, "\n");
    if (outcome.result == RenderOutcome::Result::Cancelled && interruption.caught() != 0) {
        fail(QString("rendering %1 was interrupted; no file was written").arg(request.output), kRenderFailed);
        // endBySignal does not return; it ends the process by raise or _exit, which skip the stdio
        // buffers, so the message is flushed first.
        std::fflush(errors);
        interruption.endBySignal(interruption.caught());
    }
    switch (outcome.result) {
        case RenderOutcome::Result::Done: break;
        case RenderOutcome::Result::TooLong:
            return fail(QString("%1 passes of this pattern last more than an hour").arg(request.length.passes),
                        kRenderBadArguments);
        case RenderOutcome::Result::Failed:
        // A cancel with no signal caught reaches this point and is reported as a write failure
        // with the outcome's error.
        case RenderOutcome::Result::Cancelled:
            return fail(QString("cannot write %1: %2").arg(request.output, QString::fromStdString(outcome.error)),
                        kRenderFailed);
    }
    // The file is written as asked; a silent one is worth a word, since it sounds like a failure.
    if (outcome.silent) {
        const QString why = request.document.isEmpty()
                                ? "without a document the start-up pattern makes no sound; name one: --render FILE -o OUT"
                                : QString("the pattern of %1 makes no sound").arg(request.document);
        std::fprintf(errors, "kreidon-synth: %s is silent: %s\n", request.output.toLocal8Bit().constData(),
                     why.toLocal8Bit().constData());
    }
    return kRenderDone;
}

}  // namespace ks
