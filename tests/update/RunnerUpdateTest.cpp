/*
 * Tests the command-line update runner against a local update server. The fixture writes the
 * settings files into a temporary data folder and scripts the server's GETBUILD and GETFILE
 * replies with an installer signed by a key made for the test. run() calls runUpdateCommand
 * in-process, with in-memory text streams standing in for standard output and standard input. Each
 * test then checks the exit code, the printed log lines, the requests the server saw and the files
 * left in the data folder. Some tests start the runner binary as a child process instead, so its
 * argument parsing, data folder lookup and lock are exercised as a script would meet them.
 */
#include "app/RunnerUpdate.h"

#include "platform/SingleInstanceLock.h"
#include "settings/DataFolder.h"
#include "update/InternetUpdateSettings.h"
#include "update/UpdateConnection.h"

#include "QtPrinters.h"
#include "ScopedEnvironment.h"
#include "TestSigning.h"
#include "support/TempDir.h"
#include "support/UpdateServer.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A shell script posing as the installer: when run, it writes a marker file into its working
// directory, and installerRan() looks for that marker in the data folder.
const QByteArray InstallerScript = "#!/bin/sh\necho ran > installer-ran\n";

class RunnerUpdateTest : public ::testing::Test
{
protected:
    // Each test starts from settings that point at this fixture's server and trust only this
    // fixture's key, with the server offering build 5. The signature covers the installer's name,
    // build and content, so a test that changes any of them must sign again.
    RunnerUpdateTest()
    {
        // The Port and TrustedKeys values come from this fixture's own server and key, so a run
        // can reach only that server and accept only that key's signatures.
        data.writeFile(QStringLiteral("InternetUpdate.ini"),
                       QStringLiteral("[UpdateSettings]\r\nHost=127.0.0.1\r\nPort=%1\r\nTrustedKeys=%2\r\n")
                           .arg(server.port())
                           .arg(key.publicKeyBase64())
                           .toUtf8());
        data.writeFile(QStringLiteral("Quillstow.ini"), "[Settings]\r\n");
        // Status YES followed by build 5, which is newer than run()'s default build of 1, so an
        // update is available unless a test says otherwise.
        server.setReply("GETBUILD", {}, UpdateServer::Reply::lines({"YES", "5"}));
        server.setReply("GETFILE", "QuillstowInstall.exe", UpdateServer::Reply::file(InstallerScript));
        // The signature is made over the same name, build 5 and script bytes that the other
        // replies announce; a mismatch in any of them would make the download fail.
        server.setReply(
            "GETFILE", "QuillstowInstall.exe.sig",
            UpdateServer::Reply::file(key.signRelease(QStringLiteral("QuillstowInstall.exe"), 5, InstallerScript)));
        server.setReply("GETFILE", "QuillstowInstall.txt", UpdateServer::Reply::file("one line\r\n"));
    }

    // Runs the command in-process; returns the exit code and fills output.
    int run(bool checkOnly, bool yes, bool terminal, const QString &answer, int build = 1)
    {
        // Fresh options on every call. The fixture's deadlines are copied in here, so a test that
        // shortens them must do so before it calls run().
        UpdateCommandOptions options;
        options.checkOnly = checkOnly;
        options.yes = yes;
        options.stdinIsTerminal = terminal;
        options.dataFolder = data.path();
        options.build = build;
        options.deadlines = deadlines;
        // Cleared first, so that each call's checks see only that run's lines.
        output.clear();
        // The answer is read from this string as if it were typed on standard input. Whether
        // anyone is asked at all depends on the terminal flag, not on the text.
        QString input = answer;
        QTextStream out(&output);
        QTextStream in(&input);
        return runUpdateCommand(options, out, in);
    }

    // Polls for up to 10000 ms, in 20 ms steps, and returns as soon as the marker exists. The
    // installer is a separate process, so a false result costs the full ten seconds.
    bool installerRan() const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            if (QFileInfo::exists(data.filePath(QStringLiteral("installer-ran"))))
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    // The change notes pass through the temporary folder, and the user's trash is near: both this test's
    // own, for the real process too.
    TempDir home;
    TempDir temp;
    // Declared after home and temp because members are initialised in declaration order and these
    // read their paths. On destruction the variables are restored before the folders are removed.
    ScopedEnvironment dataHome{"XDG_DATA_HOME", home.path().toLocal8Bit()};
    ScopedEnvironment tempFolder{"TMPDIR", temp.path().toLocal8Bit()};
    // The data folder that options.dataFolder names and that holds the settings files, the
    // downloads and the marker.
    TempDir data;
    UpdateServer server;
    SigningKey key;
    // Default deadlines. Tests that need a short request deadline change them before they call
    // run().
    UpdateDeadlines deadlines;
    QString output;
};

} // namespace

TEST_F(RunnerUpdateTest, ParsesItsOwnArguments)
{
    // The list counts as an update command when it holds --update, and not when it holds only
    // --all.
    EXPECT_TRUE(isUpdateCommand({QStringLiteral("--update"), QStringLiteral("--yes")}));
    EXPECT_FALSE(isUpdateCommand({QStringLiteral("--all"), QStringLiteral("--yes")}));

    UpdateCommandOptions options;
    QString settings;
    QString error;
    // --settings takes the next argument as the settings path. The path comes back through its own
    // out-parameter and is not stored in options.
    EXPECT_TRUE(parseUpdateCommand({QStringLiteral("--settings"), QStringLiteral("/x/Quillstow.ini"),
                                    QStringLiteral("--update"), QStringLiteral("--yes")},
                                   options, settings, error));
    EXPECT_FALSE(options.checkOnly);
    EXPECT_TRUE(options.yes);
    EXPECT_EQ(settings, QStringLiteral("/x/Quillstow.ini"));

    // Each list must be rejected with a non-empty error: two update commands together, --update
    // combined with --all, and --settings with no path after it.
    for (const QStringList &bad : {QStringList{QStringLiteral("--update"), QStringLiteral("--check-update")},
                                   QStringList{QStringLiteral("--update"), QStringLiteral("--all")},
                                   QStringList{QStringLiteral("--update"), QStringLiteral("--settings")}}) {
        error.clear();
        EXPECT_FALSE(parseUpdateCommand(bad, options, settings, error)) << qPrintable(bad.join(u' '));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST_F(RunnerUpdateTest, CheckOnlyExitCodes)
{
    // Build 5 against the default build 1 gives UpdateAvailable. Against build 5 itself it gives
    // NoUpdate, and an ERR status gives Failed.
    EXPECT_EQ(run(true, false, false, {}), UpdateCommandExit::UpdateAvailable);
    EXPECT_TRUE(output.contains(QStringLiteral("> Update available (b5).\n"))) << qPrintable(output);
    EXPECT_EQ(run(true, false, false, {}, 5), UpdateCommandExit::NoUpdate);
    EXPECT_TRUE(output.contains(QStringLiteral("> No update available (b5).\n"))) << qPrintable(output);
    server.setReply("GETBUILD", {}, UpdateServer::Reply::lines({"ERR"}));
    EXPECT_EQ(run(true, false, false, {}), UpdateCommandExit::Failed);
    EXPECT_TRUE(output.contains(QStringLiteral("> Failed to retrieve build number.\n"))) << qPrintable(output);
    // A check asks only for the build: none of the three runs sends a GETFILE.
    for (const auto &request : server.requests())
        EXPECT_EQ(request.command, QByteArray("GETBUILD"));
}

// A server that answers a byte now and then: the check ends by its deadline and fails; the server sees it
// leave long before its dribble would end.
TEST_F(RunnerUpdateTest, ACheckAgainstATricklingServerEndsByItsDeadline)
{
    const QByteArray trickle(400, 'Y'); // eight seconds of reply
    server.setReply("GETBUILD", {}, UpdateServer::Reply::trickle(trickle, 20));
    // The request deadline is 500 ms, while the reply would take 400 × 20 = 8000 ms. The run must
    // fail on the deadline, even though a fresh byte keeps arriving.
    deadlines.requestMs = 500;
    EXPECT_EQ(run(true, false, false, {}), UpdateCommandExit::Failed);
    EXPECT_TRUE(output.contains(QStringLiteral("> No response from server: Read timed out.\n"))) << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("> Failed to retrieve build number.\n"))) << qPrintable(output);
    QElapsedTimer guard;
    guard.start();
    // Waits up to 20 s for the server to see the client leave. It then checks that fewer than the
    // 400 bytes went out, which shows the client closed the connection instead of reading on.
    while (server.repliesEnded() < 1 && guard.elapsed() < 20000)
        QThread::msleep(5);
    ASSERT_EQ(server.repliesEnded(), 1);
    EXPECT_LT(server.requests().at(0).bytesSent, trickle.size());
}

// A check that did not learn the server's build is a failure, never "no update", and says why.
TEST_F(RunnerUpdateTest, ACheckThatLearnsNoBuildFailsWithItsReason)
{
    quint16 closedPort = 0;
    {
        UpdateServer gone; // a port that was just free and is closed again
        closedPort = gone.port();
    }
    // YES and then a 400-digit build line, trickled slowly enough that the line is not complete
    // within the 500 ms deadline set below.
    UpdateServer::Reply trickled = UpdateServer::Reply::trickle("YES\r\n" + QByteArray(400, '7'), 5);
    UpdateServer::Reply overlong = UpdateServer::Reply::silence();
    // The head alone sends a build line ten bytes longer than UpdateConnection::MaxLineLength, and
    // silence follows. The expected reason shows that limit as 65536 bytes.
    overlong.head = "YES\r\n" + QByteArray(UpdateConnection::MaxLineLength + 10, '7');
    struct Case
    {
        const char *what;
        UpdateServer::Reply reply;
        quint16 port; // 0: the server's
        QString reason;
    };
    // Each case expects its own reason line, then the generic failure as the last line of output,
    // and no mention of an available update in any letter case.
    const Case cases[] = {
        {"a build line trickled past the deadline", trickled, 0,
         QStringLiteral("No build number from server: Read timed out.")},
        {"an endless build line", overlong, 0,
         QStringLiteral("No build number from server: Reply line longer than 65536 bytes.")},
        {"junk after a NUL", UpdateServer::Reply::lines({QByteArray("YES\r\n9\0junk", 11)}), 0,
         QStringLiteral("Malformed build number from server: \"9\\x00junk\".")},
        {"no number", UpdateServer::Reply::lines({"YES", "latest"}), 0,
         QStringLiteral("Malformed build number from server: \"latest\".")},
        {"no server", UpdateServer::Reply::lines({"YES", "5"}), closedPort,
         QStringLiteral("Failed to connect to 127.0.0.1 port %1: Connection refused.").arg(closedPort)},
    };
    deadlines.requestMs = 500;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.setReply("GETBUILD", {}, c.reply);
        // The settings are rewritten for each case without TrustedKeys, since a check-only run
        // downloads nothing. They point at the closed port for the no-server case and at the
        // fixture's server otherwise.
        data.writeFile(QStringLiteral("InternetUpdate.ini"),
                       QStringLiteral("[UpdateSettings]\r\nHost=127.0.0.1\r\nPort=%1\r\n")
                           .arg(c.port ? c.port : server.port())
                           .toUtf8());
        EXPECT_EQ(run(true, false, false, {}), UpdateCommandExit::Failed) << qPrintable(output);
        EXPECT_TRUE(output.contains(QStringLiteral("> ") + c.reason + u'\n')) << qPrintable(output);
        EXPECT_TRUE(output.endsWith(QStringLiteral("> Failed to retrieve build number.\n"))) << qPrintable(output);
        EXPECT_FALSE(output.contains(QStringLiteral("update available"), Qt::CaseInsensitive)) << qPrintable(output);
    }
}

// A build newer than the program's but older than one whose installer was accepted before: --update
// refuses it, so the check does not offer it either, and both say why with the same exit code.
TEST_F(RunnerUpdateTest, ACheckSaysWhatTheUpdateWouldRefuse)
{
    // Recording build 6 as accepted makes the offered build 5 older than an installer that was
    // already taken.
    ASSERT_TRUE(InternetUpdateSettings::recordAcceptedBuild(data.path(), 6));
    const QString refusal = QStringLiteral("> Update refused: build 5 is older than build 6, accepted before.\n");
    // The check and the full update must give the same refusal, both with exit code Failed and
    // exactly one request, the GETBUILD. So no installer file reaches the data folder.
    for (const bool checkOnly : {true, false}) {
        SCOPED_TRACE(checkOnly);
        const std::size_t before = server.requests().size();
        EXPECT_EQ(run(checkOnly, true, false, {}), UpdateCommandExit::Failed) << qPrintable(output);
        EXPECT_TRUE(output.contains(refusal)) << qPrintable(output);
        EXPECT_EQ(server.requests().size() - before, 1u); // the build, nothing downloaded
    }
    EXPECT_FALSE(QFileInfo::exists(data.filePath(QStringLiteral("QuillstowInstall.exe"))));
    // The build accepted before, or a later one, is offered again.
    server.setReply("GETBUILD", {}, UpdateServer::Reply::lines({"YES", "6"}));
    EXPECT_EQ(run(true, false, false, {}), UpdateCommandExit::UpdateAvailable) << qPrintable(output);
}

// An update server on an IPv6 address, written as it is or in brackets in InternetUpdate.ini.
TEST_F(RunnerUpdateTest, AnIPv6ServerIsAsked)
{
    UpdateServer ipv6(UpdateServer::Loopback::IPv6);
    if (ipv6.port() == 0)
        GTEST_SKIP() << "this machine has no IPv6 loopback (::1) to serve on";
    ipv6.setReply("GETBUILD", {}, UpdateServer::Reply::lines({"YES", "7"}));
    // Both spellings of the address must reach the same server, and the log always shows it in
    // brackets with the port after it.
    for (const QString &host : {QStringLiteral("::1"), QStringLiteral("[::1]")}) {
        SCOPED_TRACE(host.toStdString());
        data.writeFile(
            QStringLiteral("InternetUpdate.ini"),
            QStringLiteral("[UpdateSettings]\r\nHost=%1\r\nPort=%2\r\n").arg(host).arg(ipv6.port()).toUtf8());
        EXPECT_EQ(run(true, false, false, {}), UpdateCommandExit::UpdateAvailable) << qPrintable(output);
        EXPECT_TRUE(output.contains(QStringLiteral("> Checking updates on [::1]:%1..\n").arg(ipv6.port())))
            << qPrintable(output);
        EXPECT_TRUE(output.contains(QStringLiteral("> Update available (b7).\n"))) << qPrintable(output);
    }
    // One GETBUILD for each spelling reached the IPv6 server.
    EXPECT_EQ(ipv6.requests().size(), 2u);
}

TEST_F(RunnerUpdateTest, TheQuestionIsAnsweredByYesATerminalOrNobody)
{
    struct Case
    {
        bool yes;
        bool terminal;
        QString answer;
        bool runs;
    };
    // The installer runs only with --yes, or with a terminal that answers yes. A no, an empty
    // answer or a missing terminal leaves it saved in the data folder. Every case exits with
    // UpdateAvailable and prints the question.
    const Case cases[] = {
        {false, false, QStringLiteral("y\n"), false}, // no terminal: declined, whatever stdin holds
        {false, true, QStringLiteral("n\n"), false},  {false, true, QString(), false},
        {false, true, QStringLiteral("yes\n"), true}, {true, false, QString(), true},
    };
    for (const Case &c : cases) {
        // Removes the previous case's marker so that each case is judged on its own run.
        QFile::remove(data.filePath(QStringLiteral("installer-ran")));
        EXPECT_EQ(run(false, c.yes, c.terminal, c.answer), UpdateCommandExit::UpdateAvailable) << qPrintable(output);
        EXPECT_TRUE(output.contains(QStringLiteral("Run QuillstowInstall.exe now?"))) << qPrintable(output);
        if (c.runs) {
            EXPECT_TRUE(installerRan()) << qPrintable(output);
        } else {
            EXPECT_TRUE(output.contains(QStringLiteral("> Update saved to ") + data.path() + u'\n'))
                << qPrintable(output);
        }
    }
}

TEST_F(RunnerUpdateTest, AnInstallerThatIsNotRunFails)
{
    // FNF for the signature file: the download is refused, so the installer is neither saved nor
    // run, and the exit code is Failed.
    server.setReply("GETFILE", "QuillstowInstall.exe.sig", UpdateServer::Reply::lines({"FNF"}));
    EXPECT_EQ(run(false, true, false, {}), UpdateCommandExit::Failed);
    EXPECT_TRUE(output.contains(QStringLiteral("Error: Download refused.\n"))) << qPrintable(output);
    EXPECT_FALSE(output.contains(QStringLiteral("saved to"))) << qPrintable(output);
    // Not even the unsigned installer file is left in the data folder.
    EXPECT_FALSE(QFileInfo::exists(data.filePath(QStringLiteral("QuillstowInstall.exe"))));
    EXPECT_FALSE(QFileInfo::exists(data.filePath(QStringLiteral("installer-ran"))));
}

// quillstow-run cannot ask for the system's consent: for a package it prints the apt command instead,
// quoted so that a shell reads the path back whatever it holds.
TEST_F(RunnerUpdateTest, APackageIsNeverRunButItsInstallCommandIsPrinted)
{
    // A folder name with a single quote, a space and a dollar sign tests the shell quoting of the
    // printed path.
    const QString folder = data.makeDir(QStringLiteral("it's $HOME"));
    const QString name = QStringLiteral("quillstow_1.0.0.5_amd64.deb");
    // The Installer setting names the .deb, so the command requests that file and its signature
    // instead of the default installer.
    data.writeFile(QStringLiteral("it's $HOME/InternetUpdate.ini"),
                   QStringLiteral("[UpdateSettings]\r\nHost=127.0.0.1\r\nPort=%1\r\nTrustedKeys=%2\r\nInstaller=%3\r\n")
                       .arg(server.port())
                       .arg(key.publicKeyBase64(), name)
                       .toUtf8());
    server.setReply("GETFILE", name.toUtf8(), UpdateServer::Reply::file(InstallerScript));
    // Signed under the .deb name, because the signature binds the file name as well as the build
    // and the content.
    server.setReply("GETFILE", name.toUtf8() + ".sig",
                    UpdateServer::Reply::file(key.signRelease(name, 5, InstallerScript)));
    const QString package = folder + u'/' + name;

    // With or without --yes, the exit code is UpdateAvailable and the apt command is printed.
    // --yes only changes whether the log says the package was handed on or saved.
    for (const bool yes : {true, false}) {
        UpdateCommandOptions options;
        options.checkOnly = false;
        options.yes = yes;
        options.dataFolder = folder;
        options.build = 1;
        output.clear();
        QString input;
        QTextStream out(&output);
        QTextStream in(&input);
        EXPECT_EQ(runUpdateCommand(options, out, in), UpdateCommandExit::UpdateAvailable) << qPrintable(output);
        const QString prefix = QStringLiteral("Install the update with: sudo apt install ");
        const qsizetype at = output.indexOf(prefix);
        ASSERT_GE(at, 0) << qPrintable(output);
        // The quoted path runs from the end of the prefix to the end of its line.
        const QString word = output.mid(at + prefix.size()).section(u'\n', 0, 0);
        // The path in single quotes, with each quote inside it written as '\'' (close the quote,
        // an escaped quote, reopen the quote), so that nothing in it is expanded.
        EXPECT_EQ(word, QStringLiteral("'") + folder.section(u'\'', 0, 0) + QStringLiteral("'\\''s $HOME/") + name +
                            QStringLiteral("'"));
        QProcess shell;
        // printf %s run by a real /bin/sh must give back the path byte for byte.
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf %s ") + word});
        ASSERT_TRUE(shell.waitForFinished(10000));
        EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()), package);
        EXPECT_EQ(output.contains(QStringLiteral("> Update handed to the package installer: ")), yes)
            << qPrintable(output);
        EXPECT_EQ(output.contains(QStringLiteral("> Update saved to ")), !yes) << qPrintable(output);
    }
    QThread::msleep(300); // a wrongly started installer would have left its marker in its folder by now
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/installer-ran")));
    EXPECT_FALSE(QFileInfo(package).isExecutable());
}

// The real program, as a script or cron would start it.
TEST_F(RunnerUpdateTest, RealProcess)
{
    const QString settings = data.filePath(QStringLiteral("Quillstow.ini"));
    const auto start = [&](const QStringList &arguments) {
        QProcess process;
        // The runner's path comes from a compile-time definition.
        process.setProgram(QStringLiteral(QUILLSTOW_RUN_PATH));
        process.setArguments(arguments + QStringList{QStringLiteral("--settings"), settings});
        process.start();
        // Closing the write channel at once leaves standard input an empty pipe, never a terminal,
        // so no question can be answered.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000));
        output = QString::fromUtf8(process.readAllStandardOutput());
        return process.exitCode();
    };
    // The child's exit codes: 0 when an update is available, 1 when there is none and 2 on
    // failure, as the later calls show.
    EXPECT_EQ(start({QStringLiteral("--check-update")}), 0);
    EXPECT_TRUE(output.contains(QStringLiteral("> Update available (b5)."))) << qPrintable(output);

    // Standard input is a pipe: nobody to ask, so the installer is saved, not run.
    EXPECT_EQ(start({QStringLiteral("--update")}), 0);
    EXPECT_TRUE(output.contains(QStringLiteral("> Update saved to ") + data.path())) << qPrintable(output);
    EXPECT_FALSE(QFileInfo::exists(data.filePath(QStringLiteral("installer-ran"))));

    // --yes runs the installer even though standard input is a pipe.
    EXPECT_EQ(start({QStringLiteral("--update"), QStringLiteral("--yes")}), 0);
    EXPECT_TRUE(installerRan()) << qPrintable(output);

    server.setReply("GETBUILD", {}, UpdateServer::Reply::lines({"YES", "1"})); // the program's own build
    EXPECT_EQ(start({QStringLiteral("--check-update")}), 1);
    server.setReply("GETBUILD", {}, UpdateServer::Reply::lines({"HDR"}));
    EXPECT_EQ(start({QStringLiteral("--check-update")}), 2);
    EXPECT_TRUE(output.contains(QStringLiteral("> Header check failed"))) << qPrintable(output);

    // Without --settings the data folder is the per-user one, as the desktop program finds it.
    const QString perUser = home.makeDir(QStringLiteral("quillstow"));
    // Only the update settings are copied into the per-user folder below XDG_DATA_HOME, which the
    // fixture pointed at its own home folder.
    QFile::copy(data.filePath(QStringLiteral("InternetUpdate.ini")), perUser + QStringLiteral("/InternetUpdate.ini"));
    server.setReply("GETBUILD", {}, UpdateServer::Reply::lines({"YES", "9"}));
    QProcess process;
    process.start(QStringLiteral(QUILLSTOW_RUN_PATH), {QStringLiteral("--check-update")});
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().contains("> Update available (b9)."));
}

// The update commands write into the data folder: while another Quillstow holds it they do nothing.
TEST_F(RunnerUpdateTest, TheCommandsWaitForNoOtherQuillstow)
{
    const QString settings = data.filePath(QStringLiteral("Quillstow.ini"));
    const auto start = [&](const QString &command) {
        QProcess process;
        process.start(QStringLiteral(QUILLSTOW_RUN_PATH),
                      {command, QStringLiteral("--yes"), QStringLiteral("--settings"), settings});
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000));
        // The refusal is read from standard error, not standard output.
        output = QString::fromUtf8(process.readAllStandardError());
        return process.exitCode();
    };
    {
        // Takes the same data folder lock that the runner takes, standing in for another running
        // instance that holds it.
        SingleInstanceLock other;
        QString lockFailure;
        ASSERT_EQ(lockDataFolder(other, dataFolderOfSettingsFile(settings), lockFailure), DataFolderLock::Taken)
            << qPrintable(lockFailure);
        for (const QString &command : {QStringLiteral("--check-update"), QStringLiteral("--update")}) {
            EXPECT_EQ(start(command), 3) << qPrintable(command); // as --help documents it
            EXPECT_TRUE(output.contains(QStringLiteral("Another Quillstow is running"))) << qPrintable(output);
        }
        // Neither command got as far as the network: the server saw no connection and nothing was
        // downloaded.
        EXPECT_EQ(server.connections(), 0);
        EXPECT_FALSE(QFileInfo::exists(data.filePath(QStringLiteral("QuillstowInstall.exe"))));
    }
    // Once the other one has gone, the same command goes through.
    EXPECT_EQ(start(QStringLiteral("--check-update")), UpdateCommandExit::UpdateAvailable) << qPrintable(output);
}
