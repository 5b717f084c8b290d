/*
 * Sets up the whole desktop program in-process for window tests. It builds a temporary tree with
 * data, source and target folders, and a settings model that tests fill with items and write out
 * before the program starts. It also provides helpers that turn the event loop until a condition
 * holds. saveSettings has to come before startProgram whenever a test wants its items read.
 * runPaused drives a prompted run to its pause and hands control to the test from inside the run's
 * own event processing, through a Poller whose timer fires in whatever loop is turning at that
 * moment.
 */
#include "DesktopFixture.h"

#include "platform/Conventions.h"
#include "settings/ItemFolders.h"
#include "widgets/ScrollList.h"
#include "widgets/GradientButton.h"
#include "widgets/Label.h"
#include "windows/MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QThread>
#include <QTimer>

// The clock stands at a fixed noon, so the lastBackupDaysAgo that addItem turns into a stamp
// always gives the same time. seed is bound to the settings file that location() names.
DesktopFixture::DesktopFixture() : clock(QDateTime(QDate(2026, 3, 10), QTime(12, 0))), seed(location().SettingsFile)
{
    QDir().mkpath(location().DataFolder);
    // Every item that addItem makes points at this root, so it has to exist before any run.
    QDir().mkpath(targetRoot());
    // The program's own defaults, except what would reach out of the test.
    seed.options.disableupdatecheck = true;
    seed.options.prioritydrop = false;
}

DataLocation DesktopFixture::location() const
{
    return dataFolderOfSettingsFile(dir.filePath(QStringLiteral("data/Quillstow.ini")));
}

QString DesktopFixture::backupOf(const QString &name, const QString &relative) const
{
    // The item's folder under the target is folderNameToken of its full source path. For example,
    // backupOf("docs", "sub/c.txt") gives target/<token of source/docs>/sub/c.txt.
    return targetRoot() + u'/' + folderNameToken(source(name)) + u'/' + relative;
}

void DesktopFixture::addItem(const QString &name, const QString &type, const QString &interval,
                             double lastBackupDaysAgo, const QStringList &files)
{
    dir.makeDir(QStringLiteral("source/") + name);
    for (const QString &file : files)
        dir.writeFile(QStringLiteral("source/") + name + u'/' + file, file.toUtf8());
    // The fields are source, target, type, interval and last backup time, joined by "||" with an
    // empty last field. With lastBackupDaysAgo 0.5 and interval 24:00:00 the item is not due.
    // After makeDue adds 0.6, 1.1 days have gone by and it is.
    seed.items.append(source(name) + QStringLiteral("||") + targetRoot() + QStringLiteral("||") + type +
                      QStringLiteral("||") + interval + QStringLiteral("||") +
                      dateTimeToText(clock.nowDays() - lastBackupDaysAgo) + QStringLiteral("||"));
}

void DesktopFixture::saveSettings()
{
    // ASSERT_TRUE here only returns from this helper, and the test body goes on after a failure.
    ASSERT_TRUE(seed.savesettings());
}

void DesktopFixture::startProgram()
{
    // The quit callback only counts, so ending the program never ends the test process.
    program = std::make_unique<DesktopProgram>(location(), clock, desktop.services(), [this] { ++quits; });
    program->start();
    // An active Ticker marks the end of start-up.
    ASSERT_TRUE(waitFor([this] { return main().Ticker->isActive(); }));
    main().Ticker->setInterval(10);
    // The first idle tick hides the Pause button, which shows only during runs.
    ASSERT_TRUE(waitFor([this] { return !main().PauseButton->isVisible(); }));
}

void DesktopFixture::runPaused(const std::function<void()> &whilePaused)
{
    bool pausedOnce = false;
    // The hook is called while a message box shows, which here is the run's start question.
    // pausedOnce keeps any later box, such as the close question, from pausing a second time.
    desktop.messages.whileShowing = [&] {
        if (pausedOnce)
            return;
        pausedOnce = true;
        ASSERT_TRUE(waitFor([this] { return main().PauseButton->isVisible(); }));
        main().pauseButtonClicked();
    };
    makeDue();
    // Each Poller step runs inside the run's waiting loop. It calls whilePaused once the status
    // line ends in " PAUSED", and not before.
    Poller poller([&] {
        if (!main().run.running || !main().StatusLabel->text().endsWith(QStringLiteral(" PAUSED")))
            return false;
        whilePaused();
        return true;
    });
    const bool ended = waitFor([&] { return poller.done() && !main().run.running; });
    // The hook captures pausedOnce by reference, so it is cleared before the assert can return
    // from this frame.
    desktop.messages.whileShowing = nullptr;
    ASSERT_TRUE(ended);
}

MainWindow &DesktopFixture::main() const
{
    return program->mainWindow();
}

bool DesktopFixture::waitFor(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // The condition is tested before the clock, so a condition that already holds returns true at
    // once. Each pass lets events run for up to 5 ms.
    while (!condition()) {
        if (elapsed.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

QStringList DesktopFixture::logTexts() const
{
    QStringList texts;
    for (const QString &line : main().LogView->Lines())
        texts.append(line.mid(line.indexOf(QStringLiteral("> ")) + 2));
    return texts;
}

void windowPicture(QWidget &window, const QString &name)
{
    const QPixmap pixmap = window.grab();
    EXPECT_EQ(pixmap.size(), window.size()) << name.toStdString();
    const QString folder = qEnvironmentVariable("QUILLSTOW_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // Nothing is saved unless QUILLSTOW_SCREENSHOTS is set and not empty; the size check runs
    // every time.
    EXPECT_TRUE(pixmap.save(folder + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
}

// Impl keeps QTimer out of the header.
struct Poller::Impl
{
    QTimer timer;
};

Poller::Poller(std::function<bool()> step) : m_impl(std::make_unique<Impl>())
{
    m_impl->timer.setInterval(3);
    // The timer is the connection's context, so the slot goes away with the Poller. m_done and
    // stop() make sure step never runs again after its first true.
    QObject::connect(&m_impl->timer, &QTimer::timeout, &m_impl->timer, [this, step = std::move(step)] {
        if (!m_done && step()) {
            m_done = true;
            m_impl->timer.stop();
        }
    });
    m_impl->timer.start();
}

Poller::~Poller() = default;
