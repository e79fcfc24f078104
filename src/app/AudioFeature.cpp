// The Audio menu's items, the output the program starts with, and the JACK connections kept.
#include "app/AudioFeature.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSettings>

#include "engine/Synth.h"
#include "app/SdlFramesSetting.h"
#include "files/qt/SettingsFile.h"
#include "sound/jack/JackAudioDevice.h"
#include "sound/sdl/SdlAudioDevice.h"

namespace ks {
namespace {

QSettings userSettings() { return QSettings(userSettingsPath(), QSettings::IniFormat); }
constexpr const char* kOutputKey = "audio/output";
constexpr const char* kJackConnectionsKey = "audio/jackConnections";

std::unique_ptr<AudioDevice> sdlDevice(int frames) {
    return std::make_unique<SdlAudioDevice>(SdlAudioDevice::Options{frames});
}

}  // namespace

AudioFeature::Settings AudioFeature::loadSettings() {
    const QSettings stored = userSettings();
    Settings s;
    s.output = audioChoiceNamed(stored.value(kOutputKey).toString().toStdString()).value_or(AudioChoice::Automatic);
    s.sdlFrames = keptSdlFrames(stored);
    for (const QString& port : stored.value(kJackConnectionsKey).toStringList())
        if (!port.isEmpty() && port.size() < 512) s.jackConnections.push_back(port.toStdString());
    return s;
}

std::unique_ptr<AudioDevice> AudioFeature::makeDevice(std::optional<AudioChoice> choice, int sdlFrames) {
    const Settings s = loadSettings();
    const int frames = sdlFrames > 0 ? SdlAudioDevice::validFrames(sdlFrames) : s.sdlFrames;
    const AudioChoice output = choice.value_or(s.output);
    // SDL_AUDIODRIVER in the environment names SDL's driver: a choice of SDL already made.
    const bool sdlNamed = !qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER");
    if (output == AudioChoice::Sdl || (output == AudioChoice::Automatic && (sdlNamed || !JackAudioDevice::serverRuns())))
        return sdlDevice(frames);
    auto jack = std::make_unique<JackAudioDevice>([frames] { return sdlDevice(frames); });
    jack->setConnections(s.jackConnections);
    return jack;
}

AudioFeature::AudioFeature(Synth& synth, Window& window, QObject* parent)
    : QObject(parent), synth_(synth), settings_(loadSettings()) {
    menu_ = new QMenu("&Audio", window.windowWidget());
    menu_->setObjectName("mnuaudio");

    auto* outputs = new QActionGroup(menu_);
    const struct {
        AudioChoice choice;
        const char* name;
        const char* text;
    } outputItems[] = {{AudioChoice::Automatic, "mnuaudioauto", "Automatic (JACK when it runs)"},
                       {AudioChoice::Jack, "mnuaudiojack", "JACK"},
                       {AudioChoice::Sdl, "mnuaudiosdl", "Desktop sound server"}};
    for (const auto& item : outputItems) {
        QAction* a = menu_->addAction(item.text);
        a->setObjectName(item.name);
        a->setCheckable(true);
        a->setChecked(settings_.output == item.choice);
        outputs->addAction(a);
        connect(a, &QAction::triggered, this, [this, choice = item.choice] {
            settings_.output = choice;
            save();
        });
    }
    menu_->addSeparator();
    auto* blocks = new QActionGroup(menu_);
    for (int frames : kSdlFrameChoices) {
        QAction* a = menu_->addAction(QString("Desktop blocks of %1 frames").arg(frames));
        a->setObjectName(QString("mnusdlframes%1").arg(frames));
        a->setCheckable(true);
        a->setChecked(settings_.sdlFrames == frames);
        blocks->addAction(a);
        connect(a, &QAction::triggered, this, [this, frames] {
            settings_.sdlFrames = frames;
            save();
        });
    }
    menu_->addSeparator();
    QAction* note = menu_->addAction("Output and blocks take effect at the next start");
    note->setObjectName("mnuaudionote");
    note->setEnabled(false);
    QAction* inUse = menu_->addAction(this->inUse());
    inUse->setObjectName("mnuaudioinuse");
    inUse->setEnabled(false);
    connect(menu_, &QMenu::aboutToShow, this, [this, inUse] { inUse->setText(this->inUse()); });
}

AudioFeature::~AudioFeature() {
    // The connections the user made on the JACK server, kept for the next start; none when not
    // on JACK now (a server that went away keeps what was kept).
    JackAudioDevice* device = jack();
    if (!device || !device->onJack()) return;
    const std::vector<std::string> now = device->connections();
    if (now == settings_.jackConnections) return;
    settings_.jackConnections = now;
    save();
}

JackAudioDevice* AudioFeature::jack() const { return dynamic_cast<JackAudioDevice*>(synth_.engine().audio().device()); }

QString AudioFeature::inUse() const {
    if (JackAudioDevice* device = jack(); device && device->onJack()) {
        const double rate = device->sampleRate();
        const double periodMs = 1000.0 * device->period() / rate;
        return QString("In use: JACK, %1 Hz, period %2 frames, latency %3 ms")
            .arg(device->sampleRate())
            .arg(device->period())
            .arg(periodMs + 1000.0 * device->delayFrames() / rate, 0, 'f', 1);
    }
    auto* sdl = dynamic_cast<SdlAudioDevice*>(synth_.engine().audio().device());
    const int frames = sdl ? sdl->framesPerBuffer() : synth_.engine().latencyFrames();
    const QString what = jack() ? "desktop sound server (JACK away)" : "desktop sound server";
    return QString("In use: %1, %2 Hz, blocks of %3 frames, latency %4 ms")
        .arg(what)
        .arg(SoundEngine::kRate)
        .arg(frames)
        .arg(1000.0 * frames / SoundEngine::kRate, 0, 'f', 1);
}

void AudioFeature::save() {
    QSettings stored = userSettings();
    stored.setValue(kOutputKey, audioChoiceName(settings_.output));
    keepSdlFrames(stored, settings_.sdlFrames);
    QStringList ports;
    for (const std::string& p : settings_.jackConnections) ports << QString::fromStdString(p);
    stored.setValue(kJackConnectionsKey, ports);
    const QString reason = writeSettings(stored);
    if (!reason.isEmpty()) emit settingsNotWritten(reason);
}

}  // namespace ks
