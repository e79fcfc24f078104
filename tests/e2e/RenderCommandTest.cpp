// The headless render on a machine with no display and no sound server: the real program,
// run with neither, its exit codes, its one-line messages and what it writes.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "document/DocumentFile.h"
#include "document/DocumentFormat.h"
#include "render/PatternRender.h"
#include "render/RenderCommand.h"

#ifndef KS_PROGRAM
#error "KS_PROGRAM must name the program's binary"
#endif

using namespace ks;

namespace {

struct Finished {
    int exitCode = -1;
    QString out, err;
};

// No display and no sound server.
QProcessEnvironment bareEnvironment(const QTemporaryDir& runtime) {
    auto env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "PULSE_RUNTIME_PATH", "SDL_AUDIODRIVER",
                             "JACK_DEFAULT_SERVER"})
        env.remove(name);
    env.insert("PULSE_SERVER", "unix:/nonexistent");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    return env;
}

Finished runProgram(const QStringList& args, const QTemporaryDir& runtime) {
    QProcess p;
    p.setProcessEnvironment(bareEnvironment(runtime));
    p.start(KS_PROGRAM, args);
    Finished r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

std::vector<std::int16_t> readAudio(const QString& path, SF_INFO& info) {
    info = SF_INFO{};
    SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!f) return {};
    std::vector<std::int16_t> s(static_cast<std::size_t>(info.frames));
    sf_read_short(f, s.data(), info.frames);
    sf_close(f);
    return s;
}

void writeValues(const QString& path, const PanelValues& v);

// A document of a short sounding pattern, as the program writes it.
PanelValues writeDocument(const QString& path) {
    PanelValues v = startUpValues();
    for (int i = 0; i < kSteps; ++i) v.steps[0][i] = 1 + i % 12;
    v.Slider6 = 8;
    v.sltempo = 25;
    writeValues(path, v);
    return v;
}

void writeValues(const QString& path, const PanelValues& v) {
    Document d;
    d.values = v;
    d.board = QImage(boardPixelSize(1), boardPixelSize(1), QImage::Format_RGB32);
    d.board.fill(Qt::black);
    d.board.setDevicePixelRatio(1);
    EXPECT_TRUE(writeDocumentFile(path, encodeDocument(d)).isEmpty());
}

}  // namespace

TEST(RenderCommand, RendersADocumentWithNoDisplayAndNoSoundServer) {
    QTemporaryDir dir, runtime;
    const QString doc = dir.filePath("pattern.ksynth");
    const PanelValues values = writeDocument(doc);
    const QString wav = dir.filePath("out.wav"), flac = dir.filePath("out.flac");

    const Finished r = runProgram({"--render", doc, "-o", wav}, runtime);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, "") << "no progress when stderr is not a terminal";
    SF_INFO info;
    const auto samples = readAudio(wav, info);
    EXPECT_EQ(info.samplerate, 22050);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // 4 passes of 8 steps of 25 ms, the same samples as the render in this process.
    PatternRender render(values);
    std::vector<std::int16_t> expected(static_cast<std::size_t>(render.framesFor(RenderLength{})));
    render.render(expected.data(), static_cast<int>(expected.size()));
    EXPECT_EQ(samples, expected);

    EXPECT_EQ(runProgram({"--render", doc, "-o", flac, "--seconds", "1.5"}, runtime).exitCode, 0);
    EXPECT_EQ(readAudio(flac, info).size(), 33075u);
    EXPECT_EQ(info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);

    // Without a document: the start-up pattern, 4 passes of 32 steps of 200 ms, all silent,
    // written all the same and said so.
    const Finished silent = runProgram({"--render", "-o", wav}, runtime);
    EXPECT_EQ(silent.exitCode, 0);
    EXPECT_EQ(silent.err, QString("kreidon-synth: %1 is silent: without a document the start-up pattern makes no "
                                  "sound; name one: --render FILE -o OUT\n").arg(wav));
    const auto startUp = readAudio(wav, info);
    EXPECT_EQ(startUp.size(), static_cast<std::size_t>(SoundEngine::boundarySample(25600)));
    EXPECT_EQ(std::count(startUp.begin(), startUp.end(), 0), static_cast<long>(startUp.size()));

    // A document whose every tone is 0 (the voice's level keeps the volumes from silencing it):
    // named in the line.
    PanelValues quiet = values;
    for (int& tone : quiet.steps[0]) tone = 0;  // Slidertone, the tone row
    const QString quietDoc = dir.filePath("quiet.ksynth"), quietWav = dir.filePath("quiet.wav");
    writeValues(quietDoc, quiet);
    const Finished q = runProgram({"--render", quietDoc, "-o", quietWav}, runtime);
    EXPECT_EQ(q.exitCode, 0);
    EXPECT_EQ(q.err, QString("kreidon-synth: %1 is silent: the pattern of %2 makes no sound\n").arg(quietWav, quietDoc));
    EXPECT_EQ(readAudio(quietWav, info).size(), samples.size()) << "written all the same";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 5) << "no partial files";
}

TEST(RenderCommand, FailuresAndBadArgumentsSayWhyInOneLine) {
    QTemporaryDir dir, runtime;
    const QString doc = dir.filePath("pattern.ksynth");
    writeDocument(doc);
    QFile junk(dir.filePath("junk.ksynth"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("{\"format\": \"kreidon-synth-document\", \"version\": 1, \"panel\": {");
    junk.close();
    const QString out = dir.filePath("out.wav");
    struct Case {
        QStringList args;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {{"--render", dir.filePath("missing.ksynth"), "-o", out}, 1, "missing.ksynth"},
        {{"--render", junk.fileName(), "-o", out}, 1, "junk.ksynth"},
        {{"--render", doc, "-o", dir.filePath("no/such/folder/out.wav")}, 1, "out.wav"},
        {{"--render", doc}, 2, "-o"},
        {{"--render", doc, "-o", dir.filePath("out.mp3")}, 2, ".wav or .flac"},
        {{"--render", doc, "-o", out, "--passes", "0"}, 2, "--passes 0"},
        {{"--render", doc, "-o", out, "--passes", "two"}, 2, "--passes two"},
        {{"--render", doc, "-o", out, "--seconds", "-1"}, 2, "--seconds -1"},
        {{"--render", doc, "-o", out, "--seconds", "3601"}, 2, "--seconds 3601"},
        {{"--render", doc, "-o", out, "--passes", "2", "--seconds", "2"}, 2, "not both"},
        {{"--render", "-o", out, "--passes", "1000"}, 2, "more than an hour"},  // 32 steps of 200 ms, 6400 s
        {{doc, "-o", out}, 2, "--render"},
    };
    for (const Case& c : cases) {
        const Finished r = runProgram(c.args, runtime);
        const QString args = c.args.join(' ');
        EXPECT_EQ(r.exitCode, c.exitCode) << args.toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << args.toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("kreidon-synth: ")) << r.err.toStdString();
        if (c.exitCode == 1) {
            EXPECT_EQ(r.err.count('\n'), 1) << "one line: " << r.err.toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no partial files";
}

namespace {

// Everything in a folder, hidden files included.
QStringList everythingIn(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Waits until the one file in `dir` holds more than `bytes` and has grown since the first look
// (the render is under way), while the program runs; its size then, or -1.
qint64 waitForGrowingFile(const QString& dir, qint64 bytes, const QProcess& p) {
    qint64 firstSize = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (p.state() == QProcess::Running && std::chrono::steady_clock::now() < deadline) {
        const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        const qint64 size = files.size() == 1 ? files[0].size() : -1;
        if (firstSize < 0 && size > 0) firstSize = size;
        if (firstSize >= 0 && size > firstSize && size > bytes) return size;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

}  // namespace

// Ctrl+C, a terminal that closes, a polite kill: the render stops, its unfinished file goes,
// and the program ends by that same signal (as a shell running it in a loop needs to see),
// saying so in one line. A signal the program was started ignoring (nohup) stays ignored.
TEST(RenderCommand, ASignalStopsTheRenderLeavingNoFileAndEndsTheProgramByIt) {
    constexpr qint64 kMiB = 1 << 20;
    const struct {
        int signal;
        qint64 after;       // bytes written first
        int ignoredSignal;  // ignored from the start and sent first, 0: none
    } cases[] = {
        {SIGINT, 0, 0},      {SIGTERM, 0, 0},      {SIGHUP, 0, 0},
        {SIGINT, 12 * kMiB, 0}, {SIGTERM, 12 * kMiB, 0}, {SIGHUP, 12 * kMiB, 0},
        {SIGTERM, 0, SIGHUP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " after " + std::to_string(c.after) + " bytes" +
                     (c.ignoredSignal ? std::string(", ignoring ") + strsignal(c.ignoredSignal) : std::string()));
        QTemporaryDir dir, runtime;
        QProcess p;
        p.setProcessEnvironment(bareEnvironment(runtime));
        if (c.ignoredSignal) {
            const int ignored = c.ignoredSignal;
            p.setChildProcessModifier([ignored] { std::signal(ignored, SIG_IGN); });
        }
        p.start(KS_PROGRAM, {"--render", "-o", dir.filePath("long.wav"), "--seconds", "3600"});
        ASSERT_TRUE(p.waitForStarted());
        qint64 size = waitForGrowingFile(dir.path(), c.after, p);
        ASSERT_GT(size, 0) << "the render never wrote: " << p.readAllStandardError().toStdString();
        if (c.ignoredSignal) {
            ::kill(static_cast<pid_t>(p.processId()), c.ignoredSignal);
            size = waitForGrowingFile(dir.path(), size, p);
            ASSERT_GT(size, 0) << "an ignored signal stopped the render";
        }
        const auto signalled = std::chrono::steady_clock::now();
        ::kill(static_cast<pid_t>(p.processId()), c.signal);
        ASSERT_TRUE(p.waitForFinished(60000)) << "the render went on after the signal";
        std::printf("%s%s%s during a render with %.1f MiB written: ended by signal %d in %.0f ms, %d files left\n",
                    strsignal(c.signal), c.ignoredSignal ? ", after an ignored " : "",
                    c.ignoredSignal ? strsignal(c.ignoredSignal) : "", static_cast<double>(size) / kMiB,
                    p.exitStatus() == QProcess::CrashExit ? p.exitCode() : 0,
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - signalled).count(),
                    static_cast<int>(everythingIn(dir.path()).size()));
        // QProcess gives a signal that ended the program as its exit code.
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(p.exitCode(), c.signal);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(err, QString("kreidon-synth: rendering %1 was interrupted; no file was written\n").arg(dir.filePath("long.wav")));
        EXPECT_EQ(everythingIn(dir.path()), QStringList()) << "a file was left behind";
    }
}
