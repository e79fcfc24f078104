// The example documents shipped with the program: they are what the generator draws today,
// each opens with its sentence and sounds when rendered as `--render` renders it, no two
// sound alike, and each does what its sentence tells the listener to listen for.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <memory>
#include <vector>

#include "SignalAnalysis.h"
#include "SoundMeasures.h"
#include "document/DocumentFile.h"
#include "document/ExampleCatalogue.h"
#include "render/PatternRender.h"
#include "render/RenderCommand.h"

#ifndef KS_SOURCE_DIR
#error "KS_SOURCE_DIR must name the source tree"
#endif
#ifndef KS_MAKE_EXAMPLES
#error "KS_MAKE_EXAMPLES must name the examples' generator"
#endif

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
namespace ks {
inline void PrintTo(const PanelValues& v, std::ostream* os) {
    *os << "{length " << v.Slider6 << ", tempo " << v.sltempo << ", rows";
    for (const auto& row : v.steps) {
        *os << " [";
        for (int x : row) *os << ' ' << x;
        *os << " ]";
    }
    *os << '}';
}
inline void PrintTo(const ExampleEntry& e, std::ostream* os) {
    *os << '{' << e.file.toStdString() << ", " << e.name.toStdString() << '}';
}
}  // namespace ks

using namespace ks;
using namespace ks::test;

namespace {

const QString kShippedFolder = QStringLiteral(KS_SOURCE_DIR "/assets/examples");
constexpr double kRenderSeconds = 6.4;  // one pass of a 32-step pattern at 200 ms a step

struct Shipped {
    ExampleEntry entry;
    Document document;
    std::vector<std::int16_t> sound;  // kRenderSeconds of it, from the file the render wrote
    QString renderMessages;           // what the render said on its error stream
};

class ShippedExamples : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        examples_ = new std::vector<Shipped>;
        QFile listFile(kShippedFolder + "/" + kExampleListName);
        if (!listFile.open(QIODevice::ReadOnly)) return;
        listProblem_ = new QString;
        const ExampleListRead list = decodeExampleList(listFile.readAll());
        *listProblem_ = list.problem;
        QTemporaryDir out;
        for (const ExampleEntry& e : list.examples) {
            Shipped s{e, {}, {}, {}};
            const DocumentReadResult read = readDocumentFile(kShippedFolder + "/" + e.file);
            if (read.ok()) s.document = *read.document;
            // The command line's render, into a WAV file, read back from the disk.
            const QString wav = out.filePath(e.file + ".wav");
            std::FILE* errors = std::tmpfile();
            RenderRequest request{kShippedFolder + "/" + e.file, wav, RenderLength{0, kRenderSeconds}};
            if (read.ok() && errors && runRender(request, errors, false) == kRenderDone) {
                s.sound = readWav(wav.toStdString()).samples;
                std::rewind(errors);
                char line[512];
                while (std::fgets(line, sizeof line, errors)) s.renderMessages += QString::fromLocal8Bit(line);
            }
            if (errors) std::fclose(errors);
            examples_->push_back(std::move(s));
        }
    }
    static void TearDownTestSuite() {
        delete examples_;
        delete listProblem_;
    }

    static const std::vector<Shipped>& examples() { return *examples_; }
    static const Shipped* example(const QString& file) {
        for (const Shipped& s : *examples_)
            if (s.entry.file == file) return &s;
        return nullptr;
    }

    static std::vector<Shipped>* examples_;
    static QString* listProblem_;
};

std::vector<Shipped>* ShippedExamples::examples_ = nullptr;
QString* ShippedExamples::listProblem_ = nullptr;

}  // namespace

TEST_F(ShippedExamples, ListNamesEightOrMoreAndEveryDocumentOfTheFolder) {
    ASSERT_NE(listProblem_, nullptr) << "no list in " << kShippedFolder.toStdString();
    EXPECT_EQ(*listProblem_, "");
    EXPECT_GE(examples().size(), 8u);
    QStringList listed;
    for (const Shipped& s : examples()) listed << s.entry.file;
    QStringList inFolder = QDir(kShippedFolder).entryList({"*.ksynth"}, QDir::Files);
    listed.sort();
    inFolder.sort();
    EXPECT_EQ(listed, inFolder) << "every document in the folder is an example, and every example is there";
}

TEST_F(ShippedExamples, AreWhatTheGeneratorDrawsThroughTheBoardToday) {
    QTemporaryDir fresh;
    ASSERT_TRUE(fresh.isValid());
    QProcess generator;
    generator.setProcessChannelMode(QProcess::ForwardedChannels);
    generator.start(KS_MAKE_EXAMPLES, {fresh.path()});
    ASSERT_TRUE(generator.waitForFinished(120000));
    ASSERT_EQ(generator.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(generator.exitCode(), 0);

    QFile listFile(fresh.filePath(kExampleListName));
    ASSERT_TRUE(listFile.open(QIODevice::ReadOnly));
    const ExampleListRead drawn = decodeExampleList(listFile.readAll());
    std::vector<ExampleEntry> shipped;
    for (const Shipped& s : examples()) shipped.push_back(s.entry);
    EXPECT_EQ(drawn.examples, shipped) << "run `cmake --build build --target update-examples` and commit assets/examples";

    for (const Shipped& s : examples()) {
        SCOPED_TRACE(s.entry.file.toStdString());
        const DocumentReadResult now = readDocumentFile(fresh.filePath(s.entry.file));
        ASSERT_TRUE(now.ok()) << now.reason.toStdString();
        EXPECT_EQ(now.document->values, s.document.values);
        EXPECT_EQ(now.document->description, s.document.description);
        EXPECT_TRUE(now.document->board == s.document.board) << "the board's picture";
    }
}

TEST_F(ShippedExamples, EachOpensWithItsSentenceAndRendersToASoundingFile) {
    ASSERT_FALSE(examples().empty());
    for (const Shipped& s : examples()) {
        SCOPED_TRACE(s.entry.file.toStdString());
        ASSERT_FALSE(s.document.board.isNull()) << "the document opens";
        EXPECT_FALSE(s.document.description.isEmpty());
        EXPECT_EQ(s.document.description, s.entry.description) << "the menu's tip is the document's own sentence";
        EXPECT_GT(inkPixels(s.document.board), 100) << "something is drawn";
        ASSERT_EQ(s.sound.size(), static_cast<std::size_t>(std::llround(kRenderSeconds * 22050)));
        EXPECT_FALSE(s.renderMessages.contains("silent")) << s.renderMessages.toStdString();
        // A tenth of the loudest a step can be, over the whole render.
        EXPECT_GT(rms(s.sound), 2000.0);
    }
}

TEST_F(ShippedExamples, NoTwoSoundTheSame) {
    ASSERT_GE(examples().size(), 2u);
    // The measure itself: a sound against itself, and against the same pattern with one note changed.
    const Shipped& first = examples().front();
    EXPECT_EQ(differingShare(first.sound, first.sound), 0.0);
    PanelValues oneNote = first.document.values;
    oneNote.steps[0][0] = oneNote.steps[0][0] == 12 ? 16 : 12;
    PatternRender render(oneNote);
    std::vector<std::int16_t> changed(first.sound.size());
    render.render(changed.data(), static_cast<int>(changed.size()));
    const double oneNoteShare = differingShare(first.sound, changed);
    EXPECT_GT(oneNoteShare, 0.0);
    EXPECT_LT(oneNoteShare, kDifferentSoundShare);
    double closest = 1;
    std::string closestPair;
    for (std::size_t a = 0; a < examples().size(); ++a)
        for (std::size_t b = a + 1; b < examples().size(); ++b) {
            const double share = differingShare(examples()[a].sound, examples()[b].sound);
            const std::string pair = examples()[a].entry.file.toStdString() + " and " + examples()[b].entry.file.toStdString();
            EXPECT_GE(share, kDifferentSoundShare) << pair;
            if (share < closest) closest = share, closestPair = pair;
        }
    std::printf("[ figures  ] closest pair: %s, %.0f %% of their frames differ (%s with one note changed: %.1f %%)\n",
                closestPair.c_str(), closest * 100, first.entry.file.toStdString().c_str(), oneNoteShare * 100);
}

// A step's sound, from `fromMs` into the step to `toMs`, at 200 ms a step.
Samples stepOf(const Shipped& s, int step, double fromMs = 0, double toMs = 200) {
    const auto at = static_cast<std::size_t>(std::lround((step * 200 + fromMs) * 22.05));
    const auto end = static_cast<std::size_t>(std::lround((step * 200 + toMs) * 22.05));
    return Samples(s.sound).subspan(at, end - at);
}
// One cycle's length of sound from `ms` on.
Samples cycleAt(const Shipped& s, double ms) {
    return Samples(s.sound).subspan(static_cast<std::size_t>(std::lround(ms * 22.05)), 360);
}

// The lower the dash, the higher the note; undrawn steps are rests.
void melodyClaim(const Shipped& s) {
    const auto& tones = s.document.values.steps[0];
    std::vector<std::pair<int, double>> notes;  // (harmonic heard, the dash's height on the board)
    for (int i = 0; i < kSteps; ++i) {
        SCOPED_TRACE(i + 1);
        if (tones[i] == 0) {
            EXPECT_EQ(peakOf(stepOf(s, i)), 0) << "a rest is silent";
            continue;
        }
        const int heard = dominantHarmonic(cycleAt(s, i * 200 + 10));
        EXPECT_EQ(heard, tones[i]);
        const double y = inkHeightInStep(s.document.board, i, colours::grey);
        ASSERT_GE(y, 0) << "the note's dash is on the board";
        notes.emplace_back(heard, y);
    }
    for (const auto& [a, ya] : notes)
        for (const auto& [b, yb] : notes)
            if (a > b) {
                EXPECT_GT(ya, yb) << "harmonic " << a << " is drawn below harmonic " << b;
            }
}

// The note dies at once at first and rings to the next step at the end, longer and longer.
void decayClaim(const Shipped& s) {
    std::vector<double> ringsMs;
    for (int i = 0; i < kSteps; ++i) ringsMs.push_back(static_cast<double>(soundingSamples(stepOf(s, i))) / 22.05);
    EXPECT_LT(ringsMs.front(), 10);
    EXPECT_GT(ringsMs.back(), 195);
    // From the second step on (the first starts from the level of 100 the render begins with, the
    // others from their volume of 90), within the millisecond of a decay tick.
    for (int i = 2; i < kSteps; ++i) EXPECT_GE(ringsMs[i], ringsMs[i - 1] - 1.0) << "step " << i + 1;
}

// Every fourth step is loud, the others soft.
void accentsClaim(const Shipped& s) {
    int quietestAccent = 1 << 16, loudestOther = 0;
    for (int i = 0; i < kSteps; ++i) {
        const int peak = peakOf(stepOf(s, i));
        EXPECT_GT(peak, 0) << "step " << i + 1 << " sounds";
        if (i % 4 == 0)
            quietestAccent = std::min(quietestAccent, peak);
        else
            loudestOther = std::max(loudestOther, peak);
    }
    EXPECT_GT(quietestAccent, 2.5 * loudestOther);
}

// The held note swells and fades about once a second, or flutters about thirteen times.
void wobbleClaim(const Shipped& s, double low, double high) {
    const double perSecond = dipsPerSecond(loudnessEnvelope(s.sound));
    std::printf("[ figures  ] %s: the loudness dips %.2f times a second\n", qPrintable(s.entry.file), perSecond);
    EXPECT_GT(perSecond, low);
    EXPECT_LT(perSecond, high);
}
void slowWobbleClaim(const Shipped& s) { wobbleClaim(s, 0.6, 1.6); }
void fastWobbleClaim(const Shipped& s) { wobbleClaim(s, 10, 16); }

// The pitch swings from the note down through silence and back up, about once a second.
void sirenClaim(const Shipped& s) {
    const std::vector<double> pitch = pitchTrack(s.sound);
    const double top = s.document.values.steps[0][0] * 61.25;
    EXPECT_GT(*std::max_element(pitch.begin(), pitch.end()), 0.9 * top);
    EXPECT_LT(*std::min_element(pitch.begin(), pitch.end()), 0.25 * top);
    const double perSecond = dipsPerSecond(pitch, 50);
    std::printf("[ figures  ] %s: the pitch dips %.2f times a second\n", qPrintable(s.entry.file), perSecond);
    EXPECT_GT(perSecond, 0.6);
    EXPECT_LT(perSecond, 1.6);
}

// Eight notes 60 ms apart, then the same eight again.
void fastAndShortClaim(const Shipped& s) {
    const std::vector<double> onsets = onsetsMs(s.sound);
    ASSERT_GE(onsets.size(), 16u);
    for (std::size_t k = 0; k < 16; ++k) EXPECT_NEAR(onsets[k], 60.0 * static_cast<double>(k), 1.0) << "note " << k + 1;
    for (std::size_t k = 0; k < 8; ++k) {
        const int heard = dominantHarmonic(cycleAt(s, onsets[k] + 3));
        EXPECT_EQ(heard, s.document.values.steps[0][k]) << "note " << k + 1;
        EXPECT_EQ(dominantHarmonic(cycleAt(s, onsets[k + 8] + 3)), heard) << "the loop comes round";
    }
}

TEST_F(ShippedExamples, EachDoesWhatItsSentenceSays) {
    const std::map<QString, void (*)(const Shipped&)> claims = {
        {"melody.ksynth", melodyClaim},
        {"decay-plucks-to-held.ksynth", decayClaim},
        {"volume-accents.ksynth", accentsClaim},
        {"am1-slow-wobble.ksynth", slowWobbleClaim},
        {"am2-fast-wobble.ksynth", fastWobbleClaim},
        {"fm-siren.ksynth", sirenClaim},
        {"fast-and-short.ksynth", fastAndShortClaim},
    };
    for (const auto& [file, claim] : claims) {
        SCOPED_TRACE(file.toStdString());
        const Shipped* s = example(file);
        ASSERT_NE(s, nullptr) << "the example is shipped";
        ASSERT_FALSE(s->sound.empty());
        claim(*s);
    }
}
