// The update window over the scripted loopback update server, and the update offer at start-up: the
// desktop program in-process, its boxes answered by the recording message host.

#include "UpdateWindowFixture.h"

#include "platform/FileRoutines.h"
#include "widgets/GradientButton.h"
#include "widgets/Memo.h"
#include "widgets/ProgressBar.h"
#include "windows/UpdateWindow.h"
#include "windows/MainWindow.h"
#include "windows/SettingsWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#ifdef QUILLSTOW_HAVE_QPA_INTERFACE
#include <qpa/qwindowsysteminterface.h>
#endif

namespace {

using Kind = MessageHost::Kind;

const QString Offer = QStringLiteral("Update available. Download it now?");
// A reply of a byte every 20 ms: eight seconds, longer than any test waits for it.
const QByteArray Trickle(400, 'Y');
constexpr int TrickleMs = 20;
const QString RunQuestion = QStringLiteral("Run QuillstowInstall.exe now?");

// Every file in the folder that anyone may execute.
QStringList executablesIn(const QString &folder)
{
    QStringList found;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        // Plain files only: the running program's activation socket is not a download.
        if (entry.isFile() &&
            (entry.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther)))
            found.append(entry.fileName());
    return found;
}

#ifdef QUILLSTOW_HAVE_QPA_INTERFACE
// Another program takes the focus, then the user comes back to this window: what the window system
// reports, delivered through Qt's platform interface.
void switchToAnotherProgramAndBackTo(QWidget &window)
{
    QWindowSystemInterface::handleWindowActivated(nullptr, Qt::ActiveWindowFocusReason);
    QWindowSystemInterface::flushWindowSystemEvents();
    EXPECT_EQ(QGuiApplication::applicationState(), Qt::ApplicationInactive);
    QWindowSystemInterface::handleWindowActivated(window.windowHandle(), Qt::ActiveWindowFocusReason);
    QWindowSystemInterface::flushWindowSystemEvents();
    EXPECT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
}
#endif

TEST_F(UpdateWindows, TheMainCaptionGetsTheVersionOnceAndTheWindowItsOwn)
{
    startProgram();
    const QString version = QStringLiteral(" [" QUILLSTOW_VERSION_TEXT "]");
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Quillstow") + version);
    EXPECT_EQ(update().windowTitle(), QStringLiteral("Internet Update [24092010]"));
    EXPECT_EQ(UpdateWindow::captionWithVersion(main().windowTitle(), version), main().windowTitle());
    EXPECT_EQ(UpdateWindow::captionWithVersion(QStringLiteral("42,5% docs"), version),
              QStringLiteral("42,5% docs") + version);
}

TEST_F(UpdateWindows, ShowingRunsOneFullFlowAndItsBoxesStartNoOther)
{
    startProgram();
    UpdateWindow &window = update();
    ActivationCounter activations(window);
    window.Progress->setPosition(50);         // what an earlier showing left
    desktop.messages.answer = false;          // No at the run question
    QStringList memoAtTheNotes;
    desktop.messages.whileShowing = [&] {
        if (memoAtTheNotes.isEmpty())
            memoAtTheNotes = memoTexts();
        boxTakesTheFocusAndGivesItBack();
    };

    showUntilFlows(1);
    EXPECT_EQ(buildRequests(), 1);
    // Every box handed the focus back to the window, and Qt activated it each time.
    EXPECT_GE(activations.count, 3);

    const QStringList download{QStringLiteral("Downloading QuillstowInstall.exe.."),
                               QStringLiteral("QuillstowInstall.exe completed (") + sizeToText(InstallerScript.size()) +
                                   u')',
                               QStringLiteral("Update Downloaded.")};
    const QStringList check{checking(), QStringLiteral("Update available (b5)."),
                            QStringLiteral("Change notes downloaded.")};
    EXPECT_EQ(memoTexts(), check + download + QStringList{QStringLiteral("Update saved to ") + dataFolder()});
    // The lines arrive while the flow runs, not at its end.
    EXPECT_EQ(memoAtTheNotes.last(), QStringLiteral("Change notes downloaded."));
    EXPECT_EQ(desktop.messages.texts(), (QStringList{QStringLiteral("What is new\nand fixed"), savedText()}));
    EXPECT_TRUE(std::all_of(desktop.messages.shown.begin(), desktop.messages.shown.end(),
                            [](const auto &shown) { return shown.kind == Kind::Information; }));
    EXPECT_EQ(desktop.messages.questions, QStringList{RunQuestion});
    EXPECT_EQ(window.Progress->Max(), 100);
    EXPECT_EQ(window.Progress->Position(), 100);
    EXPECT_EQ(window.Progress->filledFraction(), 1.0);

    // Saved, not run, and not left executable.
    EXPECT_TRUE(QFileInfo::exists(dataFolder() + QStringLiteral("/QuillstowInstall.exe")));
    EXPECT_TRUE(executablesIn(dataFolder()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(marker()));

    // The next showing checks once more.
    showUntilFlows(2);
    EXPECT_EQ(buildRequests(), 2);
}

TEST_F(UpdateWindows, AFailedCheckLeavesTheBarEmpty)
{
    server.setReply("GETBUILD", "QuillstowInstall.exe", UpdateServer::Reply::lines({"ERR"}));
    startProgram();
    update().Progress->setPosition(50);
    Poller closer([&] {
        if (!update().isVisible() || update().checkingUpdates() || memoTexts().size() < 3)
            return false;
        update().close();
        return true;
    });
    update().showModal();
    ASSERT_TRUE(closer.done());
    EXPECT_EQ(memoTexts(), (QStringList{checking(), QStringLiteral("Error occured while checking update"),
                                        QStringLiteral("Failed to retrieve build number.")}));
    EXPECT_EQ(update().Progress->Position(), 0);
    EXPECT_TRUE(desktop.messages.shown.isEmpty());
}

TEST_F(UpdateWindows, OnlyComingBackFromAnotherProgramChecksAgain)
{
#ifndef QUILLSTOW_HAVE_QPA_INTERFACE
    GTEST_SKIP() << "needs Qt's platform interface header (qt6-base-private-dev)";
#else
    startProgram();
    UpdateWindow &window = update();
    desktop.messages.answer = false;
    desktop.messages.whileShowing = [&] { boxTakesTheFocusAndGivesItBack(); };

    int stage = 0;
    QElapsedTimer sinceTheReturn;
    Poller driver([&] {
        if (!window.isVisible() || window.checkingUpdates())
            return false;
        const qsizetype flows = desktop.messages.texts().count(savedText());
        if (stage == 0 && flows == 1) {
            EXPECT_EQ(buildRequests(), 1);
            if (QGuiApplication::focusWindow() != window.windowHandle())
                return false; // the last box's focus is still on its way back
            // Focus moving among the program's own windows is not a return.
            boxTakesTheFocusAndGivesItBack();
            waitFor([] { return false; }, 50);
            EXPECT_EQ(buildRequests(), 1);
            stage = 1;
            sinceTheReturn.start();
            switchToAnotherProgramAndBackTo(window);
            return false;
        }
        // Closed after the second flow, or when none came.
        if (stage == 1 && (flows == 2 || sinceTheReturn.hasExpired(10'000))) {
            window.close();
            return true;
        }
        return false;
    });
    window.showModal();
    ASSERT_TRUE(driver.done());
    EXPECT_EQ(buildRequests(), 2);

    // With the window closed, a return to the program checks nothing.
    main().activateWindow();
    ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == main().windowHandle(); }));
    switchToAnotherProgramAndBackTo(main());
    waitFor([] { return false; }, 50);
    EXPECT_EQ(buildRequests(), 2);
#endif
}

struct RefusedSignature
{
    const char *name;
    bool serveSignature;
    bool signWithAnotherKey;
    const char *reason;
    friend void PrintTo(const RefusedSignature &c, std::ostream *os) { *os << c.name; }
};

class RefusedSignatures : public UpdateWindows, public ::testing::WithParamInterface<RefusedSignature>
{
};

TEST_P(RefusedSignatures, TheInstallerIsDeletedAndNeverRun)
{
    const RefusedSignature &c = GetParam();
    if (!c.serveSignature)
        server.setReply("GETFILE", "QuillstowInstall.exe.sig", UpdateServer::Reply::lines({"FNF"}));
    if (c.signWithAnotherKey) {
        SigningKey other;
        serveInstaller(InstallerScript, other.signRelease(QStringLiteral("QuillstowInstall.exe"), 5, InstallerScript));
    }
    desktop.messages.answer = true; // a Yes, had the run been offered
    startProgram();
    Poller closer([&] {
        if (!update().isVisible() || update().checkingUpdates() || desktop.messages.shown.size() < 2)
            return false;
        update().close();
        return true;
    });
    update().showModal();
    ASSERT_TRUE(closer.done());

    ASSERT_EQ(desktop.messages.shown.size(), 2); // the notes, then the refusal
    EXPECT_EQ(desktop.messages.shown[1],
              (RecordingMessageHost::Shown{
                  Kind::Error, QStringLiteral("Download refused.\nThe installer's signature was not "
                                              "accepted: ") +
                                   QLatin1String(c.reason) + QStringLiteral(".\nThe downloaded file was deleted.")}));
    EXPECT_TRUE(desktop.messages.questions.isEmpty());
    EXPECT_TRUE(
        memoTexts().contains(QStringLiteral("Installer signature not accepted: ") + QLatin1String(c.reason) + u'.'));
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(QFileInfo::exists(dataFolder() + QStringLiteral("/QuillstowInstall.exe")));
    EXPECT_TRUE(executablesIn(dataFolder()).isEmpty());
    waitFor([] { return false; }, 100);
    EXPECT_FALSE(QFileInfo::exists(marker()));
}

INSTANTIATE_TEST_SUITE_P(
    UpdateWindow, RefusedSignatures,
    ::testing::Values(RefusedSignature{"Missing", false, false, "no signature could be downloaded"},
                      RefusedSignature{"AnotherKey", true, true, "the signature does not match a trusted key"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UpdateWindows, AStartedInstallerEndsTheProgramWithoutTheCloseQuestion)
{
    desktop.messages.answer = true;
    startProgram();
    update().showModal(); // returns: the window closes once the installer has started
    EXPECT_FALSE(update().isVisible());
    ASSERT_TRUE(waitFor([&] { return !update().checkingUpdates(); }));
    EXPECT_EQ(desktop.messages.questions, QStringList{RunQuestion});
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(marker()); }));
    EXPECT_FALSE(main().Ticker->isActive());
    // The application's quit closes every window before it ends the program; the main window lets it.
    EXPECT_TRUE(main().windowHandle()->close());

    // The exit writes the settings as every exit does.
    program.reset();
    QFile settings(location().SettingsFile);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(settings.readAll().contains("lastbackuptime="));
}

// A package installer is handed to the desktop's package installer through the opener, never run.
class PackageInstaller : public UpdateWindows, public ::testing::WithParamInterface<bool>
{
};

TEST_P(PackageInstaller, IsOpenedNotExecuted)
{
    const bool taken = GetParam();
    const QByteArray package = "!<arch>\ndebian-binary   not really a package\n";
    writeUpdateSettings({QStringLiteral("Installer=quillstow_amd64.deb")});
    server.setReply("GETBUILD", "quillstow_amd64.deb", UpdateServer::Reply::lines({"YES", "5"}));
    serveInstaller(package, key.signRelease(QStringLiteral("quillstow_amd64.deb"), 5, package), "quillstow_amd64.deb");
    desktop.messages.answer = true;
    desktop.opener.accepted = taken;
    startProgram();
    Poller closer([&] {
        if (!update().isVisible() || update().checkingUpdates() ||
            !desktop.messages.questions.contains(QStringLiteral("Run quillstow_amd64.deb now?")))
            return false;
        update().close();
        return true;
    });
    update().showModal();
    ASSERT_TRUE(closer.done());

    const QString file = dataFolder() + QStringLiteral("/quillstow_amd64.deb");
    EXPECT_EQ(desktop.opener.urls, QList<QUrl>{QUrl::fromLocalFile(file)});
    EXPECT_EQ(quits, 0); // the package replaces the program on disk; the program goes on
    EXPECT_TRUE(executablesIn(dataFolder()).isEmpty());
    if (taken) {
        EXPECT_EQ(memoTexts().last(), QStringLiteral("Update handed to the package installer: ") + file);
        EXPECT_EQ(desktop.messages.texts(), QStringList{QStringLiteral("What is new\nand fixed")});
    } else {
        EXPECT_EQ(desktop.messages.texts().last(),
                  QStringLiteral("Failed to execute installer.\nUpdate saved to\n") + dataFolder());
        EXPECT_EQ(desktop.opener.folders, QStringList{dataFolder()});
    }
}

// Once a package is handed over, the window's flow is done: coming back from the package installer does
// not download it again.
TEST_F(UpdateWindows, AfterAHandOverAReturnStartsNoNewFlow)
{
#ifndef QUILLSTOW_HAVE_QPA_INTERFACE
    GTEST_SKIP() << "needs Qt's platform interface header (qt6-base-private-dev)";
#else
    const QByteArray package = "!<arch>\ndebian-binary   not really a package\n";
    writeUpdateSettings({QStringLiteral("Installer=quillstow_amd64.deb")});
    server.setReply("GETBUILD", "quillstow_amd64.deb", UpdateServer::Reply::lines({"YES", "5"}));
    serveInstaller(package, key.signRelease(QStringLiteral("quillstow_amd64.deb"), 5, package), "quillstow_amd64.deb");
    desktop.messages.answer = true;
    desktop.messages.whileShowing = [&] { boxTakesTheFocusAndGivesItBack(); };
    startProgram();
    bool startedAgain = true;
    Poller driver([&] {
        if (!update().isVisible() || update().checkingUpdates() || desktop.opener.urls.isEmpty() ||
            QGuiApplication::focusWindow() != update().windowHandle())
            return false;
        // The package installer takes the focus; the user comes back to the window.
        switchToAnotherProgramAndBackTo(update());
        waitFor([] { return false; }, 50);
        startedAgain = update().checkingUpdates();
        update().close();
        return true;
    });
    update().showModal();
    ASSERT_TRUE(driver.done());
    EXPECT_FALSE(startedAgain);
    ASSERT_TRUE(waitFor([&] { return !update().checkingUpdates(); }));
    EXPECT_EQ(buildRequests(), 1);
    EXPECT_EQ(desktop.opener.urls.size(), 1);
#endif
}

INSTANTIATE_TEST_SUITE_P(UpdateWindow, PackageInstaller, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "Taken" : "Refused"); });

// The start-up offer: the check runs while the scheduler already works, and its offer waits for a
// moment without a run; Yes shows the window, whose own flow asks the server again.
class StartupOffer : public UpdateWindows, public ::testing::WithParamInterface<bool>
{
};

TEST_P(StartupOffer, IsAskedOnceTheCheckEndsAndNoRunIsHeld)
{
    const bool yes = GetParam();
    addItem(QStringLiteral("docs"), QStringLiteral("Defined Interval"), QStringLiteral("1:00:00"), 1);
    seed.options.disableupdatecheck = false;
    saveSettings();

    bool askedWithTheSchedulerOnAndNoRun = false;
    int requestsWhenAsked = 0;
    qsizetype questionsSeen = 0;
    desktop.messages.whileShowing = [&] {
        if (desktop.messages.questions.size() == questionsSeen)
            return; // a message, not a question
        questionsSeen = desktop.messages.questions.size();
        if (desktop.messages.questions.back() == Offer) {
            askedWithTheSchedulerOnAndNoRun = main().Ticker->isActive() && !main().run.running;
            requestsWhenAsked = buildRequests();
            desktop.messages.answer = yes;
        } else {
            desktop.messages.answer = false; // keep the installer
        }
    };
    bool windowShown = false;
    Poller closer([&] {
        if (!update().isVisible() || update().checkingUpdates() || !desktop.messages.texts().contains(savedText()))
            return false;
        windowShown = true;
        update().close();
        return true;
    });
    startProgram();
    ASSERT_TRUE(waitFor([&] { return desktop.messages.questions.contains(Offer); }));
    ASSERT_TRUE(waitFor([&] { return !update().checkingUpdates() && (!yes || windowShown); }));

    EXPECT_EQ(desktop.messages.questions.first(), Offer);
    EXPECT_TRUE(askedWithTheSchedulerOnAndNoRun);
    EXPECT_EQ(requestsWhenAsked, 1);
    EXPECT_EQ(windowShown, yes);
    EXPECT_EQ(buildRequests(), yes ? 2 : 1);
    EXPECT_TRUE(waitFor([&] { return logTexts().filter(QStringLiteral("Backup ready (")).size() == 1; }));
}

INSTANTIATE_TEST_SUITE_P(UpdateWindow, StartupOffer, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "Yes" : "No"); });

// An update server that answers a byte now and then holds neither the scheduler nor the windows: a due
// item runs and the settings window opens while the check still waits, and the program's end does not
// wait for the check either.
TEST_F(UpdateWindows, ADueItemRunsAndTheSettingsWindowOpensWhileTheCheckWaits)
{
    server.setReply("GETBUILD", "QuillstowInstall.exe", UpdateServer::Reply::trickle(Trickle, TrickleMs));
    addItem(QStringLiteral("docs"), QStringLiteral("Defined Interval"), QStringLiteral("1:00:00"), 1);
    seed.options.disableupdatecheck = false;
    saveSettings();
    startProgram();

    ASSERT_TRUE(waitFor([&] { return logTexts().filter(QStringLiteral("Backup ready (")).size() == 1; }));
    EXPECT_TRUE(update().checkingUpdates());
    bool openedWhileChecking = false;
    Poller closer([&] {
        if (!program->settingsWindow().isVisible())
            return false;
        openedWhileChecking = update().checkingUpdates();
        program->settingsWindow().close();
        return true;
    });
    main().settingsButtonClicked();
    ASSERT_TRUE(closer.done());
    EXPECT_TRUE(openedWhileChecking);
    EXPECT_EQ(buildRequests(), 1);

    program.reset();
    EXPECT_TRUE(desktop.messages.questions.isEmpty());
    EXPECT_LT(trickleSent(), Trickle.size());
}

// An update found while a run goes on is offered once the run is over: the question would hold the run.
TEST_F(UpdateWindows, AnUpdateFoundDuringARunIsOfferedAfterIt)
{
    // The build arrives a little after the run has begun (its own question holds it until then).
    server.setReply("GETBUILD", "QuillstowInstall.exe", UpdateServer::Reply::trickle("YES\r\n5\r\n", 200));
    addItem(QStringLiteral("docs"), QStringLiteral("Defined Interval"), QStringLiteral("1:00:00"), 1);
    seed.options.disableupdatecheck = false;
    seed.options.promptbefore = true;
    saveSettings();
    bool checkEndedDuringTheRun = false;
    bool offeredDuringARun = true;
    qsizetype questionsSeen = 0;
    desktop.messages.whileShowing = [&] {
        if (desktop.messages.questions.size() == questionsSeen)
            return; // a message, not a question
        questionsSeen = desktop.messages.questions.size();
        if (desktop.messages.questions.back() == Offer) {
            offeredDuringARun = main().run.running;
            desktop.messages.answer = false;
            return;
        }
        // The run's "Ready to start backup now?" waits for the check to find the update.
        checkEndedDuringTheRun = main().run.running && waitFor([&] { return !update().checkingUpdates(); });
        desktop.messages.answer = true;
    };
    startProgram();
    ASSERT_TRUE(waitFor([&] { return desktop.messages.questions.contains(Offer); }));

    EXPECT_TRUE(checkEndedDuringTheRun);
    EXPECT_FALSE(offeredDuringARun);
    ASSERT_EQ(desktop.messages.questions.size(), 2);
    EXPECT_TRUE(desktop.messages.questions[0].startsWith(QStringLiteral("Ready to start backup now?")));
    EXPECT_EQ(logTexts().filter(QStringLiteral("Backup ready (")).size(), 1);
}

// Shown while the start-up check still waits, the window's own flow takes over: the check gives way
// and offers nothing, the window checks again.
TEST_F(UpdateWindows, TheWindowsFlowTakesOverFromAWaitingCheck)
{
    server.setReply("GETBUILD", "QuillstowInstall.exe", UpdateServer::Reply::trickle(Trickle, TrickleMs));
    seed.options.disableupdatecheck = false;
    saveSettings();
    desktop.messages.answer = false;
    startProgram();
    ASSERT_TRUE(waitFor([&] { return buildRequests() == 1; }));
    server.setReply("GETBUILD", "QuillstowInstall.exe", UpdateServer::Reply::lines({"YES", "5"}));
    Poller closer([&] {
        if (!update().isVisible() || update().checkingUpdates() || !desktop.messages.texts().contains(savedText()))
            return false;
        update().close();
        return true;
    });
    update().showModal();
    ASSERT_TRUE(closer.done());
    EXPECT_EQ(buildRequests(), 2);
    EXPECT_LT(trickleSent(), Trickle.size());
    EXPECT_EQ(desktop.messages.questions, QStringList{RunQuestion});
    EXPECT_EQ(memoTexts().first(), checking());
    EXPECT_EQ(memoTexts().last(), QStringLiteral("Update saved to ") + dataFolder());
}

// Close ends the flow, it does not only hide the window.
TEST_F(UpdateWindows, CloseEndsTheFlow)
{
    server.setReply("GETBUILD", "QuillstowInstall.exe", UpdateServer::Reply::trickle(Trickle, TrickleMs));
    startProgram();
    Poller closer([&] {
        if (!update().isVisible() || server.requests().empty())
            return false;
        QTest::mouseClick(update().CloseButton, Qt::LeftButton, {}, update().CloseButton->rect().center());
        return true;
    });
    update().showModal();
    ASSERT_TRUE(closer.done());
    EXPECT_FALSE(update().isVisible());
    ASSERT_TRUE(waitFor([&] { return !update().checkingUpdates(); }));
    EXPECT_LT(trickleSent(), Trickle.size());
    EXPECT_TRUE(desktop.messages.shown.isEmpty());
    EXPECT_EQ(buildRequests(), 1);
}

TEST_F(UpdateWindows, NoOfferWhenTheCheckIsOffOrNoServerIsSet)
{
    // Off: not even a connection.
    seed.options.disableupdatecheck = true;
    saveSettings();
    startProgram();
    EXPECT_EQ(server.connections(), 0);
    EXPECT_TRUE(desktop.messages.questions.isEmpty());
    EXPECT_TRUE(update().UpdateLog->toPlainText().isEmpty());
    program.reset();

    // On, but no InternetUpdate.ini: nothing connects anywhere, and the window says why.
    ASSERT_TRUE(QFile::remove(location().DataFolder + QStringLiteral("InternetUpdate.ini")));
    seed.options.disableupdatecheck = false;
    saveSettings();
    startProgram();
    ASSERT_TRUE(waitFor([&] { return !update().checkingUpdates(); }));
    EXPECT_EQ(memoTexts(), QStringList{QStringLiteral("No update server is configured.")});
    Poller closer([&] {
        if (!update().isVisible() || update().checkingUpdates() || memoTexts().isEmpty())
            return false;
        update().close();
        return true;
    });
    update().showModal();
    ASSERT_TRUE(closer.done());
    EXPECT_EQ(memoTexts(), QStringList{QStringLiteral("No update server is configured.")});
    EXPECT_EQ(server.connections(), 0);
    EXPECT_TRUE(desktop.messages.questions.isEmpty());
    EXPECT_TRUE(desktop.messages.shown.isEmpty());
}

} // namespace
