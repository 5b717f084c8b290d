// quillstow as a real process under xvfb-run, with its own HOME and XDG folders.

#include "components/Conventions.h"
#include "components/Kel_registry.h"
#include "settings/IniFile.h"
#include "settings/ItemFolders.h"
#include "settings/SettingsModel.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

constexpr int StartMs = 30'000;
// A hang guard, not a speed target: a second start ends before it shows anything.
constexpr int PromptMs = 20'000;

class DesktopProcess : public ::testing::Test
{
protected:
    DesktopProcess()
    {
        dir.makeDir(QStringLiteral("home"));
        QDir().mkpath(dataFolder());
        QFile::setPermissions(dir.makeDir(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        settings.options.savelog = true;
        settings.options.disableupdatecheck = true;
        settings.options.prioritydrop = false;
        dir.writeFile(QStringLiteral("source/a.txt"), "a");
        dir.writeFile(QStringLiteral("source/sub/b.txt"), "b");
        dir.makeDir(QStringLiteral("target"));
    }
    ~DesktopProcess() override
    {
        // Killing xvfb-run would leave the program itself running.
        if (const qint64 pid = findDesktopPid(); pid > 0)
            ::kill(pid_t(pid), SIGKILL);
        for (QProcess *process : {&desktop, &runner}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    // The per-user data folder the program picks (no Quillstow.ini beside the program file).
    QString dataFolder() const { return dir.filePath(QStringLiteral("home/.local/share/quillstow")); }
    QString settingsFile() const { return dataFolder() + QStringLiteral("/Quillstow.ini"); }
    QString logFile() const { return dataFolder() + QStringLiteral("/Quillstow.log"); }
    QString sourceFolder() const { return dir.filePath(QStringLiteral("source")); }
    QString targetFile(const QString &relative) const
    {
        return dir.filePath(QStringLiteral("target/") + FolderNameToken(sourceFolder()) + u'/' + relative);
    }

    void seedItem(const QString &type, double lastBackupDaysAgo)
    {
        const QDateTime last = QDateTime::currentDateTime().addSecs(qint64(-lastBackupDaysAgo * 86400));
        // ISO text: read the same whatever the program's locale.
        settings.items.append(sourceFolder() + QStringLiteral("||") + dir.filePath(QStringLiteral("target")) +
                              QStringLiteral("||") + type + QStringLiteral("||24:00:00||") +
                              last.toString(Qt::ISODate) + QStringLiteral("||"));
        ASSERT_TRUE(settings.savesettings());
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("home/.local/share")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home/.config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        // The real X platform of the server xvfb-run starts, not the test suite's offscreen one.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        return env;
    }

    void startUnderXvfb(QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel)
    {
        desktop.setProcessChannelMode(channels);
        desktop.setProcessEnvironment(environment());
        // Start the search for a free display at a random number: other test runs may use the low ones.
        const int firstDisplay = 200 + int(QRandomGenerator::global()->bounded(3000));
        desktop.start(QStringLiteral("xvfb-run"),
                      {QStringLiteral("-a"), QStringLiteral("-n"), QString::number(firstDisplay), QStringLiteral("-s"),
                       QStringLiteral("-screen 0 1280x900x24 -nolisten tcp"), QStringLiteral(QUILLSTOW_DESKTOP_PATH)});
        ASSERT_TRUE(desktop.waitForStarted());
    }

    // The program's own process below xvfb-run; -1 while there is none.
    qint64 findDesktopPid() const
    {
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(desktop.processId()));
        if (desktop.processId() <= 0 || !children.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &pid : children.readAll().split(' ')) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid.trimmed())));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "quillstow")
                return pid.trimmed().toLongLong();
        }
        return -1;
    }

    // The same, waiting for it to start.
    qint64 desktopPid() const
    {
        QDeadlineTimer deadline(StartMs);
        while (!deadline.hasExpired()) {
            const qint64 pid = findDesktopPid();
            if (pid > 0)
                return pid;
            QThread::msleep(20);
        }
        return -1;
    }

    // Waits until the program's X server shows a top-level window of that title (asked with xwininfo, in
    // the program's own DISPLAY and XAUTHORITY), while the program runs.
    bool waitForWindow(const QString &title) const
    {
        const qint64 pid = desktopPid();
        QProcessEnvironment display = QProcessEnvironment::systemEnvironment();
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (pid <= 0 || !environ.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &entry : environ.readAll().split('\0')) {
            const qsizetype equals = entry.indexOf('=');
            if (entry.startsWith("DISPLAY=") || entry.startsWith("XAUTHORITY="))
                display.insert(QString::fromLocal8Bit(entry.left(equals)),
                               QString::fromLocal8Bit(entry.mid(equals + 1)));
        }
        const QByteArray named = (u'"' + title + QStringLiteral("\": (")).toUtf8();
        QDeadlineTimer deadline(StartMs);
        while (!deadline.hasExpired() && desktop.state() == QProcess::Running) {
            QProcess windows;
            windows.setProcessEnvironment(display);
            windows.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
            if (windows.waitForFinished() && windows.readAllStandardOutput().contains(named))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    QByteArray fileBytes(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Waits until the log file holds the text, while the process writing it runs.
    bool waitForLog(const QByteArray &text, const QProcess &writer) const
    {
        QDeadlineTimer deadline(StartMs);
        while (!fileBytes(logFile()).contains(text)) {
            if (deadline.hasExpired() || writer.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    void terminateDesktop(int signal = SIGTERM)
    {
        const qint64 pid = desktopPid();
        ASSERT_GT(pid, 0);
        ::kill(pid_t(pid), signal);
        ASSERT_TRUE(desktop.waitForFinished(StartMs));
        EXPECT_EQ(desktop.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(desktop.exitCode(), 0);
    }

    // A second start: returns its exit code and how long it took.
    std::pair<int, qint64> startAgain(const QProcessEnvironment &env) const
    {
        QProcess second;
        second.setProcessEnvironment(env);
        QElapsedTimer took;
        took.start();
        second.start(QStringLiteral(QUILLSTOW_DESKTOP_PATH), {});
        if (!second.waitForFinished(PromptMs)) {
            second.kill();
            second.waitForFinished();
            return {-1, took.elapsed()};
        }
        return {second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1, took.elapsed()};
    }

    QString key(const QString &name) const
    {
        return IniFile(settingsFile()).readString(QStringLiteral("settings"), name);
    }

    TempDir dir;
    SettingsModel settings{settingsFile()};
    QProcess desktop;
    QProcess runner;
};

TEST_F(DesktopProcess, RunsADueItemAndEndsCleanlyOnSigterm)
{
    seedItem(QStringLiteral("Defined Interval"), 2);
    const QString lastBackupBefore = settings.items.GetColValue(0, 4);
    startUnderXvfb();

    ASSERT_TRUE(waitForLog("Backup ready (", desktop)) << fileBytes(logFile()).toStdString();
    const QByteArray log = fileBytes(logFile());
    EXPECT_TRUE(log.contains("> Quillstow Started."));
    EXPECT_TRUE(log.contains("> --- [" + sourceFolder().toUtf8() + "] BACKUP STARTED ---"));
    EXPECT_EQ(fileBytes(targetFile(QStringLiteral("sub/b.txt"))), "b");
    SettingsModel after(settingsFile());
    after.loadsettings();
    EXPECT_NE(after.items.GetColValue(0, 4), lastBackupBefore);

    EXPECT_TRUE(key(QStringLiteral("left")).isEmpty());
    terminateDesktop();
    for (const char *name : {"left", "top", "width", "height", "lastbackuptime"})
        EXPECT_FALSE(key(QString::fromLatin1(name)).isEmpty()) << name;
}

TEST_F(DesktopProcess, SighupEndsItAsTheSessionsEndDoes)
{
    seedItem(QStringLiteral("Manual"), 2);
    startUnderXvfb();
    ASSERT_TRUE(waitForLog("Quillstow Started.", desktop));
    terminateDesktop(SIGHUP);
    EXPECT_FALSE(key(QStringLiteral("width")).isEmpty());
    EXPECT_FALSE(key(QStringLiteral("lastbackuptime")).isEmpty());
}

TEST_F(DesktopProcess, ASecondStartEndsAtOnceAndTouchesNothing)
{
    seedItem(QStringLiteral("Manual"), 2);
    startUnderXvfb();
    ASSERT_TRUE(waitForLog("Quillstow Started.", desktop));
    const QByteArray settingsBefore = fileBytes(settingsFile());
    const QByteArray logBefore = fileBytes(logFile());

    // Without a display too: the instance check comes before anything else.
    QProcessEnvironment noDisplay = environment();
    noDisplay.remove(QStringLiteral("DISPLAY"));
    const auto [code, took] = startAgain(noDisplay);
    EXPECT_EQ(code, 0);
    EXPECT_LT(took, PromptMs);
    EXPECT_EQ(fileBytes(settingsFile()), settingsBefore);
    EXPECT_EQ(fileBytes(logFile()), logBefore);
    terminateDesktop();
}

TEST_F(DesktopProcess, ASecondStartWhileTheWatchingRunnerHoldsTheLockEndsAtOnce)
{
    seedItem(QStringLiteral("Manual"), 2);
    runner.setProcessEnvironment(environment());
    runner.start(QStringLiteral(QUILLSTOW_RUN_PATH), {QStringLiteral("--watch")});
    ASSERT_TRUE(runner.waitForStarted());
    ASSERT_TRUE(waitForLog("Quillstow Started.", runner));
    const QByteArray settingsBefore = fileBytes(settingsFile());
    const QByteArray logBefore = fileBytes(logFile());

    const auto [code, took] = startAgain(environment());
    EXPECT_EQ(code, 0);
    EXPECT_LT(took, PromptMs);
    EXPECT_EQ(fileBytes(settingsFile()), settingsBefore);
    EXPECT_EQ(fileBytes(logFile()), logBefore);

    runner.terminate();
    EXPECT_TRUE(runner.waitForFinished(StartMs));
}

TEST_F(DesktopProcess, WithoutADisplayItSaysSoInOneLine)
{
    QProcessEnvironment env = environment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUILLSTOW_DESKTOP_PATH), {});
    ASSERT_TRUE(process.waitForFinished(PromptMs));
    EXPECT_EQ(process.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith(QStringLiteral("quillstow: "))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("quillstow-run"))) << err.toStdString();
    EXPECT_FALSE(QFile::exists(settingsFile()));
}

// A lock planted as a link used to end the program as if a first one were running, without a word; a data
// folder others can write is not used at all. Either way the program says why it ends, on its standard
// error and, with a display, in a box that waits for the user.
TEST_F(DesktopProcess, ADataFolderItCannotTrustEndsItWithTheReason)
{
    seedItem(QStringLiteral("Manual"), 2);
    const QString lock = dataFolder() + QStringLiteral("/.Quillstow.lock");
    const QString elsewhere = dir.writeFile(QStringLiteral("elsewhere"), "x");
    ASSERT_TRUE(QFile::link(elsewhere, lock));
    const QByteArray settingsBefore = fileBytes(settingsFile());
    const QString reason = u'"' + lock +
                           QStringLiteral("\" is a symbolic link; Quillstow reads and writes the files of "
                                          "its data folder only as plain files. Replace the link with "
                                          "the file itself.");

    QProcessEnvironment noDisplay = environment();
    noDisplay.remove(QStringLiteral("DISPLAY"));
    noDisplay.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess headless;
    headless.setProcessEnvironment(noDisplay);
    headless.start(QStringLiteral(QUILLSTOW_DESKTOP_PATH), {});
    ASSERT_TRUE(headless.waitForFinished(PromptMs));
    EXPECT_EQ(headless.exitCode(), 1);
    EXPECT_EQ(QString::fromLocal8Bit(headless.readAllStandardError()), QStringLiteral("quillstow: ") + reason + u'\n');

    EXPECT_EQ(fileBytes(settingsFile()), settingsBefore);
    if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        GTEST_SKIP() << "xwininfo is not installed (scripts/install-deps installs x11-utils)";

    // With a display the box stays until it is answered: the program has not ended by itself.
    startUnderXvfb(QProcess::SeparateChannels);
    const QByteArray said = (QStringLiteral("quillstow: ") + reason + u'\n').toLocal8Bit();
    QByteArray err;
    QDeadlineTimer deadline(StartMs);
    while (!err.contains(said) && !deadline.hasExpired() && desktop.state() == QProcess::Running) {
        desktop.waitForReadyRead(100);
        err += desktop.readAllStandardError();
    }
    EXPECT_TRUE(err.contains(said)) << err.toStdString();
    EXPECT_TRUE(waitForWindow(QStringLiteral("Quillstow")));
    // Ended as a user closing the session would end it; xvfb-run then ends and cleans up.
    const qint64 pid = desktopPid();
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGTERM);
    EXPECT_TRUE(desktop.waitForFinished(StartMs));

    EXPECT_EQ(fileBytes(settingsFile()), settingsBefore);
    EXPECT_EQ(fileBytes(elsewhere), "x");
    EXPECT_FALSE(QFile::exists(logFile()));
}

TEST(DesktopEntry, IsValidAndStartsWhatTheAutostartEntryStarts)
{
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {QStringLiteral(QUILLSTOW_DESKTOP_ENTRY)});
    validate.setProcessChannelMode(QProcess::MergedChannels);
    ASSERT_TRUE(validate.waitForFinished());
    const QByteArray complaints = validate.readAll();
    EXPECT_EQ(validate.exitCode(), 0);
    EXPECT_TRUE(complaints.isEmpty()) << complaints.toStdString();

    QFile entry(QStringLiteral(QUILLSTOW_DESKTOP_ENTRY));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n');
    EXPECT_TRUE(
        lines.contains(QStringLiteral("Exec=") + desktopEntryExecValue(QStringLiteral(QUILLSTOW_INSTALLED_PATH))));
    EXPECT_TRUE(lines.contains(QStringLiteral("Icon=quillstow")));
}

} // namespace

// An install prefix holding ", `, $, \\ or % made an invalid entry (or one that starts something else): the
// installed entry's Exec is escaped as the program escapes its own autostart entry.
TEST(DesktopEntry, AnyInstallPrefixGivesAValidEntryThatStartsThatProgram)
{
    TempDir dir;
    const QString entry = dir.filePath(QStringLiteral("quillstow.desktop"));
    for (const QString &program :
         {QStringLiteral("/opt/say \"hi\" `id` $HOME 100%u \\x/bin/quillstow"), QStringLiteral("/usr/bin/quillstow")}) {
        QProcess configure;
        configure.setProcessChannelMode(QProcess::MergedChannels);
        configure.start(QStringLiteral(QUILLSTOW_CMAKE),
                        {QStringLiteral("-DTEMPLATE=" QUILLSTOW_DESKTOP_TEMPLATE), QStringLiteral("-DOUTPUT=") + entry,
                         QStringLiteral("-DPROGRAM=") + program, QStringLiteral("-P"),
                         QStringLiteral(QUILLSTOW_DESKTOP_ENTRY_SCRIPT)});
        ASSERT_TRUE(configure.waitForFinished());
        ASSERT_EQ(configure.exitCode(), 0) << configure.readAll().toStdString();

        const QStringList lines = QString::fromUtf8(readWholeFile(entry)).split(u'\n');
        EXPECT_TRUE(lines.contains(QStringLiteral("Exec=") + desktopEntryExecValue(program)))
            << lines.join(u'\n').toStdString();
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(QStringLiteral("desktop-file-validate"), {entry});
        ASSERT_TRUE(validate.waitForFinished());
        EXPECT_EQ(validate.exitCode(), 0);
        EXPECT_TRUE(validate.readAll().isEmpty());
    }
}
