// quillstow as a real process under xvfb-run, with its own HOME and XDG folders.

#include "platform/Conventions.h"
#include "platform/LoginStartEntry.h"
#include "settings/IniFile.h"
#include "settings/ItemFolders.h"
#include "settings/SettingsModel.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"
#include "support/UpdateServer.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

#include <dlfcn.h>

namespace {

constexpr int StartMs = 30'000;
// A hang guard, not a speed target: a second start ends before it shows anything.
constexpr int PromptMs = 20'000;

// A user's clicks on the program's X server, through the XTEST extension of Xvfb. The libraries are
// loaded when the test runs, so that building the tests needs no X development files.
class XPointer
{
public:
    // display and xauthority as the program's environment has them.
    XPointer(const QByteArray &display, const QByteArray &xauthority)
    {
        m_x11 = ::dlopen("libX11.so.6", RTLD_NOW);
        m_xtest = ::dlopen("libXtst.so.6", RTLD_NOW);
        if (!m_x11 || !m_xtest)
            return;
        openDisplay = reinterpret_cast<OpenDisplay>(::dlsym(m_x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<CloseDisplay>(::dlsym(m_x11, "XCloseDisplay"));
        sync = reinterpret_cast<Sync>(::dlsym(m_x11, "XSync"));
        motion = reinterpret_cast<FakeMotion>(::dlsym(m_xtest, "XTestFakeMotionEvent"));
        button = reinterpret_cast<FakeButton>(::dlsym(m_xtest, "XTestFakeButtonEvent"));
        if (!openDisplay || !closeDisplay || !sync || !motion || !button)
            return;
        qputenv("XAUTHORITY", xauthority);
        m_display = openDisplay(display.constData());
    }
    ~XPointer()
    {
        if (m_display)
            closeDisplay(m_display);
        for (void *library : {m_xtest, m_x11}) {
            if (library)
                ::dlclose(library);
        }
    }
    bool usable() const { return m_display != nullptr; }

    void click(int x, int y)
    {
        motion(m_display, -1, x, y, 0);
        button(m_display, 1, 1, 0);
        button(m_display, 1, 0, 0);
        sync(m_display, 0);
    }

private:
    using OpenDisplay = void *(*)(const char *);
    using CloseDisplay = int (*)(void *);
    using Sync = int (*)(void *, int);
    using FakeMotion = int (*)(void *, int, int, int, unsigned long);
    using FakeButton = int (*)(void *, unsigned int, int, unsigned long);

    void *m_x11 = nullptr;
    void *m_xtest = nullptr;
    void *m_display = nullptr;
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    Sync sync = nullptr;
    FakeMotion motion = nullptr;
    FakeButton button = nullptr;
};

// A top-level window of the program's as xwininfo lists it.
struct XWindow
{
    QString id;
    QString name;
    QRect frame; // absolute
};

QString xwininfo(const QProcessEnvironment &x, const QStringList &arguments)
{
    QProcess info;
    info.setProcessEnvironment(x);
    info.start(QStringLiteral("xwininfo"), arguments);
    return info.waitForFinished() ? QString::fromLocal8Bit(info.readAllStandardOutput()) : QString();
}

// The program's windows that are on screen.
QList<XWindow> viewableWindows(const QProcessEnvironment &x)
{
    // 0x200006 "Quillstow [1.0.0.1]": ("quillstow" "Quillstow")  629x330+325+285  +325+285
    static const QRegularExpression line(QStringLiteral(
        R"re(^\s*(0x[0-9a-f]+) "(.*)": \("quillstow" [^)]*\)\s+(\d+)x(\d+)\S*\s+\+(-?\d+)\+(-?\d+)\s*$)re"));
    QList<XWindow> windows;
    for (const QString &text : xwininfo(x, {QStringLiteral("-root"), QStringLiteral("-children")}).split(u'\n')) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch())
            continue;
        const XWindow window{match.captured(1), match.captured(2),
                             QRect(match.captured(5).toInt(), match.captured(6).toInt(), match.captured(3).toInt(),
                                   match.captured(4).toInt())};
        if (xwininfo(x, {QStringLiteral("-id"), window.id}).contains(QStringLiteral("Map State: IsViewable")))
            windows.append(window);
    }
    return windows;
}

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
        // The program first: xvfb-run then ends its X server, which killing xvfb-run alone would leave.
        if (desktop.state() != QProcess::NotRunning) {
            if (const qint64 pid = desktopPid(0); pid > 0)
                ::kill(pid_t(pid), SIGKILL);
            desktop.waitForFinished(StartMs);
        }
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
        return dir.filePath(QStringLiteral("target/") + folderNameToken(sourceFolder()) + u'/' + relative);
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

    // The same, as on a machine without any display.
    QProcessEnvironment environmentWithoutDisplay() const
    {
        QProcessEnvironment env = environment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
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

    // The program's own process below xvfb-run, once it is there.
    qint64 desktopPid(int waitMs = StartMs) const
    {
        QDeadlineTimer deadline(waitMs);
        do {
            QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(desktop.processId()));
            if (children.open(QIODevice::ReadOnly)) {
                for (const QByteArray &pid : children.readAll().split(' ')) {
                    QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid.trimmed())));
                    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "quillstow")
                        return pid.trimmed().toLongLong();
                }
            }
            if (xvfbRunEnded())
                break;
            QThread::msleep(20);
        } while (!deadline.hasExpired());
        return -1;
    }

    // Whether xvfb-run has ended (or waits as a zombie to be reaped), without the event loop QProcess needs.
    bool xvfbRunEnded() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(desktop.processId()));
        if (desktop.processId() <= 0 || !stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray fields = stat.readAll();
        const qsizetype afterName = fields.lastIndexOf(") ");
        return afterName < 0 || fields.mid(afterName + 2, 1) == "Z";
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

    // The X server's address as the program has it.
    QProcessEnvironment displayOfDesktop() const
    {
        QProcessEnvironment x;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(desktopPid()));
        if (!environ.open(QIODevice::ReadOnly))
            return x;
        for (const QByteArray &entry : environ.readAll().split('\0')) {
            for (const char *name : {"DISPLAY", "XAUTHORITY"}) {
                if (entry.startsWith(QByteArray(name) + '='))
                    x.insert(QString::fromLatin1(name), QString::fromLocal8Bit(entry.mid(qstrlen(name) + 1)));
            }
        }
        return x;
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
    const QString lastBackupBefore = settings.items.getColValue(0, 4);
    startUnderXvfb();

    ASSERT_TRUE(waitForLog("Backup ready (", desktop)) << fileBytes(logFile()).toStdString();
    const QByteArray log = fileBytes(logFile());
    EXPECT_TRUE(log.contains("> Quillstow Started."));
    EXPECT_TRUE(log.contains("> --- [" + sourceFolder().toUtf8() + "] BACKUP STARTED ---"));
    EXPECT_EQ(fileBytes(targetFile(QStringLiteral("sub/b.txt"))), "b");
    SettingsModel after(settingsFile());
    after.loadsettings();
    EXPECT_NE(after.items.getColValue(0, 4), lastBackupBefore);

    EXPECT_TRUE(key(QStringLiteral("left")).isEmpty());
    terminateDesktop();
    for (const char *name : {"left", "top", "width", "height", "lastbackuptime"})
        EXPECT_FALSE(key(QString::fromLatin1(name)).isEmpty()) << name;
}

// An update server that answers a byte now and then, beyond the check's own deadline: the scheduler runs
// the due item and the settings window opens while the start-up check still waits, and the program ends
// at once when asked.
TEST_F(DesktopProcess, ASlowUpdateServerHoldsNeitherTheSchedulerNorTheWindows)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        GTEST_SKIP() << "needs xwininfo (x11-utils) to see the windows";
    const QByteArray trickle(4000, 'Y'); // a byte every 20 ms: 80 s
    UpdateServer server;
    server.setReply("GETBUILD", {}, UpdateServer::Reply::trickle(trickle, 20));
    dir.writeFile(QStringLiteral("home/.local/share/quillstow/InternetUpdate.ini"),
                  QStringLiteral("[UpdateSettings]\r\nHost=127.0.0.1\r\nPort=%1\r\n").arg(server.port()).toUtf8());
    settings.options.disableupdatecheck = false;
    seedItem(QStringLiteral("Defined Interval"), 2);
    startUnderXvfb();

    ASSERT_TRUE(waitForLog("Backup ready (", desktop)) << fileBytes(logFile()).toStdString();
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.repliesEnded(), 0); // the check still waits

    const QProcessEnvironment x = displayOfDesktop();
    bool settingsOpened = false;
    {
        // Closed before the X server goes: Xlib ends a program whose server connection breaks.
        XPointer pointer(x.value(QStringLiteral("DISPLAY")).toLocal8Bit(),
                         x.value(QStringLiteral("XAUTHORITY")).toLocal8Bit());
        if (!pointer.usable())
            GTEST_SKIP() << "no X client library with the XTEST extension (libX11.so.6, libXtst.so.6)";
        // The Settings button, second in the strip along the main window's right edge; hidden during a
        // run, so clicked until the window opens.
        const QDeadlineTimer deadline(StartMs);
        while (!settingsOpened && !deadline.hasExpired()) {
            for (const XWindow &window : viewableWindows(x)) {
                settingsOpened = settingsOpened || window.name == u"Settings";
                if (window.name.startsWith(QStringLiteral("Quillstow")))
                    pointer.click(window.frame.right() - 42, window.frame.top() + 122);
            }
            QThread::msleep(200);
        }
    }
    EXPECT_TRUE(settingsOpened);
    EXPECT_EQ(server.repliesEnded(), 0); // opened while the check waits

    terminateDesktop();
    QDeadlineTimer guard(StartMs);
    while (server.repliesEnded() < 1 && !guard.hasExpired())
        QThread::msleep(20);
    ASSERT_EQ(server.repliesEnded(), 1);
    EXPECT_LT(server.requests().at(0).bytesSent, trickle.size());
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
    const auto [code, took] = startAgain(environmentWithoutDisplay());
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
    QProcess process;
    process.setProcessEnvironment(environmentWithoutDisplay());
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

    QProcess headless;
    headless.setProcessEnvironment(environmentWithoutDisplay());
    headless.start(QStringLiteral(QUILLSTOW_DESKTOP_PATH), {});
    ASSERT_TRUE(headless.waitForFinished(PromptMs));
    EXPECT_EQ(headless.exitCode(), 1);
    EXPECT_EQ(QString::fromLocal8Bit(headless.readAllStandardError()), QStringLiteral("quillstow: ") + reason + u'\n');

    EXPECT_EQ(fileBytes(settingsFile()), settingsBefore);
    if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        GTEST_SKIP() << "xwininfo is not installed (scripts/install-deps installs x11-utils)";

    // With a display the box stays until it is answered: the program has not ended by itself. Under load an
    // X server that xvfb-run has reported ready now and then refuses the program's connection (Qt then
    // aborts, "could not connect to display"); that is the harness's fault, so it starts on a fresh server.
    const QByteArray said = (QStringLiteral("quillstow: ") + reason + u'\n').toLocal8Bit();
    QByteArray err;
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        startUnderXvfb(QProcess::SeparateChannels);
        err.clear();
        QDeadlineTimer deadline(StartMs);
        while (!err.contains(said) && !deadline.hasExpired() && desktop.state() == QProcess::Running) {
            desktop.waitForReadyRead(100);
            err += desktop.readAllStandardError();
        }
        EXPECT_TRUE(err.contains(said)) << err.toStdString();
        shown = waitForWindow(QStringLiteral("Quillstow"));
        if (shown)
            break;
        desktop.waitForFinished(StartMs);
        err += desktop.readAllStandardError();
        if (!err.contains("could not connect to display"))
            break;
    }
    EXPECT_TRUE(shown) << "exit " << desktop.exitCode() << "; " << err.toStdString();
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
