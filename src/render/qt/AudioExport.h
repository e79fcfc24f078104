#pragma once
#include <QObject>
#include <QString>
#include <atomic>
#include <thread>

#include "document/PanelValues.h"
#include "render/RenderToFile.h"
#include "ui/ThreadHandOff.h"

namespace ks {

// One export of a pattern to an audio file, rendered on a thread of its own by an engine of
// its own: the live engine is never touched, and the window goes on playing and drawing.
class AudioExport : public QObject {
    Q_OBJECT
public:
    AudioExport(const PanelValues& values, const RenderLength& length, const QString& path, QObject* parent = nullptr);
    ~AudioExport() override;  // cancels and waits: no partial file stays behind

    void start();
    void cancel() { cancel_.store(true); }
    double progress() const { return progress_.load(std::memory_order_relaxed); }
    const QString& path() const { return path_; }

signals:
    // On the thread that owns this object, once the render has ended one way or another.
    void finished(ks::RenderOutcome outcome);

private:
    PanelValues values_;
    RenderLength length_;
    QString path_;
    std::atomic<bool> cancel_{false};
    std::atomic<double> progress_{0};
    ThreadHandOff toOwner_{this};
    std::thread worker_;
};

}  // namespace ks

Q_DECLARE_METATYPE(ks::RenderOutcome)
