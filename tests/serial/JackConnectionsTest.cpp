// The JACK outputs' connections, latency and period on a real server (the suite's jackd, or
// PipeWire's JACK when the suite runs against PipeWire): wanted ports connected whenever they
// appear, what the user changes kept at once, the delay announced on the ports, the period asked.
#include <gtest/gtest.h>

#include <jack/jack.h>

#include <QAction>
#include <QMenu>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "FigureLog.h"
#include "app/AudioFeature.h"
#include "engine/Synth.h"
#include "files/qt/SettingsFile.h"
#include "sound/jack/JackAudioDevice.h"

using namespace ks;
using namespace ks::test;

namespace {

using Connections = JackAudioDevice::Connections;

bool waitUntil(const std::function<bool()>& done, int seconds = 20) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        QTest::qWait(5);
    }
    return true;
}

bool onPipeWire() { return qEnvironmentVariable("KS_PIPEWIRE_RUNNING") == "1"; }

// Another client on the server: a sink whose two input ports come and go, and a hand that
// connects and disconnects ports as a user does with jack_connect.
class OtherClient {
public:
    explicit OtherClient(const char* name) {
        jack_status_t status{};
        client_ = jack_client_open(name, JackNoStartServer, &status);
        if (client_) jack_activate(client_);
    }
    ~OtherClient() {
        if (client_) jack_client_close(client_);
    }
    bool ok() const { return client_ != nullptr; }
    std::string port(int i) const { return std::string(jack_get_client_name(client_)) + (i == 0 ? ":in_l" : ":in_r"); }
    void addPorts() {
        for (int i = 0; i < 2; ++i)
            in_[i] = jack_port_register(client_, i == 0 ? "in_l" : "in_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }
    void removePorts() {
        for (jack_port_t*& p : in_) {
            if (p) jack_port_unregister(client_, p);
            p = nullptr;
        }
    }
    bool connect(const std::string& from, const std::string& to) { return jack_connect(client_, from.c_str(), to.c_str()) == 0; }
    bool disconnect(const std::string& from, const std::string& to) {
        return jack_disconnect(client_, from.c_str(), to.c_str()) == 0;
    }
    jack_latency_range_t latency(const std::string& port, jack_latency_callback_mode_t mode) const {
        jack_latency_range_t range{};
        if (jack_port_t* p = jack_port_by_name(client_, port.c_str())) jack_port_get_latency_range(p, mode, &range);
        return range;
    }
    std::vector<std::string> playback() const {
        std::vector<std::string> names;
        if (const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput)) {
            for (int i = 0; ports[i]; ++i) names.emplace_back(ports[i]);
            jack_free(ports);
        }
        return names;
    }
    int bufferSize() const { return static_cast<int>(jack_get_buffer_size(client_)); }

private:
    jack_client_t* client_ = nullptr;
    jack_port_t* in_[2] = {nullptr, nullptr};
};

class JackConnections : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariable("KS_JACK_SERVER_RUNNING") != "1" && !onPipeWire())
            GTEST_SKIP() << "needs the JACK server that scripts/test starts";
        ASSERT_TRUE(settingsDir.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    }
    // The program's device, given what it wants; open and playing.
    void open(Connections wanted, const char* name = "ks-test-connections") {
        auto made = std::make_unique<JackAudioDevice>(nullptr, name);
        device = made.get();
        device->setConnections(std::move(wanted));
        synth = std::make_unique<Synth>(std::move(made));
        ASSERT_TRUE(synth->InitAudio(0));
        synth->startPlayback();
        ASSERT_TRUE(device->onJack());
    }
    std::string out(int i) const { return device->outputPortName(i); }
    bool connectedTo(const Connections& wanted) const { return device->connections() == wanted; }
    void TearDown() override {
        if (synth) synth->ReleaseAudio();
        synth.reset();
    }

    QTemporaryDir settingsDir;
    JackAudioDevice* device = nullptr;
    std::unique_ptr<Synth> synth;
};

// Wanted ports that are not there yet are connected when they appear, and again each time they
// come back; the system's playback ports stand in meanwhile and are let go when they do. A port
// that goes away stays wanted: only the user's disconnection drops it.
TEST_F(JackConnections, WantedPortsAreConnectedWheneverTheyAppear) {
    OtherClient sink("ks-late-sink");
    ASSERT_TRUE(sink.ok());
    const Connections wanted{std::vector<std::string>{sink.port(0)}, std::vector<std::string>{sink.port(1)}};
    open(wanted);
    const std::vector<std::string> playback = sink.playback();
    if (!playback.empty()) {
        EXPECT_TRUE(waitUntil([&] { return !device->connections()[0].empty(); })) << "nothing stood in";
        EXPECT_EQ(device->connections()[0], std::vector<std::string>{playback[0]});
    }
    for (int round = 0; round < 2; ++round) {
        sink.addPorts();
        EXPECT_TRUE(waitUntil([&] { return connectedTo(wanted); })) << "round " << round << ": not connected when the ports appeared";
        sink.removePorts();
        // The system's playback stands in again, or nothing when there is none.
        EXPECT_TRUE(waitUntil([&] {
            const Connections now = device->connections();
            return now[0] == (playback.empty() ? std::vector<std::string>{} : std::vector<std::string>{playback[0]});
        }));
        QTest::qWait(400);  // longer than the device waits for a change to settle
        EXPECT_EQ(device->keptConnections(), wanted) << "ports that went away were forgotten";
    }
}

// What the user connects and disconnects is what is kept, at once; the feature writes it to the
// settings file while the program runs, so that Exit, a signal or a closing that releases the
// client first loses nothing.
TEST_F(JackConnections, ConnectionsTheUserChangesAreKeptInTheSettingsAtOnce) {
    OtherClient sink("ks-user-sink");
    ASSERT_TRUE(sink.ok());
    sink.addPorts();
    open({});
    QWidget parent;
    struct Window : AudioFeature::Window {
        QWidget* w;
        QWidget* windowWidget() override { return w; }
    } window;
    window.w = &parent;
    auto feature = std::make_unique<AudioFeature>(*synth, window);
    auto stored = [] {
        QSettings s(userSettingsPath(), QSettings::IniFormat);
        return std::pair(s.value("audio/jackLeft").toStringList(), s.value("audio/jackRight").toStringList());
    };
    // The user moves the left output from where it stands to the sink.
    const Connections before = device->connections();
    for (const std::string& p : before[0]) ASSERT_TRUE(sink.disconnect(out(0), p));
    ASSERT_TRUE(sink.connect(out(0), sink.port(0)));
    ASSERT_TRUE(waitUntil([&] { return stored().first == QStringList{QString::fromStdString(sink.port(0))}; }))
        << "the connection the user made was not kept";
    const QStringList right = stored().second;
    EXPECT_EQ(right.size(), static_cast<int>(device->connections()[1].size()));
    // A disconnection of a port that is still there is the user's too.
    ASSERT_TRUE(sink.connect(out(1), sink.port(1)));
    ASSERT_TRUE(waitUntil([&] { return stored().second.contains(QString::fromStdString(sink.port(1))); }));
    ASSERT_TRUE(sink.disconnect(out(1), sink.port(1)));
    ASSERT_TRUE(waitUntil([&] { return !stored().second.contains(QString::fromStdString(sink.port(1))); }));
    // A sink that goes away is no choice of the user's: its port stays kept.
    sink.removePorts();
    QTest::qWait(600);
    EXPECT_EQ(stored().first, QStringList{QString::fromStdString(sink.port(0))});
    // The menu says when the output is connected to nothing.
    const Connections left = device->connections();
    for (const std::string& p : left[1]) sink.disconnect(out(1), p);
    ASSERT_TRUE(waitUntil([&] { return device->connections() == Connections{}; }));
    EXPECT_TRUE(feature->inUse().endsWith("the output is connected to nothing")) << feature->inUse().toStdString();
}

// Other clients see the converter's delay on the output ports (capture latency) and ahead of
// them on the MIDI port (playback latency), in the server's frames.
TEST_F(JackConnections, ThePortsAnnounceTheConvertersDelay) {
    open({});
    OtherClient look("ks-latency-look");
    ASSERT_TRUE(look.ok());
    const auto own = static_cast<jack_nframes_t>(std::lround(device->delayFrames()));
    ASSERT_GT(own, 0u);
    for (int i = 0; i < 2; ++i) {
        jack_latency_range_t range{};
        ASSERT_TRUE(waitUntil([&] { return (range = look.latency(out(i), JackCaptureLatency)).max != 0; }));
        EXPECT_EQ(range.min, own);
        EXPECT_EQ(range.max, own);
    }
    const jack_latency_range_t midi = look.latency(device->midiPortName(), JackPlaybackLatency);
    EXPECT_GE(midi.min, own);
    EXPECT_EQ(midi.max, own + static_cast<jack_nframes_t>(device->playbackLatencyFrames()));
    reportFigure("JACK ports' latency: outputs " + std::to_string(own) + " frames at " +
                 std::to_string(device->sampleRate()) + " Hz, MIDI port ahead of playback " + std::to_string(midi.max));
}

// The period the user chose is asked for; PipeWire's JACK grants it, a JACK server of its own keeps
// its own. The menu says which was granted, and the time from a key to its sound in its terms.
TEST_F(JackConnections, ThePeriodAskedIsGrantedOnPipeWireAndShownAsGranted) {
    open({});
    OtherClient look("ks-period-look");
    ASSERT_TRUE(look.ok());
    EXPECT_EQ(device->askedPeriod(), JackAudioDevice::kDefaultPeriod);
    ASSERT_TRUE(waitUntil([&] { return device->period() == look.bufferSize(); })) << device->period() << " against the server's " << look.bufferSize();
    if (onPipeWire()) EXPECT_EQ(device->period(), JackAudioDevice::kDefaultPeriod);
    QWidget parent;
    struct Window : AudioFeature::Window {
        QWidget* w;
        QWidget* windowWidget() override { return w; }
    } window;
    window.w = &parent;
    AudioFeature feature(*synth, window);
    const QString shown = feature.inUse();
    reportFigure("the Audio menu on JACK: " + shown.toStdString());
    EXPECT_TRUE(shown.startsWith(QString("In use: JACK, %1 Hz, period %2 frames").arg(device->sampleRate()).arg(device->period())))
        << shown.toStdString();
    EXPECT_EQ(shown.contains("(128 asked)"), device->period() != 128) << shown.toStdString();
    const double rate = device->sampleRate();
    const double keyMs = 1000.0 * (device->period() + device->delayFrames() + device->playbackLatencyFrames()) / rate;
    EXPECT_TRUE(shown.contains(QString("key to sound %1 ms").arg(keyMs, 0, 'f', 1))) << shown.toStdString();
}

// PipeWire's daemon killed under the program and started again, its sink coming back a second
// after it (as WirePlumber makes a card's sink after it starts): the client comes back, and its
// outputs are connected to the remembered sink when it appears, not left connected to nothing.
TEST_F(JackConnections, AfterTheDaemonRestartsTheRememberedSinkIsConnectedWhenItComesBackLate) {
    if (!onPipeWire()) GTEST_SKIP() << "restarts the PipeWire that scripts/test's PipeWire stage runs";
    Connections wanted;
    {
        OtherClient look("ks-sink-look");
        ASSERT_TRUE(look.ok());
        for (const std::string& port : look.playback())
            if (port.find("nullsink") != std::string::npos && wanted[0].size() + wanted[1].size() < 2)
                wanted[wanted[0].empty() ? 0 : 1].push_back(port);
    }
    ASSERT_FALSE(wanted[0].empty()) << "the suite's null sink has no playback port";
    if (wanted[1].empty()) wanted[1] = wanted[0];  // a mono sink: both outputs to its one port
    open(wanted);
    ASSERT_TRUE(waitUntil([&] { return connectedTo(wanted); }));
    auto control = [](const char* function) {
        auto* p = new QProcess;
        p->start("bash", {"-c", QString("source '%1/scripts/lib/pipewire.sh' && %2").arg(KS_SOURCE_DIR, function)});
        return std::unique_ptr<QProcess>(p);
    };
    auto killed = control("ks_pipewire_kill");
    ASSERT_TRUE(killed->waitForFinished(30000));
    ASSERT_TRUE(waitUntil([&] { return !device->onJack(); })) << "the client did not notice the daemon go";
    QElapsedTimer sinceRestart;
    sinceRestart.start();
    auto restarted = control("ks_pipewire_restart 1");
    ASSERT_TRUE(waitUntil([&] { return device->onJack(); }, 30)) << "the client did not come back";
    const qint64 backMs = sinceRestart.elapsed();
    ASSERT_TRUE(restarted->waitForFinished(60000));
    const qint64 sinkMs = sinceRestart.elapsed();
    EXPECT_TRUE(waitUntil([&] { return connectedTo(wanted); }, 30))
        << "the outputs were not connected to the sink that came back late";
    const qint64 connectedMs = sinceRestart.elapsed();
    const std::int64_t cycles = device->cyclesRendered();
    EXPECT_TRUE(waitUntil([&] { return device->cyclesRendered() > cycles + 100; })) << "the client does not render";
    reportFigure("PipeWire daemon restarted: the JACK client back after " + std::to_string(backMs) +
                 " ms, the sink back after " + std::to_string(sinkMs) + " ms, the outputs connected to it after " +
                 std::to_string(connectedMs) + " ms");
    EXPECT_EQ(device->keptConnections(), wanted);
}

}  // namespace
