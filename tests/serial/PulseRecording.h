#pragma once
#include <QProcess>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace ks::test {

// Records the null sink's monitor as raw signed 16-bit mono at 22050 Hz.
class PulseRecording {
public:
    explicit PulseRecording(const QString& file);
    ~PulseRecording();
    // Records the whole sink, or only one playback stream (a sink input's index) when given.
    bool start(int streamIndex = -1);
    std::vector<std::int16_t> stop();
    // Runs the event loop until the first sample reaches the file (a new recorder can take two
    // seconds and more to start) or timeoutMs pass; returns the milliseconds it waited.
    qint64 waitForFirstSample(int timeoutMs = 30000);
    // Samples in the file so far.
    std::size_t recorded() const;
    // Runs the event loop until the file holds `samples` or timeoutMs pass; true when it does.
    bool waitForSamples(std::size_t samples, int timeoutMs);

private:
    QString file_;
    QProcess process_;
};

bool pulseServerRunning();
// Runs a shell function of scripts/lib/pulse.sh (ks_pulse_kill, ks_pulse_restart).
bool pulseControl(const char* function);
// The index of a process's playback stream on the server, or -1 while it has none.
int streamIndexOf(qint64 pid);
// The index of this process's playback stream on the server, or -1 while it has none.
int ownStreamIndex();

// Longest run of samples that stay within +-2 of zero: the length of a dropout.
std::size_t longestSilence(const std::vector<std::int16_t>& s, std::size_t from, std::size_t count,
                           std::size_t* endsAt = nullptr);

// The dropouts of a recording: runs of at least `minSamples` samples within +-2 of zero.
struct Dropouts {
    int count = 0;
    std::size_t longest = 0;  // samples
    std::size_t total = 0;    // samples
};
Dropouts findDropouts(const std::vector<std::int16_t>& s, std::size_t from, std::size_t count, std::size_t minSamples);
// Where the last stretch of `length` samples from `from` on that holds no dropout (a run of at
// least `minSamples` within +-2 of zero) begins; none when every such stretch holds one.
std::optional<std::size_t> lastClearStretch(const std::vector<std::int16_t>& s, std::size_t from, std::size_t length,
                                            std::size_t minSamples);

}  // namespace ks::test
