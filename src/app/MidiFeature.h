#pragma once
#include <QObject>
#include <QString>
#include <memory>

class QMenu;
class QWidget;

namespace ks {

class EnginePerformanceSink;
class MidiFeedback;
class MidiHost;
class Synth;

// MIDI input and the MIDI menu: the base note of the twelve notes that play, and whether the
// step clock follows an incoming MIDI clock.
class MidiFeature : public QObject {
    Q_OBJECT
public:
    // What MIDI needs of the window it serves.
    class Window {
    public:
        // The window itself: the parent of the menu, which takes the window's font.
        virtual QWidget* windowWidget() = 0;

    protected:
        ~Window() = default;
    };

    MidiFeature(Synth& synth, Window& window, QObject* parent = nullptr);
    // The inputs end (their threads joined) before the sinks they call go.
    ~MidiFeature() override;

    // "&MIDI", for the menu bar.
    QMenu* menu() const { return menu_; }
    MidiHost* host() const { return host_.get(); }
    // What the ALSA sequencer input plays into (its thread's lane of the engine).
    EnginePerformanceSink* alsaSink() const { return alsaSink_.get(); }

    // At display rate: the key lamp and the tempo that MIDI input set since the last call.
    void showInput();
    // The MIDI menu's first line: the input ports that are open, or why there are none.
    static QString portsLine(const MidiHost& host);
    // The line under it: what to connect to the ports, or what to do to have one; empty before start.
    static QString nextStepLine(const MidiHost& host);

signals:
    // The MIDI choices could not be written to the settings file, for this reason.
    void settingsNotWritten(const QString& reason);

private:
    Synth& synth_;
    std::unique_ptr<MidiFeedback> feedback_;
    std::unique_ptr<EnginePerformanceSink> alsaSink_, jackSink_;
    std::unique_ptr<MidiHost> host_;
    QMenu* menu_ = nullptr;
};

}  // namespace ks
