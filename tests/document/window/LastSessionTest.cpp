// The last session: kept a few seconds after a change, at exit and when the window closes,
// and brought back by "Reopen Last Session", even after the program was killed.
#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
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
#include "app/TerminationSignals.h"
#include "document/DocumentFile.h"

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
    bool waitForFile(const QString& path, int ms) {
        for (int waited = 0; waited < ms; waited += 50) {
            if (QFile::exists(path)) return true;
            runFor(50);
        }
        return QFile::exists(path);
    }
};

TEST_F(LastSession, ExitKeepsItAndTheNextRunReopensIt) {
    makeSomething();
    const PanelValues made = values();
    const QImage drawn = board();
    answerModal([&] { form->exitCommand(); },
                [](QWidget* modal) { static_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click(); });
    ASSERT_TRUE(terminated);
    ASSERT_TRUE(QFile::exists(lastSessionFile())) << "written before the program ends";

    const PanelValues atStart = reopenInANewWindow();
    EXPECT_EQ(values(), made);
    EXPECT_EQ(board(), drawn);
    EXPECT_EQ(title(), kCaption) << "an untitled session stays untitled";
    shortcut(QKeySequence("Ctrl+Z"));
    EXPECT_EQ(values(), atStart) << "reopening is one step of the history";
}

TEST_F(LastSession, ClosingTheWindowKeepsItWithItsDocumentsName) {
    makeSomething();
    ASSERT_TRUE(form->saveDocumentTo(file("tune.ksynth")));
    keyOnSlider("sltempo", Qt::Key_Right);
    const PanelValues made = values();
    form->close();
    reopenInANewWindow();
    EXPECT_EQ(values(), made);
    EXPECT_EQ(title(), "tune.ksynth* - " + kCaption) << "the changes after the save are still unsaved";
}

TEST_F(LastSession, KeptAFewSecondsAfterAChangeWithoutExit) {
    makeSomething();
    EXPECT_FALSE(QFile::exists(lastSessionFile())) << "not at once";
    ASSERT_TRUE(waitForFile(lastSessionFile(), 3 * DocumentSession::kKeepDelayMs));
    document().sessionStore().flush();
    const DocumentReadResult kept = readDocumentFile(lastSessionFile());
    ASSERT_TRUE(kept.ok()) << kept.reason.toStdString();
    EXPECT_EQ(kept.document->values, values());
}

TEST_F(LastSession, ThisRunsChangesNeverHideThePreviousRun) {
    // The previous run's file, as it left it.
    Document previous{values(), board()};
    previous.values.sltempo = 777;
    QDir().mkpath(QFileInfo(lastSessionFile()).absolutePath());
    ASSERT_EQ(writeDocumentFile(lastSessionFile(), encodeDocument(previous)), "");

    makeSomething();
    document().keepNow();  // this run has kept its own state
    ASSERT_EQ(readDocumentFile(lastSessionFile()).document->values, values());
    form->findChild<QAction*>("mnureopen")->trigger();
    EXPECT_EQ(synth->panel.sltempo.value(), 777);
}

TEST_F(LastSession, NoLastSessionIsSaidSo) {
    const PanelValues before = values();
    const QString message = messageOf([&] { form->findChild<QAction*>("mnureopen")->trigger(); });
    EXPECT_TRUE(message.contains("no last session")) << message.toStdString();
    EXPECT_EQ(values(), before);
}

TEST_F(LastSession, SurvivesSigkillOfTheRealProgram) {
    Document opened{values(), board()};
    opened.values.Slider9 = 13;
    opened.values.steps[2].fill(4);
    opened.board.fill(Qt::red);
    ASSERT_EQ(writeDocumentFile(file("tune.ksynth"), encodeDocument(opened)), "");

    // Started as a file manager starts it, with the document as its argument.
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.insert("XDG_DATA_HOME", dataHome());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    program.setProcessEnvironment(env);
    program.start(KS_PROGRAM, {file("tune.ksynth")});
    ASSERT_TRUE(program.waitForStarted());
    const bool kept = waitForFile(lastSessionFile(), 10000);
    runFor(200);  // the file appears whole (atomic rename); give the writer a moment more
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    program.waitForFinished();
    ASSERT_TRUE(kept) << "the opened document was never kept";
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);

    reopenInANewWindow();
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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.insert("XDG_DATA_HOME", dataHome());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    program.setProcessEnvironment(env);
    program.start(KS_PROGRAM, {file("tune.ksynth")});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(waitForFile(lastSessionFile(), 10000));
    // Gone again: only the signal's handler can write it now.
    QFile::remove(lastSessionFile());
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << "ended by the signal, as before";
    EXPECT_TRUE(QFile::exists(lastSessionFile())) << "kept at the signal";
}

TEST_F(LastSession, APipeNamedOnTheCommandLineHoldsNeitherTheProgramNorItsSignals) {
    const QString pipe = file("pipe.ksynth");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.insert("XDG_DATA_HOME", dataHome());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    program.setProcessEnvironment(env);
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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.insert("XDG_DATA_HOME", dataHome());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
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
    ASSERT_TRUE(waitForFile(lastSessionFile(), 10000)) << "the opened document was never kept";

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
    const DocumentReadResult kept = readDocumentFile(lastSessionFile());
    ASSERT_TRUE(kept.ok()) << kept.reason.toStdString();
    EXPECT_EQ(kept.document->values.sltempo, 999) << "the session kept before is whole";
}
