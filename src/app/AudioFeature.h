#pragma once
#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sound/AudioChoice.h"
#include "sound/jack/JackAudioDevice.h"
#include "ui/ThreadHandOff.h"

class QAction;
class QMenu;
class QWidget;

namespace ks {

class AudioDevice;
class Synth;

// The audio output and the Audio menu: where the sound goes (automatic, JACK, the desktop's
// sound server), the block size of the desktop's stream, the period asked of JACK, and what is
// in use now, with the time from a key to its sound. The choices are kept in the user's
// settings file and take effect at the next start; the JACK outputs' connections are kept
// there too, by name, each time the user changes them.
class AudioFeature : public QObject {
    Q_OBJECT
public:
    struct Settings {
        AudioChoice output = AudioChoice::Automatic;
        int sdlFrames = 128;  // 128 or 256
        int jackPeriod = JackAudioDevice::kDefaultPeriod;  // one of kJackPeriodChoices
        JackAudioDevice::Connections jackConnections;
    };
    static constexpr int kSdlFrameChoices[] = {128, 256};
    static constexpr int kJackPeriodChoices[] = {128, 256, 512, 1024};

    // The settings file's choices; a damaged or hand-edited file gives the defaults.
    static Settings loadSettings();
    // The device the program plays through: `choice` and `sdlFrames` (the command line's; 0:
    // none given) over the settings'.
    // Automatic is JACK when a server answers now (PipeWire's too), else SDL; SDL too when the
    // environment names SDL's driver (SDL_AUDIODRIVER).
    static std::unique_ptr<AudioDevice> makeDevice(std::optional<AudioChoice> choice, int sdlFrames = 0);

    class Window {
    public:
        virtual QWidget* windowWidget() = 0;

    protected:
        ~Window() = default;
    };

    AudioFeature(Synth& synth, Window& window, QObject* parent = nullptr);
    ~AudioFeature() override;

    // "&Audio", for the menu bar.
    QMenu* menu() const { return menu_; }
    const Settings& settings() const { return settings_; }
    // What is in use now, as the menu shows it.
    QString inUse() const;

signals:
    // The audio choices could not be written to the settings file, for this reason.
    void settingsNotWritten(const QString& reason);

private:
    void save();
    void keepConnections();
    void chooseJack();
    JackAudioDevice* jack() const;

    Synth& synth_;
    Window& window_;
    Settings settings_;
    QMenu* menu_ = nullptr;
    ThreadHandOff fromDevice_{this};
};

}  // namespace ks
