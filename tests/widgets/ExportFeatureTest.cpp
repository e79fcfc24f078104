// The export feature on its own, without the main window: a plain widget stands in for the
// window, the only thing the export needs of it (a parent for its dialogs).
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <sndfile.h>
#include <vector>

#include "ModalAnswers.h"
#include "OwnSettings.h"
#include "app/ExportFeature.h"
#include "document/PanelValues.h"
#include "engine/Synth.h"
#include "render/PatternRender.h"
#include "render/RenderToFile.h"
#include "render/qt/AudioExport.h"
#include "sound/sdl/SdlAudioDevice.h"
#include "ui/MenuBarCorner.h"

using namespace ks;
using namespace ks::test;

namespace {

struct ExportWindow : ExportFeature::Window {
    ExportWindow() : corner(new MenuBarCorner(&widget)) {}
    QWidget* windowWidget() override { return &widget; }
    QString documentPath() override { return document; }
    MenuBarCorner& menuBarCorner() override { return *corner; }
    QWidget widget;
    QString document;
    MenuBarCorner* corner;
};

// The samples of an audio file; empty when it cannot be read.
std::vector<short> samplesOf(const QString& path) {
    // samplesOf asks libsndfile for frames × channels 16-bit samples and then shrinks the vector
    // to the count actually read, so a short read gives a shorter vector rather than trailing
    // zeros.
    SF_INFO info{};
    SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!f) return {};
    std::vector<short> samples(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t read = sf_read_short(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
    samples.resize(static_cast<std::size_t>(read));
    return samples;
}

// The members are destroyed in reverse order, so feature goes first, then window, then synth. The
// feature holds both window and synth, so it must stay declared after them.
class ExportFeatureAlone : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The last choices go to settings of this test's own.
        ASSERT_TRUE(config.isValid());
        // This points INI user settings at the temporary config folder. stored() below opens the
        // file under that path, so each test starts with no remembered choices and never touches a
        // real user's.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
        // No audio device is opened: an export renders on an engine of its own.
        synth = std::make_unique<Synth>(std::make_unique<SdlAudioDevice>());
        feature = std::make_unique<ExportFeature>(*synth, window);
    }
    // Runs the event loop until the running export has ended, with a generous deadline.
    bool waitForExport() {
        // If no export is running there is nothing to wait for. Returning at once avoids sitting
        // out the whole deadline.
        if (!feature->runningExport()) return true;
        QEventLoop loop;
        QObject::connect(feature.get(), &ExportFeature::exportFinished, &loop, &QEventLoop::quit);
        // After 120000 ms (two minutes) the loop quits anyway. The export is then still running,
        // so the check below returns false instead of the test hanging.
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        return feature->runningExport() == nullptr;
    }

    // Both names are passed so that the test reads and writes the same INI file the feature keeps
    // its choices in.
    QSettings stored() const { return QSettings(QSettings::IniFormat, QSettings::UserScope, "kreidon-synth", "kreidon-synth"); }

    QTemporaryDir dir, config;
    std::unique_ptr<Synth> synth;
    ExportWindow window;
    std::unique_ptr<ExportFeature> feature;
};

}  // namespace

// Through its action: the length dialog (four passes), the file dialog, then the render of
// the panel as it stood, the very samples a render of those values gives.
TEST_F(ExportFeatureAlone, ItsActionRendersThePanelAsItStandsIntoTheChosenFile) {
    QAction* item = feature->action();
    EXPECT_EQ(item->objectName(), "mnuexport");
    EXPECT_EQ(item->text(), "Export Audio…");
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));

    // The panel is changed before capturing, and the values are captured before the trigger. The
    // reference render below therefore uses exactly what the panel held when the export began.
    synth->panel.sltempo.setValue(60);
    synth->panel.Slider6.setValue(8);
    synth->panel.Slidertone[0].setValue(7);
    const PanelValues values = captureValues(synth->panel, synth->pen.colour);
    // The accept is queued rather than called directly, so it runs inside the modal's own event
    // loop after this answer returns. The modal's exec then ends normally.
    const ModalAnswer acceptLength = [](QWidget* modal) {
        EXPECT_EQ(qobject_cast<QFileDialog*>(modal), nullptr) << "the length is asked first";
        QMetaObject::invokeMethod(modal, "accept", Qt::QueuedConnection);
    };
    // Two answers are given: the length dialog is accepted, then "mine.wav" is typed into the file
    // dialog in the temporary folder.
    EXPECT_EQ(answerModalsInTurn([&] { item->trigger(); }, {acceptLength, typeFileName(dir.path(), "mine.wav")}), 2u);
    // The render goes on after the dialogs close. While it runs the action is disabled, and a
    // direct second request gets nullptr; the check at the end shows it wrote nothing.
    ASSERT_NE(feature->runningExport(), nullptr);
    EXPECT_FALSE(item->isEnabled()) << "one export at a time";
    EXPECT_EQ(feature->exportAudioTo(dir.filePath("second.wav"), RenderLength{}), nullptr);
    auto* progress = window.widget.findChild<QProgressDialog*>("exportprogress");
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isModal());
    ASSERT_TRUE(waitForExport());
    EXPECT_EQ(feature->lastExport().result, RenderOutcome::Result::Done) << feature->lastExport().error;
    EXPECT_TRUE(item->isEnabled());

    const QString reference = dir.filePath("reference.wav");
    // The reference is rendered straight from the captured values with the same default
    // RenderLength. Equal sample vectors show the export rendered those values and nothing else.
    ASSERT_EQ(renderToFile(values, RenderLength{}, reference.toStdString()).result, RenderOutcome::Result::Done);
    const std::vector<short> exported = samplesOf(dir.filePath("mine.wav"));
    // samplesOf counts shorts across all channels, so this compares that total with what framesFor
    // gives for the default length.
    EXPECT_EQ(static_cast<std::int64_t>(exported.size()), PatternRender(values).framesFor(RenderLength{}));
    EXPECT_TRUE(exported == samplesOf(reference)) << "the export is not the render of the panel's values";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("second.wav")));
}

TEST_F(ExportFeatureAlone, AFailedRenderIsToldOverTheWindowAndFreesTheAction) {
    // The folder "missing" does not exist, so the write fails. The request is still accepted, and
    // the failure only shows once the export has ended.
    ASSERT_NE(feature->exportAudioTo(dir.filePath("missing/x.wav"), RenderLength{1, 0}), nullptr);
    ASSERT_TRUE(waitForExport());
    EXPECT_EQ(feature->lastExport().result, RenderOutcome::Result::Failed);
    EXPECT_TRUE(feature->action()->isEnabled());
    auto* box = window.widget.findChild<QMessageBox*>("exporterror");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains("x.wav")) << box->text().toStdString();
    box->close();
    // Hidden entries are listed too. An empty folder shows the failed export left neither the file
    // nor any hidden leftover.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

namespace {

// Replaces what a spin box holds with `typed`, key by key, as a person would.
void typeInto(QAbstractSpinBox* box, const QString& typed) {
    // Ctrl+A selects the box's whole text, so the typed keys replace the old value instead of
    // being inserted into it.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, typed);
}

// What the export's dialogs showed, and the answers they were given.
struct LengthSeen {
    bool bySeconds = false;
    int passes = 0;
    double seconds = 0;
    QString passesLength;
};
struct FileSeen {
    QString folder, name, filter;
};

// The returned answer keeps a reference to seen, so seen must outlive the call that runs it. If
// any expected control is missing, the test records a failure and closes the modal so the sequence
// of dialogs is not left waiting.
ModalAnswer readLength(LengthSeen& seen, const std::function<void(QWidget*)>& then) {
    return [&seen, then](QWidget* modal) {
        auto* seconds = modal->findChild<QRadioButton*>("optseconds");
        auto* passes = modal->findChild<QSpinBox*>("txtpasses");
        auto* secondsBox = modal->findChild<QDoubleSpinBox*>("txtseconds");
        auto* length = modal->findChild<QLabel*>("lblpasseslength");
        if (!seconds || !passes || !secondsBox || !length) {
            ADD_FAILURE() << "the length dialog was expected, not " << modal->metaObject()->className();
            QMetaObject::invokeMethod(modal, "close", Qt::QueuedConnection);
            return;
        }
        // The values are read before then runs, so they are what the dialog opened with, before
        // then types or clicks anything.
        seen = {seconds->isChecked(), passes->value(), secondsBox->value(), length->text()};
        then(modal);
    };
}

// Only a QFileDialog is recorded; any other modal is handed to then untouched. The name comes from
// the dialog's line edit named fileNameEdit, which holds the suggested file name.
ModalAnswer readFileDialog(FileSeen& seen, const ModalAnswer& then) {
    return [&seen, then](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal))
            seen = {dialog->directory().absolutePath(), dialog->findChild<QLineEdit*>("fileNameEdit")->text(),
                    dialog->selectedNameFilter()};
        then(modal);
    };
}

}  // namespace

// The length N passes will have, from the pattern's tempo and length, as the person types N.
TEST_F(ExportFeatureAlone, TheLengthDialogSaysHowLongTheTypedPassesLast) {
    // Each expected text follows tempoMs × steps × passes in milliseconds. For example, 200 × 32 =
    // 6400 ms, so 4 passes last 25.6 s. 1600 × 32 × 70 = 3584000 ms, which is 59 min 44.0 s. 71
    // passes give 3635200 ms, just over the hour. 1 × 1 × 999 stays under a second and is shown in
    // ms.
    const struct {
        int tempoMs, steps;
        const char* typed;
        const char* says;
    } cases[] = {
        {200, 32, "4", "4 passes last 25.6 s"},
        {200, 32, "1", "1 pass lasts 6.4 s"},
        {13, 7, "1", "1 pass lasts 91 ms"},
        {100, 6, "100", "100 passes last 1 min 0.0 s"},
        {1600, 32, "2", "2 passes last 1 min 42.4 s"},
        {1600, 32, "70", "70 passes last 59 min 44.0 s"},
        {1600, 32, "71", "71 passes last more than an hour: too long to export"},
        {1, 1, "999", "999 passes last 999 ms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        synth->panel.sltempo.setValue(c.tempoMs);
        synth->panel.Slider6.setValue(c.steps);
        LengthSeen seen;
        const ModalAnswer typeAndCancel = [&](QWidget* modal) {
            typeInto(modal->findChild<QSpinBox*>("txtpasses"), c.typed);
            seen.passesLength = modal->findChild<QLabel*>("lblpasseslength")->text();
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
        };
        // Only one modal appears, because rejecting the length dialog ends the export before any
        // file dialog opens.
        EXPECT_EQ(answerModalsInTurn([&] { feature->action()->trigger(); }, {typeAndCancel}), 1u);
        EXPECT_EQ(seen.passesLength, c.says);
    }
    // Every case was cancelled, so no pass count may have reached the settings.
    EXPECT_FALSE(stored().contains("export/passes")) << "a cancelled dialog keeps nothing";
}

// The second export opens where the first was written, on its format and length, with the
// document's name; each finished export is told in the menu bar's corner, for a while.
TEST_F(ExportFeatureAlone, RemembersFolderFormatAndLengthAndSuggestsTheDocumentsName) {
    // Tempo 20 with 8 steps gives 160 ms per pass. The 0.5 s typed below therefore gives a 500 ms
    // file, which is what the corner's note reports.
    synth->panel.sltempo.setValue(20);
    synth->panel.Slider6.setValue(8);
    ASSERT_TRUE(QDir(dir.path()).mkpath("out"));
    const QString out = dir.filePath("out");
    LengthSeen length;
    FileSeen file;
    const auto chooseSeconds = [](QWidget* modal) {
        QTest::mouseClick(modal->findChild<QRadioButton*>("optseconds"), Qt::LeftButton);
        typeInto(modal->findChild<QDoubleSpinBox*>("txtseconds"), "0.5");
        QMetaObject::invokeMethod(modal, "accept", Qt::QueuedConnection);
    };
    EXPECT_EQ(answerModalsInTurn([&] { feature->action()->trigger(); },
                                 {readLength(length, chooseSeconds),
                                  readFileDialog(file, typeFileName(out, "first", "FLAC audio (*.flac)"))}),
              2u);
    // These are the choices with empty settings: length by passes, 4 passes, the home folder and
    // "pattern.wav", because documentPath is still empty.
    EXPECT_FALSE(length.bySeconds) << "passes at first";
    EXPECT_EQ(length.passes, 4);
    EXPECT_EQ(file.name, "pattern.wav") << "an untitled document keeps the usual name";
    EXPECT_EQ(file.folder, QDir::homePath());
    ASSERT_TRUE(waitForExport());
    ASSERT_EQ(feature->lastExport().result, RenderOutcome::Result::Done) << feature->lastExport().error;
    ASSERT_TRUE(QFileInfo::exists(dir.filePath("out/first.flac")));
    QLabel* note = window.corner->note();
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(), "Exported first.flac, 500 ms");
    EXPECT_TRUE(note->toolTip().contains(QDir::toNativeSeparators(dir.filePath("out/first.flac"))))
        << note->toolTip().toStdString();
    // The note is shown again with a 100 ms lifetime. The wait below then shows it hides without
    // being touched, well within the 60 s limit.
    window.corner->setNoteDuration(100);  // its own time is the corner's test's
    window.corner->tellResult("Exported", dir.filePath("out/first.flac"), "500 ms");
    EXPECT_TRUE(QTest::qWaitFor([&] { return note->isHidden(); }, 60000)) << "the note goes by itself";

    // A new feature reads the same settings: nothing is held in memory only.
    feature = std::make_unique<ExportFeature>(*synth, window);
    // With a document path set, the suggested name becomes its base name with the remembered
    // format's extension: "My Song.ksynth" gives "My Song.flac".
    window.document = dir.filePath("My Song.ksynth");
    EXPECT_EQ(answerModalsInTurn([&] { feature->action()->trigger(); },
                                 {readLength(length, [](QWidget* m) { QMetaObject::invokeMethod(m, "accept", Qt::QueuedConnection); }),
                                  readFileDialog(file, cancelDialog())}),
              2u);
    EXPECT_TRUE(length.bySeconds);
    EXPECT_DOUBLE_EQ(length.seconds, 0.5);
    EXPECT_EQ(file.folder, QFileInfo(out).absoluteFilePath());
    EXPECT_EQ(file.filter, "FLAC audio (*.flac)");
    EXPECT_EQ(file.name, "My Song.flac");
}

// A hand-edited or damaged settings file gives the usual choices, never a value out of range;
// a folder that is gone gives the home folder.
TEST_F(ExportFeatureAlone, ChoicesTheSettingsHoldBadlyGiveTheUsualOnes) {
    // The three cases bound the stored values. Passes "-7" gives 1 and "1e12" gives 1000. Seconds
    // "-3" gives 0.1 and "1e9" gives kMaxSeconds. Values that cannot be read, such as "banana" and
    // "nan", give the defaults 4 and 30. Format matches case-sensitively: "flac" picks FLAC, but
    // "FLAC" and "ogg" fall back to WAV.
    const struct {
        const char *lengthBy, *passes, *seconds, *folder, *format;
        bool bySeconds;
        int passesShown;
        double secondsShown;
        const char* filter;
    } cases[] = {
        {"seconds", "banana", "nan", "/no/such/folder", "ogg", true, 4, 30, "WAV audio (*.wav)"},
        {"sideways", "-7", "1e9", "", "FLAC", false, 1, RenderLength::kMaxSeconds, "WAV audio (*.wav)"},
        {"passes", "1e12", "-3", "/", "flac", false, 1000, 0.1, "FLAC audio (*.flac)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.passes);
        {
            QSettings s = stored();
            s.setValue("export/lengthBy", c.lengthBy);
            s.setValue("export/passes", c.passes);
            s.setValue("export/seconds", c.seconds);
            s.setValue("export/folder", c.folder);
            s.setValue("export/format", c.format);
        }
        LengthSeen length;
        FileSeen file;
        EXPECT_EQ(answerModalsInTurn([&] { feature->action()->trigger(); },
                                     {readLength(length, [](QWidget* m) { QMetaObject::invokeMethod(m, "accept", Qt::QueuedConnection); }),
                                      readFileDialog(file, cancelDialog())}),
                  2u);
        EXPECT_EQ(length.bySeconds, c.bySeconds);
        EXPECT_EQ(length.passes, c.passesShown);
        EXPECT_DOUBLE_EQ(length.seconds, c.secondsShown);
        EXPECT_EQ(file.filter, c.filter);
        // Only "/" names an existing folder. The missing folder and the empty one both give the
        // home folder.
        EXPECT_EQ(file.folder, QString(c.folder) == "/" ? QString("/") : QDir::homePath());
    }
}

// Settings that cannot be written: the export goes on, and the reason is handed on once.
TEST_F(ExportFeatureAlone, ChoicesThatCannotBeKeptAreSaidAndTheExportStillRuns) {
    ASSERT_TRUE(useUnwritableSettings(config.path()));
    QStringList reasons;
    // The reasons are collected so the test can count how many times the failure was reported
    // during one export.
    QObject::connect(feature.get(), &ExportFeature::settingsNotWritten, [&](const QString& r) { reasons << r; });
    LengthSeen length;
    EXPECT_EQ(answerModalsInTurn([&] { feature->action()->trigger(); },
                                 {readLength(length, [](QWidget* m) { QMetaObject::invokeMethod(m, "accept", Qt::QueuedConnection); }),
                                  typeFileName(dir.path(), "kept.wav")}),
              2u);
    // However many choices failed to be written, the signal comes once per export.
    EXPECT_EQ(reasons.size(), 1) << "one export, one word about it";
    ASSERT_TRUE(waitForExport());
    EXPECT_EQ(feature->lastExport().result, RenderOutcome::Result::Done);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("kept.wav")));
}
