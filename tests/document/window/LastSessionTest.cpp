// The session: each running copy keeps its own, soon after a change, at exit and when the
// window closes; "Reopen Last Session" brings back an ended run's, even after the program
// was killed; unsaved work of an ended run is offered back at the next start; and a session
// that cannot be kept is shown.
#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "DocumentWindow.h"
#include "SessionHolder.h"
#include "ui/MenuBarCorner.h"
#include "app/TerminationSignals.h"
#include "document/DocumentFile.h"
#include "document/SessionFolder.h"

using namespace ks;
using ks::test::kCaption;

class LastSession : public ks::test::DocumentWindow {
protected:
    void makeSomething() {
        pickColour(2);
        stroke(across(3000));
        keyOnSlider("Slider9", Qt::Key_PageDown, 2);
    }
    // A second window, as the next run of the program would open, reopening the last session.
    // Returns the values the new window started with.
    PanelValues reopenInANewWindow() {
        form.reset();
        synth.reset();
        WindowFixture::SetUp();
        const PanelValues atStart = values();
        form->findChild<QAction*>("mnureopen")->trigger();
        return atStart;
    }
    // The real program's environment: offscreen, silent, and this test's own data folders.
    QProcessEnvironment programEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("SDL_AUDIODRIVER", "dummy");
        env.insert("XDG_DATA_HOME", dataHome());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        return env;
    }
    bool waitForFile(const QString& path, int ms) {
        for (int waited = 0; waited < ms; waited += 50) {
            if (QFile::exists(path)) return true;
            runFor(50);
        }
        return QFile::exists(path);
    }
    static QByteArray contentsOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString sessionsFolder() const { return programFolder() + "/" + sessions::kFolderName; }
    QStringList keptSessions() const {
        QStringList files;
        for (const QString& name : QDir(sessionsFolder()).entryList({"*.ksynth"}, QDir::Files))
            files << QDir(sessionsFolder()).filePath(name);
        return files;
    }
    // Waits for the first session file of another copy in the sessions folder.
    QString waitForSessionOtherThanOurs(int ms) {
        for (int waited = 0; waited <= ms; waited += 50) {
            for (const QString& f : keptSessions())
                if (f != document().sessionStore().path()) return f;
            runFor(50);
        }
        return {};
    }
    // The session an ended copy left, as it left it (no lock file: the kernel let go of it).
    QString writeEndedSession(const QString& name, int tempo, const SessionInfo& info, const QString& folder = {}) {
        const QString where = folder.isEmpty() ? sessionsFolder() : folder;
        EXPECT_TRUE(QDir().mkpath(where));
        Document d{values(), board()};
        d.values.sltempo = tempo;
        const QString path = where + "/" + name;
        EXPECT_EQ(writeDocumentFile(path, encodeDocument(d, &info)), "");
        return path;
    }
    // A new window, as the next start of the program, once it has looked for earlier sessions.
    void startAgain() {
        form.reset();
        synth.reset();
        WindowFixture::SetUp();
        for (int waited = 0; waited < 20000 && !document().earlierSessionsKnown(); waited += 20) runFor(20);
        ASSERT_TRUE(document().earlierSessionsKnown());
    }
    bool restoreBarShown() const { return form->documents()->restoreBar() && form->documents()->restoreBar()->isVisible(); }
    QPushButton* barButton(const char* name) const { return form->documents()->restoreBar()->findChild<QPushButton*>(name); }
    QLabel* notKeptMark() const { return form->menuBar()->findChild<QLabel*>("lblnotkept"); }
    QWidget* menuCorner() const { return form->menuBar()->cornerWidget(Qt::TopRightCorner); }
    bool waitForKeeping(bool failing) {
        for (int waited = 0; waited < 20000; waited += 20) {
            if (document().keepingProblem().isEmpty() != failing) return true;
            runFor(20);
        }
        return false;
    }

    // Another copy in this process: its own synthesizer, board and session keeper, with the
    // same data folder, as another start of the program would have; started.
    struct InProcessCopy {
        explicit InProcessCopy(LastSession& test) {
            board.resize(test.form->board()->size());
            board.setPicture(test.board());
            session.start();
        }
        Synth synth{std::make_unique<SdlAudioDevice>()};
        DrawingBoard board{synth};
        DocumentSession session{synth, board};
    };
    // A copy of the program as a process of its own, keeping its session in this test's data folder.
    struct Copy {
        QProcess process;
        QString said;
    };
    void startCopy(Copy& copy, const QString& mode) {
        copy.process.setProcessEnvironment(programEnvironment());
        copy.process.start(QCoreApplication::applicationFilePath(), {test::kHoldSessionArgument, mode});
        ASSERT_TRUE(copy.process.waitForStarted());
        while (!copy.process.canReadLine() && copy.process.state() == QProcess::Running) copy.process.waitForReadyRead(100);
        copy.said = QString::fromLocal8Bit(copy.process.readLine()).trimmed();
        ASSERT_FALSE(copy.said.isEmpty()) << "the copy ended: " << copy.process.readAllStandardError().toStdString();
    }
    static void kill(Copy& copy) {
        ::kill(static_cast<pid_t>(copy.process.processId()), SIGKILL);
        copy.process.waitForFinished();
        EXPECT_EQ(copy.process.exitStatus(), QProcess::CrashExit);
    }
};

TEST_F(LastSession, ExitKeepsItAndTheNextRunReopensIt) {
    makeSomething();
    const PanelValues made = values();
    const QImage drawn = board();
    answerModal([&] { form->exitCommand(); },
                [](QWidget* modal) { static_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click(); });
    ASSERT_TRUE(terminated);
    ASSERT_TRUE(QFile::exists(document().sessionStore().path())) << "written before the program ends";

    const PanelValues atStart = reopenInANewWindow();
    EXPECT_EQ(values(), made);
    EXPECT_EQ(board(), drawn);
    EXPECT_EQ(title(), "Untitled* - " + kCaption) << "an untitled session stays untitled, its work unsaved";
    shortcut(QKeySequence("Ctrl+Z"));
    EXPECT_EQ(values(), atStart) << "reopening is one step of the history";
}

TEST_F(LastSession, ClosingTheWindowKeepsItWithItsDocumentsName) {
    makeSomething();
    ASSERT_TRUE(form->documents()->saveDocumentTo(file("tune.ksynth")));
    keyOnSlider("sltempo", Qt::Key_Right);
    const PanelValues made = values();
    form->close();
    // The next start offers the changes made after the save.
    startAgain();
    ASSERT_TRUE(restoreBarShown());
    EXPECT_TRUE(form->documents()->restoreBar()->findChild<QLabel*>("lblrestore")->text().contains("tune.ksynth"));
    reopenInANewWindow();
    EXPECT_EQ(values(), made);
    EXPECT_EQ(title(), "tune.ksynth* - " + kCaption) << "the changes after the save are still unsaved";
}

TEST_F(LastSession, KeptSoonAfterAChangeWithoutExit) {
    makeSomething();
    const QString own = document().sessionStore().path();
    EXPECT_FALSE(QFile::exists(own)) << "not at once";
    ASSERT_TRUE(waitForFile(own, 20000));
    document().sessionStore().flush();
    const DocumentReadResult kept = readDocumentFile(own);
    ASSERT_TRUE(kept.ok()) << kept.reason.toStdString();
    EXPECT_EQ(kept.document->values, values());
}

TEST_F(LastSession, ThisRunsChangesNeverHideThePreviousRun) {
    // The previous run's file as an ended copy left it, and as earlier versions kept it.
    struct Case {
        const char* what;
        QString folder, name;
    };
    const Case cases[] = {{"an ended copy's", sessionsFolder(), "20260101-000000-000-42.ksynth"},
                          {"an earlier version's", programFolder(), "last-session.ksynth"},
                          {"an earlier version's moved aside", programFolder(), "previous-session.ksynth"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dataHome()).removeRecursively();
        startAgain();
        const QString previous = writeEndedSession(c.name, 777, {}, c.folder);
        const QByteArray bytes = contentsOf(previous);

        makeSomething();
        document().keepNow();  // this run has kept its own state
        ASSERT_EQ(readDocumentFile(document().sessionStore().path()).document->values, values());
        EXPECT_EQ(contentsOf(previous), bytes) << "left as it was";
        form->findChild<QAction*>("mnureopen")->trigger();
        EXPECT_EQ(synth->panel.sltempo.value(), 777);
    }
}

TEST_F(LastSession, NoLastSessionIsSaidSoAndThisRunsOwnIsNone) {
    for (const bool keptOwn : {false, true}) {
        SCOPED_TRACE(keptOwn ? "after this run kept its own" : "at start");
        if (keptOwn) {
            makeSomething();
            document().keepNow();
            ASSERT_TRUE(QFile::exists(document().sessionStore().path()));
        }
        const PanelValues before = values();
        const QString message = messageOf([&] { form->findChild<QAction*>("mnureopen")->trigger(); });
        EXPECT_TRUE(message.contains("no last session")) << message.toStdString();
        EXPECT_EQ(values(), before);
    }
}

TEST_F(LastSession, SurvivesSigkillOfTheRealProgram) {
    Document opened{values(), board()};
    opened.values.Slider9 = 13;
    opened.values.steps[2].fill(4);
    opened.board.fill(Qt::red);
    ASSERT_EQ(writeDocumentFile(file("tune.ksynth"), encodeDocument(opened)), "");

    // Started as a file manager starts it, with the document as its argument.
    QProcess program;
    program.setProcessEnvironment(programEnvironment());
    program.start(KS_PROGRAM, {file("tune.ksynth")});
    ASSERT_TRUE(program.waitForStarted());
    // Two copies at once: this window keeps its own work beside the program's.
    makeSomething();
    document().keepNow();
    const QString theirs = waitForSessionOtherThanOurs(20000);
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    program.waitForFinished();
    ASSERT_FALSE(theirs.isEmpty()) << "the opened document was never kept";
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(readDocumentFile(document().sessionStore().path()).ok()) << "the other copy left ours alone";

    const QString ours = document().sessionStore().path();
    startAgain();
    // This window's untitled work is offered, never the killed copy's saved document.
    ASSERT_TRUE(document().offered());
    EXPECT_EQ(document().offered()->path, ours);
    form->findChild<QAction*>("mnureopen")->trigger();
    EXPECT_EQ(values(), opened.values);
    EXPECT_EQ(board().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(title(), "tune.ksynth - " + kCaption);
}

TEST(TerminationSignals, ReachTheEventLoopAsCallsWithTheirNumber) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        std::vector<int> seen;
        TerminationSignals handler([&](int s) { seen.push_back(s); });
        ::raise(signal);
        for (int i = 0; i < 50 && seen.empty(); ++i) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        EXPECT_EQ(seen, std::vector<int>{signal});
    }
}

TEST_F(LastSession, SigtermKeepsTheSessionAndEndsTheProgramByTheSignal) {
    Document opened{values(), board()};
    opened.values.sltempo = 999;
    ASSERT_EQ(writeDocumentFile(file("tune.ksynth"), encodeDocument(opened)), "");
    QProcess program;
    program.setProcessEnvironment(programEnvironment());
    program.start(KS_PROGRAM, {file("tune.ksynth")});
    ASSERT_TRUE(program.waitForStarted());
    const QString theirs = waitForSessionOtherThanOurs(20000);
    ASSERT_FALSE(theirs.isEmpty());
    // Gone again: only the signal's handler can write it now.
    QFile::remove(theirs);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << "ended by the signal, as before";
    EXPECT_TRUE(QFile::exists(theirs)) << "kept at the signal";
}

TEST_F(LastSession, TwoCopiesKeepTheirOwnAndNeitherDeletesTheOthers) {
    auto other = std::make_unique<InProcessCopy>(*this);
    makeSomething();
    document().keepNow();
    PanelValues theirs = captureValues(other->synth.panel, other->synth.pen.colour);
    theirs.sltempo = 555;
    applyValues(theirs, other->synth.panel, other->synth.pen.colour);
    other->session.recordChange("Change");
    other->session.keepNow();

    const QString ours = document().sessionStore().path();
    const QString otherPath = other->session.sessionStore().path();
    ASSERT_NE(ours, otherPath);
    EXPECT_EQ(keptSessions().size(), 2);
    ASSERT_TRUE(readDocumentFile(otherPath).ok()) << readDocumentFile(otherPath).reason.toStdString();
    EXPECT_EQ(readDocumentFile(otherPath).document->values.sltempo, 555);
    EXPECT_EQ(readDocumentFile(ours).document->values, values());
    EXPECT_EQ(document().lastSessionPath(), "") << "a running copy's session is no ended run's";

    // The other copy ends; this one keeps on changing and keeping; a third starts and prunes.
    other.reset();
    keyOnSlider("sltempo", Qt::Key_Right);
    document().keepNow();
    EXPECT_EQ(readDocumentFile(otherPath).document->values.sltempo, 555) << "the ended copy's work stays";
    EXPECT_EQ(document().lastSessionPath(), otherPath);
    InProcessCopy third(*this);
    for (int waited = 0; waited < 20000 && !third.session.earlierSessionsKnown(); waited += 20) runFor(20);
    ASSERT_TRUE(third.session.earlierSessionsKnown());
    ASSERT_TRUE(third.session.offered()) << "the ended copy's untitled work was unsaved";
    EXPECT_EQ(third.session.offered()->path, otherPath);
    EXPECT_TRUE(QFile::exists(ours)) << "nor does a starting copy touch a running one's";
    EXPECT_EQ(readDocumentFile(ours).document->values, values());
}

TEST_F(LastSession, AKilledCopysUnsavedWorkIsOfferedAtTheNextStartAndRestoredAsOneStep) {
    Copy copy;
    startCopy(copy, test::kHoldUnsaved);
    ASSERT_TRUE(copy.said.startsWith("kept ")) << copy.said.toStdString();
    const QString held = copy.said.mid(5);
    ASSERT_TRUE(QFile::exists(held));

    // While it runs, its session is neither offered nor reopened nor pruned.
    startAgain();
    EXPECT_FALSE(restoreBarShown());
    EXPECT_EQ(document().lastSessionPath(), "");
    kill(copy);
    EXPECT_TRUE(QFile::exists(held));

    startAgain();
    ASSERT_TRUE(restoreBarShown()) << "unsaved work of a killed copy is offered";
    EXPECT_TRUE(form->documents()->restoreBar()->findChild<QLabel*>("lblrestore")->text().contains("not saved"));
    const PanelValues atStart = values();
    QTest::mouseClick(barButton("cmdrestoresession"), Qt::LeftButton);
    EXPECT_EQ(synth->panel.sltempo.value(), test::kHeldTempo);
    EXPECT_EQ(board().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_FALSE(restoreBarShown());
    shortcut(QKeySequence("Ctrl+Z"));
    EXPECT_EQ(values(), atStart) << "restoring is one step of the history";
    EXPECT_NE(board().pixelColor(5, 5), QColor(Qt::red));

    // Answered once, it is not offered again, and stays for the menu.
    startAgain();
    EXPECT_FALSE(restoreBarShown());
    form->findChild<QAction*>("mnureopen")->trigger();
    EXPECT_EQ(synth->panel.sltempo.value(), test::kHeldTempo);
}

TEST_F(LastSession, ACrashBeforeTheFirstWriteHidesNoEarlierRun) {
    const QString previous = writeEndedSession("20260101-000000-000-42.ksynth", 777, SessionInfo{"", true});
    const QByteArray bytes = contentsOf(previous);
    Copy copy;
    startCopy(copy, test::kHoldNothing);
    ASSERT_EQ(copy.said, "up");
    kill(copy);

    startAgain();
    EXPECT_EQ(contentsOf(previous), bytes);
    ASSERT_TRUE(restoreBarShown()) << "the earlier run's unsaved work is still offered";
    EXPECT_EQ(keptSessions(), QStringList{previous}) << "the killed copy left no session, nor took one away";
    form->findChild<QAction*>("mnureopen")->trigger();
    EXPECT_EQ(synth->panel.sltempo.value(), 777);
}

TEST_F(LastSession, TheRestoreBarAppearsOnlyForUnsavedWork) {
    struct Case {
        const char* what;
        bool kept, modified, handled;
        bool offered;
    };
    const Case cases[] = {
        {"nothing kept", false, false, false, false},
        {"a saved document's session", true, false, false, false},
        {"unsaved work", true, true, false, true},
        {"unsaved work already answered", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dataHome()).removeRecursively();
        if (c.kept) {
            const QString path = writeEndedSession("20260101-000000-000-42.ksynth", 700, SessionInfo{file("a.ksynth"), c.modified});
            if (c.handled) sessions::markHandled(path);
        }
        startAgain();
        EXPECT_EQ(restoreBarShown(), c.offered);
        if (!c.offered) {
            // Start-up as before: no widget more, nothing in the menu bar's corner.
            EXPECT_EQ(form->documents()->restoreBar(), nullptr);
            EXPECT_TRUE(menuCorner()->isHidden());
        } else {
            EXPECT_TRUE(form->documents()->restoreBar()->findChild<QLabel*>("lblrestore")->text().contains("a.ksynth"));
        }
    }
}

TEST_F(LastSession, ADamagedSessionThatCannotBeRestoredSaysWhyAndChangesNothing) {
    const QString path = writeEndedSession("20260101-000000-000-42.ksynth", 700, SessionInfo{"", true});
    QByteArray bytes = contentsOf(path);
    const int png = bytes.indexOf("\"png\": \"");
    ASSERT_GT(png, 0);
    bytes.replace(png + 8, 40, QByteArray(40, 'A'));  // the picture's first bytes: no PNG any more
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    startAgain();
    ASSERT_TRUE(restoreBarShown()) << "its unsaved-work flag is readable";
    const PanelValues before = values();
    const QImage drawn = board();
    const QString message = messageOf([&] { QTest::mouseClick(barButton("cmdrestoresession"), Qt::LeftButton); });
    EXPECT_TRUE(message.contains("damaged")) << message.toStdString();
    EXPECT_EQ(values(), before);
    EXPECT_EQ(board(), drawn);
    EXPECT_EQ(document().history().count(), 0);
    EXPECT_TRUE(QFile::exists(path)) << "a failed restore deletes nothing";
}

TEST_F(LastSession, DismissKeepsItInTheMenuAndNeverOffersItAgain) {
    writeEndedSession("20260101-000000-000-42.ksynth", 700, SessionInfo{"", true});
    startAgain();
    ASSERT_TRUE(restoreBarShown());
    const PanelValues before = values();
    QTest::mouseClick(barButton("cmddismisssession"), Qt::LeftButton);
    EXPECT_FALSE(restoreBarShown());
    EXPECT_EQ(values(), before) << "dismissing changes nothing";
    EXPECT_EQ(document().history().count(), 0);

    startAgain();
    EXPECT_FALSE(restoreBarShown());
    form->findChild<QAction*>("mnureopen")->trigger();
    EXPECT_EQ(synth->panel.sltempo.value(), 700);
}

namespace {
// Everything written to stderr while it lives.
class StderrCapture {
public:
    explicit StderrCapture(const QString& path) : path_(path) {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StderrCapture() { restore(); }
    QString text() {
        restore();
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    QString path_;
    int saved_ = -1;
};
}  // namespace

TEST_F(LastSession, AnUnwritableDataFolderShowsTheMarkAndSaysItOnce) {
    // A file where the data folder should be: no one, not even root, can make folders in it.
    const QString blocked = dir.filePath("blocked");
    {
        QFile plain(blocked);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    qputenv("XDG_DATA_HOME", (blocked + "/data").toLocal8Bit());
    StderrCapture capture(dir.filePath("stderr.txt"));
    startAgain();
    ASSERT_TRUE(notKeptMark());
    EXPECT_FALSE(notKeptMark()->isVisibleTo(form.get())) << "nothing failed yet";

    keyOnSlider("sltempo", Qt::Key_Right);
    document().keepNow();
    ASSERT_TRUE(waitForKeeping(true));
    EXPECT_TRUE(notKeptMark()->isVisibleTo(form.get()));
    EXPECT_FALSE(menuCorner()->isHidden());
    EXPECT_TRUE(notKeptMark()->toolTip().contains(document().keepingProblem())) << notKeptMark()->toolTip().toStdString();
    EXPECT_TRUE(notKeptMark()->text().startsWith("NOT KEPT: The folder")) << notKeptMark()->text().toStdString();
    // Shown beside the recording's mark: both fit the corner.
    form->menuBar()->findChild<MenuBarCorner*>()->setNoteDuration(100);  // the note's own time is not judged here
    ASSERT_TRUE(form->recording()->startRecordingTo(file("take.wav")));
    EXPECT_TRUE(form->menuBar()->findChild<QLabel*>("lblrecording")->isVisibleTo(form.get()));
    EXPECT_TRUE(notKeptMark()->isVisibleTo(form.get()));
    form->recording()->stopRecording();
    EXPECT_TRUE(notKeptMark()->isVisibleTo(form.get()));
    // The finished recording's note shares the corner until it goes by itself.
    auto* note = form->menuBar()->findChild<QLabel*>("lblcornernote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return note->isHidden(); }, 60000));

    // Failing again is no news.
    keyOnSlider("sltempo", Qt::Key_Right);
    document().keepNow();
    runFor(100);
    // The folder can be made again: the mark goes at the next keep.
    ASSERT_TRUE(QFile::remove(blocked));
    keyOnSlider("sltempo", Qt::Key_Right);
    document().keepNow();
    ASSERT_TRUE(waitForKeeping(false));
    EXPECT_FALSE(notKeptMark()->isVisibleTo(form.get()));
    EXPECT_TRUE(menuCorner()->isHidden());
    EXPECT_TRUE(QFile::exists(document().sessionStore().path()));

    const QString said = capture.text();
    EXPECT_EQ(said.count("the session cannot be kept"), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QFileInfo(blocked).fileName())) << "names the folder: " << said.toStdString();
}

TEST_F(LastSession, NoHomeOrARelativeDataFolderNeverPutsTheSessionUnderTheRootOrTheCurrentFolder) {
    struct Case {
        const char* what;
        const char* xdgDataHome;  // null: unset
        const char* home;
    };
    const Case cases[] = {
        {"HOME unset", nullptr, nullptr},
        {"relative XDG_DATA_HOME, HOME unset", "relative/data", nullptr},
        {"relative XDG_DATA_HOME and HOME", "relative/data", "relative-home"},
    };
    // HOME and the current folder come back however the test ends.
    struct Restored {
        ~Restored() {
            qputenv("HOME", home);
            QDir::setCurrent(cwd);
        }
        const QByteArray home = qgetenv("HOME");
        const QString cwd = QDir::currentPath();
    } restored;
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.xdgDataHome ? qputenv("XDG_DATA_HOME", c.xdgDataHome) : qunsetenv("XDG_DATA_HOME");
        c.home ? qputenv("HOME", c.home) : qunsetenv("HOME");
        const QString folder = sessions::programFolder(nullptr);
        // The user's home from the passwd entry, as the XDG rules fall back to.
        EXPECT_TRUE(folder.isEmpty() || (folder.endsWith("/.local/share/" + QApplication::applicationName()) &&
                                         !folder.startsWith(dir.path()) && !folder.startsWith("/.local")))
            << folder.toStdString();
        // A window's session keeper, not started: it looks through no real user's folder.
        Synth otherSynth(std::make_unique<SdlAudioDevice>());
        DrawingBoard otherBoard(otherSynth);
        DocumentSession session(otherSynth, otherBoard);
        EXPECT_EQ(session.sessionStore().folder(), folder);
        EXPECT_FALSE(QDir(dir.filePath("relative")).exists());
        EXPECT_FALSE(QDir(dir.filePath("relative-home")).exists());
    }
}

TEST_F(LastSession, APipeNamedOnTheCommandLineHoldsNeitherTheProgramNorItsSignals) {
    const QString pipe = file("pipe.ksynth");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QProcess program;
    program.setProcessEnvironment(programEnvironment());
    program.start(KS_PROGRAM, {pipe});
    ASSERT_TRUE(program.waitForStarted());
    // A writer's open returns once a reader has opened the pipe: then the program has tried it.
    auto writing = std::async(std::launch::async, [&pipe] { return ::open(QFile::encodeName(pipe).constData(), O_WRONLY); });
    const bool tried = writing.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!tried) ::close(::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK));  // releases the writer
    const int writer = writing.get();
    ASSERT_TRUE(tried) << "the program never opened the pipe";
    // The pipe stays open for writing and sends nothing: a program reading it would wait for good.
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(10000);
    ::close(writer);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the program did not end at the signal";
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << "ended by the signal";
}

TEST_F(LastSession, SigtermEndsTheRealProgramWhileItsUserInterfaceThreadIsHeld) {
    Document opened{values(), board()};
    opened.values.sltempo = 999;
    ASSERT_EQ(writeDocumentFile(file("tune.ksynth"), encodeDocument(opened)), "");
    // Started by fork and exec rather than QProcess: the test traces the program, and QProcess
    // would take the tracing's stops for its own.
    const QProcessEnvironment env = programEnvironment();
    std::vector<QByteArray> envText;
    for (const QString& entry : env.toStringList()) envText.push_back(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    QByteArray programPath = KS_PROGRAM, documentPath = QFile::encodeName(file("tune.ksynth"));
    char* argv[] = {programPath.data(), documentPath.data(), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    bool reaped = false;
    const auto cleanup = qScopeGuard([&] {
        if (reaped) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, __WALL);
    });
    const QString programSession = waitForSessionOtherThanOurs(30000);
    ASSERT_FALSE(programSession.isEmpty()) << "the opened document was never kept";

    // The user-interface thread (the main thread, whose id is the process's) is held, as a
    // debugger holds it: the program's other threads run on.
    ASSERT_EQ(::ptrace(PTRACE_SEIZE, pid, nullptr, nullptr), 0) << std::strerror(errno);
    ASSERT_EQ(::ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr), 0) << std::strerror(errno);
    ASSERT_EQ(::waitpid(pid, &status, __WALL), pid);
    ASSERT_TRUE(WIFSTOPPED(status));

    const auto sent = std::chrono::steady_clock::now();
    ::kill(pid, SIGTERM);
    const auto deadline = sent + std::chrono::seconds(10);
    while (!reaped && std::chrono::steady_clock::now() < deadline) {
        const pid_t got = ::waitpid(pid, &status, __WALL | WNOHANG);
        if (got == pid && WIFSTOPPED(status)) {
            // A signal meant for the held thread itself: handed on, and the thread held again.
            if ((status >> 16) != PTRACE_EVENT_STOP) {
                ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(std::intptr_t(WSTOPSIG(status))));
                ::ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr);
            }
        } else if (got == pid) {
            reaped = true;
        } else {
            ::usleep(1000);
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
    if (!reaped) ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
    ASSERT_TRUE(reaped) << "the program did not end while its user-interface thread was held";
    std::printf("FIGURE SIGTERM with the user-interface thread held: the real program ended %.0f ms after it\n", ms);
    EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, SIGTERM) << "ended by the signal, as before";
    const DocumentReadResult kept = readDocumentFile(programSession);
    ASSERT_TRUE(kept.ok()) << kept.reason.toStdString();
    EXPECT_EQ(kept.document->values.sltempo, 999) << "the session kept before is whole";
}
