/*
 * Records the null sink's monitor through a parec child process whose raw output goes to a file,
 * and reads that file back as samples for tests that look for silent gaps. start launches the
 * recorder; waitForFirstSample and waitForSamples poll the file's size while running the event
 * loop; stop ends the process and loads the file. The other functions query the PulseAudio server
 * through pactl or a shell script, or scan samples for runs within +-2 of zero. The destructor
 * kills a recorder still running and deletes the file unless KS_KEEP_RECORDINGS is set.
 */
#include "PulseRecording.h"

#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>

namespace ks::test {

PulseRecording::PulseRecording(const QString& file) : file_(file) {}

PulseRecording::~PulseRecording() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(2000);
    }
    if (qEnvironmentVariableIsEmpty("KS_KEEP_RECORDINGS")) QFile::remove(file_);
}

bool PulseRecording::start(int streamIndex) {
    // The output file must be set before start, so that parec's standard output goes straight to
    // the file.
    process_.setStandardOutputFile(file_);
    QStringList args = {"-d", "nullsink.monitor", "--rate=22050", "--channels=1", "--format=s16le",
                        "--latency-msec=10"};
    if (streamIndex >= 0) args << QString("--monitor-stream=%1").arg(streamIndex);
    process_.start("parec", args);
    return process_.waitForStarted(3000);
}

std::vector<std::int16_t> PulseRecording::stop() {
    process_.terminate();
    process_.waitForFinished(3000);
    QFile f(file_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray raw = f.readAll();
    // Integer division drops a trailing odd byte, half a sample, left when the process stops
    // mid-write: 4097 bytes give 2048 samples.
    std::vector<std::int16_t> out(raw.size() / 2);
    std::memcpy(out.data(), raw.constData(), out.size() * 2);
    return out;
}

qint64 PulseRecording::waitForFirstSample(int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(file_).size() < 2 && waited.elapsed() < timeoutMs) QTest::qWait(20);
    return waited.elapsed();
}

// Counts whole two-byte samples already written, without stopping the recorder.
std::size_t PulseRecording::recorded() const { return static_cast<std::size_t>(QFileInfo(file_).size() / 2); }

bool PulseRecording::waitForSamples(std::size_t samples, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (recorded() < samples && waited.elapsed() < timeoutMs) QTest::qWait(20);
    return recorded() >= samples;
}

bool pulseServerRunning() { return qEnvironmentVariable("KS_PULSE_SERVER_RUNNING") == "1"; }

bool pulseControl(const char* function) {
    QProcess p;
    p.start("bash", {"-c", QString("source '%1/scripts/lib/pulse.sh' && %2").arg(KS_SOURCE_DIR, function)});
    return p.waitForFinished(15000) && p.exitCode() == 0;
}

int ownStreamIndex() { return streamIndexOf(QCoreApplication::applicationPid()); }

int streamIndexOf(qint64 processId) {
    QProcess p;
    p.start("pactl", {"list", "sink-inputs"});
    if (!p.waitForFinished(10000) || p.exitCode() != 0) return -1;
    const QString pid = QString("application.process.id = \"%1\"").arg(processId);
    // Splitting on the header leaves each block starting with its index, so the first line of
    // "Sink Input #42\n..." yields 42; the text before the first header holds no pid line.
    for (const QString& block : QString::fromUtf8(p.readAllStandardOutput()).split("Sink Input #")) {
        if (block.contains(pid)) return block.section('\n', 0, 0).trimmed().toInt();
    }
    return -1;
}

std::size_t longestSilence(const std::vector<std::int16_t>& s, std::size_t from, std::size_t count,
                           std::size_t* endsAt) {
    std::size_t longest = 0, run = 0;
    for (std::size_t i = from; i < from + count && i < s.size(); ++i) {
        // Any louder sample resets the run; endsAt moves only on a strictly longer run, so the
        // first of equal runs is kept.
        run = std::abs(s[i]) <= 2 ? run + 1 : 0;
        if (run > longest) {
            longest = run;
            if (endsAt) *endsAt = i;
        }
    }
    return longest;
}

Dropouts findDropouts(const std::vector<std::int16_t>& s, std::size_t from, std::size_t count, std::size_t minSamples) {
    Dropouts d;
    std::size_t run = 0;
    auto endRun = [&] {
        if (run >= minSamples) {
            ++d.count;
            d.longest = std::max(d.longest, run);
            d.total += run;
        }
        run = 0;
    };
    for (std::size_t i = from; i < from + count && i < s.size(); ++i) {
        if (std::abs(s[i]) <= 2)
            ++run;
        else
            endRun();
    }
    // Closes a run that reaches the end of the range, which the loop alone never counts.
    endRun();
    return d;
}

std::optional<std::size_t> lastClearStretch(const std::vector<std::int16_t>& s, std::size_t from, std::size_t length,
                                            std::size_t minSamples) {
    std::optional<std::size_t> found;
    std::size_t clearFrom = from;  // where the stretch after the last dropout begins
    std::size_t run = 0;
    auto stretchEndsAt = [&](std::size_t end) {
        // Ends only grow, so each later fit overwrites found and the last one wins.
        if (end >= clearFrom + length) found = end - length;
    };
    for (std::size_t i = from; i < s.size(); ++i) {
        if (std::abs(s[i]) <= 2) {
            // A dropout is known once its run reaches minSamples, and it began at i+1-minSamples.
            // Example: clearFrom 0, length 100, minSamples 10, silence from 150: at i 159 the end
            // is 150, so found becomes 50.
            if (++run == minSamples) stretchEndsAt(i + 1 - minSamples);
        } else {
            // The next clear stretch starts at the first loud sample after a dropout.
            if (run >= minSamples) clearFrom = i;
            run = 0;
        }
    }
    // A trailing run shorter than minSamples is no dropout, so the stretch may end at the last
    // sample.
    if (run < minSamples) stretchEndsAt(s.size());
    return found;
}

}  // namespace ks::test
