#include "render/RenderCommand.h"

#include <vector>

#include "document/DocumentFile.h"
#include "render/AudioFileWriter.h"
#include "sequencer/PatternReset.h"

namespace ks {

PanelValues startUpValues() {
    ControlPanel panel;
    panel.sltempo.setValue(200);
    for (int i = 0; i < kSteps; ++i) WriteStartColumn(panel, i, kResetSynthDecay);
    return captureValues(panel, colours::white);
}

RenderExit runRender(const RenderRequest& request, std::FILE* errors, bool showProgress) {
    auto fail = [&](const QString& why, RenderExit code) {
        std::fprintf(errors, "kreidon-synth: %s\n", why.toLocal8Bit().constData());
        return code;
    };
    PanelValues values = startUpValues();
    if (!request.document.isEmpty()) {
        const DocumentReadResult read = readDocumentFile(request.document);
        if (!read.ok()) return fail(QString("cannot render %1: %2").arg(request.document, read.reason), kRenderFailed);
        values = read.document->values;
    }
    PatternRender render(values);
    const std::int64_t frames = render.framesFor(request.length);
    if (frames > static_cast<std::int64_t>(RenderLength::kMaxSeconds * SoundEngine::kRate))
        return fail(QString("%1 passes of this pattern last more than an hour").arg(request.length.passes),
                    kRenderBadArguments);

    std::string error;
    auto writer = AudioFileWriter::create(request.output.toStdString(), error);
    if (!writer) return fail(QString("cannot write %1: %2").arg(request.output, QString::fromStdString(error)), kRenderFailed);
    std::vector<std::int16_t> block(8192);
    int shownPercent = -1;
    for (std::int64_t done = 0; done < frames;) {
        const int n = static_cast<int>(std::min<std::int64_t>(frames - done, static_cast<std::int64_t>(block.size())));
        render.render(block.data(), n);
        if (!writer->write(block.data(), static_cast<std::size_t>(n), error))
            return fail(QString("cannot write %1: %2").arg(request.output, QString::fromStdString(error)), kRenderFailed);
        done += n;
        const int percent = static_cast<int>(done * 100 / frames);
        if (showProgress && percent != shownPercent) {
            std::fprintf(errors, "\rrendering %s: %3d %%", request.output.toLocal8Bit().constData(), percent);
            shownPercent = percent;
        }
    }
    if (showProgress) std::fprintf(errors, "\n");
    if (!writer->commit(error))
        return fail(QString("cannot write %1: %2").arg(request.output, QString::fromStdString(error)), kRenderFailed);
    return kRenderDone;
}

}  // namespace ks
