#include "app/RunnerWatch.h"

#include "app/Runner.h"
#include "app/RunnerTerminal.h"
#include "archive/BackupArchiver.h"
#include "platform/Clock.h"
#include "platform/ProcessSignals.h"
#include "engine/BackupEngine.h"
#include "engine/RunState.h"
#include "engine/SchedulerTick.h"
#include "log/ActivityLog.h"
#include "settings/ItemStateFile.h"
#include "settings/SettingsModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTimer>

namespace {

constexpr int TickMs = 1000;

// What identifies one version of the settings file on disk.
struct FileStamp
{
    bool exists = false;
    QDateTime modified;
    qint64 size = -1;

    static FileStamp of(const QString &path)
    {
        const QFileInfo info(path);
        return {info.exists(), info.exists() ? info.lastModified() : QDateTime(), info.exists() ? info.size() : -1};
    }
    bool operator==(const FileStamp &) const = default;
};

class Watcher
{
public:
    Watcher(SettingsModel &settings, const QString &dataFolder, RunnerTerminal::Answers answers)
        : m_settings(settings), m_terminal(m_state, answers), m_log(settings.options, dataFolder, m_clock, &m_terminal),
          m_archiver(settings.options, m_log, m_terminal, m_state, m_clock),
          m_engine(settings, m_state, m_terminal, m_log, m_clock, &m_archiver), m_states(dataFolder + stateFileName),
          m_seen(FileStamp::of(settings.settingsFile))
    {
        m_terminal.setLog(&m_log);
        loadItemStates(m_states);
        m_engine.setStateFile(&m_states);
    }

    int run()
    {
        m_log.addtolog(QStringLiteral("Quillstow Started."));
        QTimer ticker;
        ticker.setInterval(TickMs);
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [this] { tick(); });
        // Ctrl-C or SIGTERM ends an idle watcher at once; during a run it aborts the run, and the tick that
        // ran it quits afterwards.
        InterruptNotifier interrupts;
        QObject::connect(&interrupts, &InterruptNotifier::interrupted, &interrupts, [this] { quitWhenInterrupted(); });
        ticker.start();
        QCoreApplication::exec();
        m_terminal.finish();
        return RunnerExit::Done;
    }

private:
    void tick()
    {
        // A tick that arrives while a run lets events through has nothing to start and nothing to show.
        if (m_state.running || interruptRequested())
            return;
        reloadWhenChanged();

        TickInput input;
        input.items = &m_settings.items;
        input.run = &m_state;
        input.now = m_clock.nowDays();
        input.states = &m_states;
        input.retryAfter = retryAfterDays(m_settings.options.retryminutes);
        input.staleDays = m_settings.options.staledays;
        const TickDecision decision = schedulerTick(input);
        if (decision.clearAbort)
            m_state.abort = false;
        if (decision.hidePauseButtonAndClearPaused)
            m_state.paused = false;
        if (decision.startRow >= 0)
            m_engine.backUpItem(decision.startSource, decision.startSource, decision.startTarget);
        quitWhenInterrupted();
    }

    // Edits made while watching take effect at the next idle tick; a run's own write of the Last Backup
    // times reads back the same items. A version of the file that cannot be read as it is is reported once;
    // what could be read goes on running, and nothing is written to the file until it is fixed.
    void reloadWhenChanged()
    {
        const FileStamp now = FileStamp::of(m_settings.settingsFile);
        if (now == m_seen)
            return;
        m_seen = now;
        m_settings.loadsettings();
        if (!m_settings.loadProblems.isEmpty())
            printRunnerError(m_settings.loadProblemText());
    }

    void quitWhenInterrupted()
    {
        if (interruptRequested() && !m_state.running)
            QCoreApplication::quit();
    }

    SettingsModel &m_settings;
    RunState m_state;
    SystemClock m_clock;
    RunnerTerminal m_terminal;
    ActivityLog m_log;
    BackupArchiver m_archiver;
    BackupEngine m_engine;
    ItemStateFile m_states;
    FileStamp m_seen;
};

} // namespace

int runWatch(SettingsModel &settings, const QString &dataFolder, RunnerTerminal::Answers answers)
{
    installInterruptHandlers();
    Watcher watcher(settings, dataFolder, answers);
    return watcher.run();
}
