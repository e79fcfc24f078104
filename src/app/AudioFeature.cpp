// The Audio menu's items, the output the program starts with, and the JACK connections kept.
#include "app/AudioFeature.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <algorithm>

#include "engine/Synth.h"
#include "app/SdlFramesSetting.h"
#include "files/qt/SettingsFile.h"
#include "sound/sdl/SdlAudioDevice.h"

namespace ks {
namespace {

// Each call opens the user's settings file anew in INI format, so loadSettings and save read and
// write the same keys in the same file.
QSettings userSettings() { return QSettings(userSettingsPath(), QSettings::IniFormat); }
constexpr const char* kOutputKey = "audio/output";
constexpr const char* kJackPeriodKey = "audio/jackPeriod";
// Each output's ports: out_left's, out_right's.
constexpr const char* kJackOutputKeys[2] = {"audio/jackLeft", "audio/jackRight"};
// Before each output had its own: one list for both, the left output's ports first.
constexpr const char* kJackConnectionsKey = "audio/jackConnections";

// makeDevice uses this both for a direct SDL choice and as the JACK device's factory. The factory
// captures frames by value, so the block size outlives makeDevice.
std::unique_ptr<AudioDevice> sdlDevice(int frames) {
    return std::make_unique<SdlAudioDevice>(SdlAudioDevice::Options{frames});
}

// Empty names and names of 512 or more characters are skipped, and nothing is added after 64
// names. A damaged or hand-edited file therefore cannot give an empty port or an unbounded list.
std::vector<std::string> portNames(const QVariant& stored) {
    std::vector<std::string> ports;
    for (const QString& port : stored.toStringList())
        if (!port.isEmpty() && port.size() < 512 && ports.size() < 64) ports.push_back(port.toStdString());
    return ports;
}

// One decimal place in fixed notation, as every figure in inUse's text is shown: 5.333 becomes
// "5.3".
QString ms(double value) { return QString::number(value, 'f', 1); }

}  // namespace

// Every value falls back on its own. An unknown output name gives Automatic, and an unlisted
// period keeps Settings' default. Connections come from the per-output keys when either exists,
// otherwise from the older single list.
AudioFeature::Settings AudioFeature::loadSettings() {
    const QSettings stored = userSettings();
    Settings s;
    s.output = audioChoiceNamed(stored.value(kOutputKey).toString().toStdString()).value_or(AudioChoice::Automatic);
    s.sdlFrames = keptSdlFrames(stored);
    // A missing or non-numeric value reads as 0, which is not among kJackPeriodChoices, so
    // jackPeriod keeps its default.
    const int period = stored.value(kJackPeriodKey).toInt();
    if (std::find(std::begin(kJackPeriodChoices), std::end(kJackPeriodChoices), period) != std::end(kJackPeriodChoices))
        s.jackPeriod = period;
    // save writes both per-output keys and removes the older one. So once either new key is
    // present, the older list is ignored, even if one new key is missing.
    if (stored.contains(kJackOutputKeys[0]) || stored.contains(kJackOutputKeys[1])) {
        for (int i = 0; i < 2; ++i) s.jackConnections[i] = portNames(stored.value(kJackOutputKeys[i]));
    } else {
        // The older list: two ports were the left's and the right's; one port was both outputs'.
        const std::vector<std::string> ports = portNames(stored.value(kJackConnectionsKey));
        // Ports alternate between outputs. A stored list {a, b, c} gives left {a, c} and right
        // {b}. A single port {a} would give left {a} only, so the next line gives it to the right
        // output too.
        for (std::size_t k = 0; k < ports.size(); ++k) s.jackConnections[k % 2].push_back(ports[k]);
        if (ports.size() == 1) s.jackConnections[1] = ports;
    }
    return s;
}

std::unique_ptr<AudioDevice> AudioFeature::makeDevice(std::optional<AudioChoice> choice, int sdlFrames) {
    const Settings s = loadSettings();
    // A command-line size (above 0) is passed through validFrames. With none given, the size kept
    // in the settings is used.
    const int frames = sdlFrames > 0 ? SdlAudioDevice::validFrames(sdlFrames) : s.sdlFrames;
    const AudioChoice output = choice.value_or(s.output);
    // SDL_AUDIODRIVER in the environment names SDL's driver: a choice of SDL already made.
    const bool sdlNamed = !qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER");
    // Only Automatic asks whether a server runs. An explicit JACK choice builds the JACK device
    // even when no server answers.
    if (output == AudioChoice::Sdl || (output == AudioChoice::Automatic && (sdlNamed || !JackAudioDevice::serverRuns())))
        return sdlDevice(frames);
    // The JACK device is given a way to build the SDL device with the same frames, then the
    // connections and the period kept in the settings.
    auto jack = std::make_unique<JackAudioDevice>([frames] { return sdlDevice(frames); });
    jack->setConnections(s.jackConnections);
    jack->setPeriod(s.jackPeriod);
    return jack;
}

// settings_ is loaded once here. Each menu item changes its field and saves at once, and save
// rewrites every key from settings_. Checked states reflect the file as it was at start-up.
AudioFeature::AudioFeature(Synth& synth, Window& window, QObject* parent)
    : QObject(parent), synth_(synth), window_(window), settings_(loadSettings()) {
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
        // The choice is saved before chooseJack, so it is kept whether or not the message about a
        // missing server appears.
        connect(a, &QAction::triggered, this, [this, choice = item.choice] {
            settings_.output = choice;
            save();
            if (choice == AudioChoice::Jack) chooseJack();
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
    auto* periods = new QActionGroup(menu_);
    for (int frames : kJackPeriodChoices) {
        QAction* a = menu_->addAction(QString("JACK period of %1 frames").arg(frames));
        a->setObjectName(QString("mnujackperiod%1").arg(frames));
        a->setCheckable(true);
        a->setChecked(settings_.jackPeriod == frames);
        periods->addAction(a);
        connect(a, &QAction::triggered, this, [this, frames] {
            settings_.jackPeriod = frames;
            save();
        });
    }
    menu_->addSeparator();
    // Both items are disabled and serve only as text.
    QAction* note = menu_->addAction("Output, blocks and period take effect at the next start");
    note->setObjectName("mnuaudionote");
    note->setEnabled(false);
    QAction* inUse = menu_->addAction(this->inUse());
    inUse->setObjectName("mnuaudioinuse");
    inUse->setEnabled(false);
    // The text is computed again each time the menu opens, so it shows the device as it is at that
    // moment, not at construction.
    connect(menu_, &QMenu::aboutToShow, this, [this, inUse] { inUse->setText(this->inUse()); });

    // Connections the user changes on the server are kept at once: the program may end by a
    // signal or Exit without any further word, and closing releases the client first.
    if (JackAudioDevice* device = jack()) {
        // The device's callback only posts to fromDevice_. keepConnections, which writes the
        // settings file, then runs through that hand-off rather than inside the callback.
        device->onConnectionsChanged([this] { fromDevice_.post([this] { keepConnections(); }); });
    }
}

AudioFeature::~AudioFeature() {
    // The callback captures this, so it is cleared before the object goes. Otherwise a later
    // change of connections would call into a destroyed AudioFeature.
    if (JackAudioDevice* device = jack()) device->onConnectionsChanged(nullptr);
}

void AudioFeature::keepConnections() {
    JackAudioDevice* device = jack();
    if (!device) return;
    const JackAudioDevice::Connections kept = device->keptConnections();
    // Nothing is written when the kept connections equal the stored ones, so repeated
    // notifications do not rewrite the file.
    if (kept == settings_.jackConnections) return;
    settings_.jackConnections = kept;
    save();
}

// JACK chosen while no server runs: said at once, with what plays meanwhile.
void AudioFeature::chooseJack() {
    // With a server running, the choice needs no word; only its absence is reported.
    if (JackAudioDevice::serverRuns()) return;
    auto* box = new QMessageBox(QMessageBox::Information, "Audio",
                                "JACK is not running. The sound goes on through the desktop sound server. From the "
                                "next start the program plays through JACK once a JACK server runs, and through the "
                                "desktop sound server until then.",
                                QMessageBox::Ok, window_.windowWidget());
    box->setObjectName("jacknotrunning");
    // open() does not block. The box is parented to the window and deletes itself once closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Null whenever the engine plays through something other than a JackAudioDevice; every
// JACK-specific path here checks it first.
JackAudioDevice* AudioFeature::jack() const { return dynamic_cast<JackAudioDevice*>(synth_.engine().audio().device()); }

// Every path in the same terms: what plays, its rate and block, and the time from a key to its
// sound as far as the program can know it: the block the key waits for, then what the output
// adds after it (the converter and the server's playback latency on JACK, the server's queue on
// the desktop's stream).
QString AudioFeature::inUse() const {
    // A JACK device that is not on JACK falls to the desktop branch below and is labelled "(JACK
    // away)". Example: period 256 at 48000 Hz is 5.3 ms; 240 frames of delay and latency add 5.0
    // ms, giving "10.3 ms (period 5.3 + output 5.0)".
    if (JackAudioDevice* device = jack(); device && device->onJack()) {
        const double rate = device->sampleRate();
        const int period = device->period();
        const double periodMs = 1000.0 * period / rate;
        const double afterMs = 1000.0 * (device->delayFrames() + device->playbackLatencyFrames()) / rate;
        QString text = QString("In use: JACK, %1 Hz, period %2 frames").arg(device->sampleRate()).arg(period);
        // Shown only when the server runs a period other than the one asked.
        if (period != device->askedPeriod()) text += QString(" (%1 asked)").arg(device->askedPeriod());
        text += QString(", key to sound %1 ms (period %2 + output %3)").arg(ms(periodMs + afterMs), ms(periodMs), ms(afterMs));
        const JackAudioDevice::Connections now = device->connections();
        if (now[0].empty() && now[1].empty()) text += "; the output is connected to nothing";
        return text;
    }
    auto* sdl = dynamic_cast<SdlAudioDevice*>(synth_.engine().audio().device());
    // Without an SDL device, the engine's own latency frames stand for the block.
    const int frames = sdl ? sdl->framesPerBuffer() : synth_.engine().latencyFrames();
    const double blockMs = 1000.0 * frames / SoundEngine::kRate;
    // A negative queue, including -1 when there is no SDL device, means no figure. The last line
    // then names the server's queue without a number.
    const double queueMs = sdl ? sdl->serverQueueMs() : -1;
    const QString what = jack() ? "desktop sound server (JACK away)" : "desktop sound server";
    QString text = QString("In use: %1, %2 Hz, blocks of %3 frames").arg(what).arg(SoundEngine::kRate).arg(frames);
    if (queueMs >= 0)
        return text + QString(", key to sound %1 ms (block %2 + server %3)").arg(ms(blockMs + queueMs), ms(blockMs), ms(queueMs));
    return text + QString(", key to sound %1 ms and the server's queue").arg(ms(blockMs));
}

// Every key is rewritten from settings_, and the older single list is removed, so loadSettings
// reads the per-output keys from then on. A failed write is reported through settingsNotWritten,
// and settings_ keeps the new values.
void AudioFeature::save() {
    QSettings stored = userSettings();
    stored.setValue(kOutputKey, audioChoiceName(settings_.output));
    keepSdlFrames(stored, settings_.sdlFrames);
    stored.setValue(kJackPeriodKey, settings_.jackPeriod);
    for (int i = 0; i < 2; ++i) {
        QStringList ports;
        for (const std::string& p : settings_.jackConnections[i]) ports << QString::fromStdString(p);
        stored.setValue(kJackOutputKeys[i], ports);
    }
    stored.remove(kJackConnectionsKey);
    const QString reason = writeSettings(stored);
    if (!reason.isEmpty()) emit settingsNotWritten(reason);
}

}  // namespace ks
