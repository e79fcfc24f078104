// Rendering a pattern offline and writing it to audio files.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "render/AudioFileWriter.h"
#include "render/PatternRender.h"
#include "render/RenderCommand.h"
#include "render/RenderToFile.h"

using namespace ks;
namespace fs = std::filesystem;

namespace {

// A pattern that keeps both oscillators busy: every tone, shape pair and modulation.
PanelValues busyPattern() {
    // Every step is set in turn, so each of the kSteps steps gets its own mix of tone, shapes and
    // modulation rather than the start-up values.
    PanelValues v = startUpValues();
    for (int i = 0; i < kSteps; ++i) {
        v.steps[0][i] = 1 + i % 24;       // Slidertone
        v.steps[1][i] = i % 8;            // Slidertl1
        v.steps[2][i] = (i / 4) % 8;      // Sliderw21
        // The modulo binds before the addition, so this stays in 10..99; for i = 31, 93 % 90 = 3
        // and the step gets 13.
        v.steps[3][i] = 10 + 3 * i % 90;  // Slideramsp1
        v.steps[4][i] = 7 * i % 100;      // Slideramsp21
        // Steps whose index is a multiple of three (0, 3, 6, ...) get no FM, so FM is switched on
        // and off along the pattern.
        v.steps[5][i] = i % 3 ? 40 : 0;   // Sliderfm1
        v.steps[7][i] = i % 5;            // slider1
    }
    // The length tests below give a pass boundarySample(Slider6 * sltempo) frames, so one pass
    // here is boundarySample(16 * 50 = 800).
    v.Slider6 = 16;
    v.sltempo = 50;
    return v;
}

std::vector<std::int16_t> renderAll(const PanelValues& v, const RenderLength& length) {
    PatternRender r(v);
    std::vector<std::int16_t> out(static_cast<std::size_t>(r.framesFor(length)));
    // In uneven pieces, as a device would ask.
    for (std::size_t at = 0, piece = 1; at < out.size(); at += piece, piece = piece * 3 % 997 + 1)
        r.render(out.data() + at, static_cast<int>(std::min(piece, out.size() - at)));
    return out;
}

std::vector<std::int16_t> readAudio(const std::string& path, SF_INFO& info) {
    info = SF_INFO{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    // The file is mono, so a frame is one sample and info.frames samples fill the vector; an
    // unopenable file gives an empty vector with info zeroed.
    std::vector<std::int16_t> s(static_cast<std::size_t>(info.frames));
    sf_read_short(f, s.data(), info.frames);
    sf_close(f);
    return s;
}

struct TempFolder {
    // Named by the process id, so every TempFolder in one process is the same folder; each test
    // makes it and removes it again on the way out.
    fs::path path = fs::temp_directory_path() / ("ks-render-" + std::to_string(::getpid()));
    TempFolder() { fs::create_directories(path); }
    ~TempFolder() { fs::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    int entries() const { return static_cast<int>(std::distance(fs::directory_iterator(path), fs::directory_iterator())); }
};

}  // namespace

TEST(PatternRender, TwoRendersOfOnePatternAreIdenticalAndSound) {
    const PanelValues v = busyPattern();
    const auto a = renderAll(v, RenderLength{2, 0});
    const auto b = renderAll(v, RenderLength{2, 0});
    // Two passes of 16 steps at tempo 50, as busyPattern sets them.
    ASSERT_EQ(a.size(), static_cast<std::size_t>(SoundEngine::boundarySample(2 * 16 * 50)));
    EXPECT_EQ(a, b);
    const auto loud = std::count_if(a.begin(), a.end(), [](std::int16_t s) { return s != 0; });
    // More than half the samples must be non-zero, which a mostly silent render would fail.
    EXPECT_GT(loud, static_cast<long>(a.size() / 2)) << "the busy pattern sounds most of the time";
}

TEST(PatternRender, LengthIsPassesOfTheLengthAtTheTempoOrSeconds) {
    PanelValues v = startUpValues();
    v.Slider6 = 5;
    v.sltempo = 77;
    const PatternRender r(v);
    EXPECT_EQ(r.framesFor(RenderLength{4, 0}), SoundEngine::boundarySample(4 * 5 * 77));
    EXPECT_EQ(r.framesFor(RenderLength{1, 0}), SoundEngine::boundarySample(385));
    // 2.5 s at 22050 Hz is 55125 frames, and the pass count of 4 is ignored.
    EXPECT_EQ(r.framesFor(RenderLength{4, 2.5}), 55125) << "seconds win over passes";
}

// Step 0 plays on the first millisecond: a pattern whose steps all sound is heard from the first
// samples on (where "play" would wait a step period).
TEST(PatternRender, StepZeroSoundsAtOnce) {
    PanelValues v = startUpValues();
    for (int i = 0; i < kSteps; ++i) {
        v.steps[0][i] = i % 2 ? 2 : 6;  // tones 6 and 2 in turn
        v.steps[7][i] = 0;              // held until the next step
    }
    v.sltempo = 40;
    const auto s = renderAll(v, RenderLength{1, 0});
    // At 22050 Hz a millisecond is about 22 samples, so the peak of the first 23 must already be
    // non-zero.
    EXPECT_NE(*std::max_element(s.begin(), s.begin() + 23), 0) << "sound in the first millisecond";
}

TEST(AudioFileWriter, WavAndFlacHoldExactlyTheSamplesWritten) {
    TempFolder dir;
    const auto samples = renderAll(busyPattern(), RenderLength{0, 0.5});
    for (const std::string name : {"a.wav", "b.FLAC"}) {
        std::string error;
        auto w = AudioFileWriter::create(dir.file(name), error);
        ASSERT_TRUE(w) << error;
        ASSERT_TRUE(w->write(samples.data(), samples.size(), error)) << error;
        // The writer keeps its samples away from the target until commit, so the path must still
        // be absent here.
        EXPECT_FALSE(fs::exists(dir.file(name))) << "nothing at the target before it is whole";
        ASSERT_TRUE(w->commit(error)) << error;
        SF_INFO info;
        EXPECT_EQ(readAudio(dir.file(name), info), samples) << name;
        EXPECT_EQ(info.samplerate, 22050);
        EXPECT_EQ(info.channels, 1);
        EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
        // The format follows the suffix whatever its case, so "b.FLAC" is read back as FLAC.
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, name == "a.wav" ? SF_FORMAT_WAV : SF_FORMAT_FLAC);
    }
    EXPECT_EQ(dir.entries(), 2) << "no partial files stay";
}

TEST(AudioFileWriter, FailuresLeaveNoFileBehind) {
    TempFolder dir;
    std::string error;
    EXPECT_FALSE(AudioFileWriter::create(dir.file("a.mp3"), error));
    // The refusal names the accepted suffix, so a user learns to use .wav.
    EXPECT_NE(error.find(".wav"), std::string::npos) << error;
    EXPECT_FALSE(AudioFileWriter::create(dir.file("missing/a.wav"), error));
    EXPECT_FALSE(error.empty());
    {
        // The writer goes out of scope uncommitted; its partial file must be removed along with
        // it.
        auto w = AudioFileWriter::create(dir.file("abandoned.wav"), error);
        ASSERT_TRUE(w);
        const std::int16_t some[64] = {};
        ASSERT_TRUE(w->write(some, 64, error));
    }  // destroyed before commit
    EXPECT_EQ(dir.entries(), 0);
}

TEST(RenderToFile, CancelledOrFailedRendersLeaveNoFileAndAnOldFileStands) {
    TempFolder dir;
    const std::string path = dir.file("pattern.wav");
    {
        std::FILE* old = std::fopen(path.c_str(), "w");
        std::fputs("an older file", old);
        std::fclose(old);
    }
    std::atomic<bool> cancel{false};
    int calls = 0;
    // The third progress report raises the cancel flag, long before the 60 s render could end.
    const RenderOutcome cancelled = renderToFile(
        busyPattern(), RenderLength{0, 60}, path, [&](double) { if (++calls == 3) cancel = true; }, &cancel);
    EXPECT_EQ(cancelled.result, RenderOutcome::Result::Cancelled);
    // 13 is the length of "an older file", so the cancelled render did not replace it.
    EXPECT_EQ(fs::file_size(path), 13u) << "the older file is untouched";
    EXPECT_EQ(dir.entries(), 1);

    // A target in a missing folder must fail with a reason.
    const RenderOutcome failed = renderToFile(busyPattern(), RenderLength{1, 0}, dir.file("none/x.wav"));
    EXPECT_EQ(failed.result, RenderOutcome::Result::Failed);
    EXPECT_FALSE(failed.error.empty());

    PanelValues slow = startUpValues();
    slow.sltempo = 1600;
    const RenderOutcome tooLong = renderToFile(slow, RenderLength{100, 0}, path);
    EXPECT_EQ(tooLong.result, RenderOutcome::Result::TooLong) << "100 passes of 32 steps of 1.6 s";

    double last = 0;
    const RenderOutcome done = renderToFile(busyPattern(), RenderLength{1, 0}, path, [&](double f) { last = f; });
    EXPECT_EQ(done.result, RenderOutcome::Result::Done);
    // The last progress report is the whole render, 1.0.
    EXPECT_DOUBLE_EQ(last, 1.0);
    SF_INFO info;
    // The file must equal a render cut into uneven pieces, so the result cannot depend on how the
    // render is split.
    EXPECT_EQ(readAudio(path, info), renderAll(busyPattern(), RenderLength{1, 0})) << "the file is the render";
    EXPECT_EQ(dir.entries(), 1);
}

// Whether anything but silence was rendered, looked at over the whole render: the command
// line says so when a pattern makes no sound.
TEST(RenderToFile, TellsWhetherThePatternMadeAnySound) {
    TempFolder dir;
    PanelValues lastStepOnly = startUpValues();
    lastStepOnly.steps[0][kSteps - 1] = 5;  // sounds from 6.2 s on, many blocks into the render
    const struct {
        const char* what;
        PanelValues values;
        bool silent;
    } cases[] = {
        {"the start-up pattern", startUpValues(), true},
        {"a busy pattern", busyPattern(), false},
        {"a tone on the last step only", lastStepOnly, false},
    };
    // Each case writes the same out.wav, and every finished render replaces the one before.
    for (const auto& c : cases) {
        const RenderOutcome outcome = renderToFile(c.values, RenderLength{1, 0}, dir.file("out.wav"));
        ASSERT_EQ(outcome.result, RenderOutcome::Result::Done) << c.what;
        EXPECT_EQ(outcome.silent, c.silent) << c.what;
        SF_INFO info;
        const std::vector<std::int16_t> samples = readAudio(dir.file("out.wav"), info);
        // The outcome's silent flag must agree with the samples in the file, checked over all of
        // them.
        EXPECT_EQ(std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; }), c.silent)
            << c.what << ": the file agrees";
    }
}
