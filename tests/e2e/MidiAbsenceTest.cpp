// The real program on a machine without an ALSA sequencer and without a JACK server:
// it starts, plays and says once on stderr that there is no sequencer, nothing more.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#ifndef KS_PROGRAM
#error "KS_PROGRAM must name the program's binary"
#endif

TEST(MidiAbsence, WithoutSequencerOrJackTheProgramPlaysAndSaysSoOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString played = dir.filePath("played.raw");
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "disk");
    env.insert("SDL_DISKAUDIOFILE", played);
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    // No JACK server under this name; a server the tests run elsewhere is not seen.
    env.insert("JACK_DEFAULT_SERVER", "ks-no-such-server");
    env.insert("JACK_NO_START_SERVER", "1");
    // Where the machine has a sequencer, an empty ALSA configuration hides it.
    if (QFileInfo::exists("/dev/snd/seq")) {
        QFile empty(dir.filePath("empty-alsa.conf"));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        env.insert("ALSA_CONFIG_PATH", empty.fileName());
    }

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(KS_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted(5000)) << "cannot start " << KS_PROGRAM;
    // Two seconds of sound (16-bit mono at 22050 Hz), however long the machine takes to start
    // the program and play them: time enough for a repeated complaint to show.
    constexpr qint64 kWanted = 2 * 22050 * 2;
    QElapsedTimer waited;
    waited.start();
    bool ended = false;
    while (!ended && QFileInfo(played).size() <= kWanted && waited.elapsed() < 60000)
        ended = program.waitForFinished(50);
    const qint64 playedBytes = QFileInfo(played).size();
    program.terminate();
    program.waitForFinished(3000);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QStringList lines;
    // Qt's own note on a missing runtime folder, and the disk driver's announcement of itself
    // (the test's recorder, not the program), are not the program's words.
    auto instruments = [](const QString& l) {
        return l.startsWith("QStandardPaths:") || l.startsWith("CRITICAL: You are using the SDL disk i/o audio driver") ||
               l.startsWith("CRITICAL:  Writing to file [");
    };
    for (const QString& l : err.split('\n', Qt::SkipEmptyParts))
        if (!instruments(l)) lines << l;

    std::printf("without a sequencer: %lld bytes played after %.1f s; stderr: %s\n",
                static_cast<long long>(playedBytes), waited.elapsed() / 1000.0, qPrintable(lines.join(" | ")));
    EXPECT_FALSE(ended) << "the program ended: " << err.toStdString();
    EXPECT_GT(playedBytes, kWanted) << "the program did not play";
    EXPECT_EQ(lines, QStringList{"Kreidon Synth 3: no ALSA sequencer (/dev/snd/seq), so no ALSA MIDI port; playing on "
                                 "without it"});
}
