#include "render/qt/AudioExport.h"

#include <QPointer>

namespace ks {

AudioExport::AudioExport(const PanelValues& values, const RenderLength& length, const QString& path, QObject* parent)
    : QObject(parent), values_(values), length_(length), path_(path) {
    qRegisterMetaType<RenderOutcome>();
}

AudioExport::~AudioExport() {
    cancel();
    if (worker_.joinable()) worker_.join();
}

void AudioExport::start() {
    if (worker_.joinable()) return;
    worker_ = std::thread([this] {
        const RenderOutcome outcome = renderToFile(
            values_, length_, path_.toStdString(), [this](double f) { progress_.store(f, std::memory_order_relaxed); },
            &cancel_);
        // Told on the owner's thread; a destructor waiting in join() means nobody listens any more.
        toOwner_.post([this, outcome] { emit finished(outcome); });
    });
}

}  // namespace ks
