// The export feature on its own, without the main window: a plain widget stands in for the
// window, the only thing the export needs of it (a parent for its dialogs).
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <sndfile.h>
#include <vector>

#include "ModalAnswers.h"
#include "app/ExportFeature.h"
#include "document/PanelValues.h"
#include "engine/Synth.h"
#include "render/PatternRender.h"
#include "render/RenderToFile.h"
#include "render/qt/AudioExport.h"
#include "sound/sdl/SdlAudioDevice.h"

using namespace ks;
using namespace ks::test;

namespace {

struct ExportWindow : ExportFeature::Window {
    QWidget* windowWidget() override { return &widget; }
    QWidget widget;
};

// The samples of an audio file; empty when it cannot be read.
std::vector<short> samplesOf(const QString& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!f) return {};
    std::vector<short> samples(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t read = sf_read_short(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
    samples.resize(static_cast<std::size_t>(read));
    return samples;
}

class ExportFeatureAlone : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // No audio device is opened: an export renders on an engine of its own.
        synth = std::make_unique<Synth>(std::make_unique<SdlAudioDevice>());
        feature = std::make_unique<ExportFeature>(*synth, window);
    }
    // Runs the event loop until the running export has ended, with a generous deadline.
    bool waitForExport() {
        if (!feature->runningExport()) return true;
        QEventLoop loop;
        QObject::connect(feature.get(), &ExportFeature::exportFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        return feature->runningExport() == nullptr;
    }

    QTemporaryDir dir;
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

    synth->panel.sltempo.setValue(60);
    synth->panel.Slider6.setValue(8);
    synth->panel.Slidertone[0].setValue(7);
    const PanelValues values = captureValues(synth->panel, synth->pen.colour);
    const ModalAnswer acceptLength = [](QWidget* modal) {
        EXPECT_EQ(qobject_cast<QFileDialog*>(modal), nullptr) << "the length is asked first";
        QMetaObject::invokeMethod(modal, "accept", Qt::QueuedConnection);
    };
    EXPECT_EQ(answerModalsInTurn([&] { item->trigger(); }, {acceptLength, typeFileName(dir.path(), "mine.wav")}), 2u);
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
    ASSERT_EQ(renderToFile(values, RenderLength{}, reference.toStdString()).result, RenderOutcome::Result::Done);
    const std::vector<short> exported = samplesOf(dir.filePath("mine.wav"));
    EXPECT_EQ(static_cast<std::int64_t>(exported.size()), PatternRender(values).framesFor(RenderLength{}));
    EXPECT_TRUE(exported == samplesOf(reference)) << "the export is not the render of the panel's values";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("second.wav")));
}

TEST_F(ExportFeatureAlone, AFailedRenderIsToldOverTheWindowAndFreesTheAction) {
    ASSERT_NE(feature->exportAudioTo(dir.filePath("missing/x.wav"), RenderLength{1, 0}), nullptr);
    ASSERT_TRUE(waitForExport());
    EXPECT_EQ(feature->lastExport().result, RenderOutcome::Result::Failed);
    EXPECT_TRUE(feature->action()->isEnabled());
    auto* box = window.widget.findChild<QMessageBox*>("exporterror");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains("x.wav")) << box->text().toStdString();
    box->close();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}
