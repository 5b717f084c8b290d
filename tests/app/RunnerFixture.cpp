/*
 * Runs the quillstow-run program as a child process inside a throwaway test folder. addItem makes
 * an item's source and target folders and appends the item to the in-memory settings, which save()
 * must write out before a run reads them. environment() keeps runtime, data and home folders
 * inside the test folder. start() launches the program with that environment and empty standard
 * input, and run() waits for it and gathers the exit code and both outputs.
 */
#include "RunnerFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

// Members initialise in header order, so temp exists before its path is taken, and m_settingsFile
// exists before m_settings is built from it.
RunnerFixture::RunnerFixture()
    : m_settingsFile(temp.filePath(QStringLiteral("data/Quillstow.ini"))), m_settings(m_settingsFile)
{
    // save() can only write the settings file once its folder exists. runtime is where
    // XDG_RUNTIME_DIR points.
    temp.makeDir(QStringLiteral("data"));
    temp.makeDir(QStringLiteral("runtime"));
    m_settings.options.prioritydrop = false;
}

void RunnerFixture::addItem(const QString &name, const QString &type, const QString &interval,
                            const QString &lastBackup)
{
    // Both folders are made. With the defaults, addItem("one") appends
    // <tmp>/source/one||<tmp>/target/one||Manual||0:00:00||||, with an empty last backup field.
    const QString source = temp.makeDir(QStringLiteral("source/") + name);
    const QString target = temp.makeDir(QStringLiteral("target/") + name);
    m_settings.items.append(source + QStringLiteral("||") + target + QStringLiteral("||") + type +
                            QStringLiteral("||") + interval + QStringLiteral("||") + lastBackup + QStringLiteral("||"));
}

QString RunnerFixture::source(const QString &name) const
{
    return temp.filePath(QStringLiteral("source/") + name);
}

QString RunnerFixture::backup(const QString &name, const QString &relative) const
{
    QString folder;
    // The sub-folder name keeps only the ASCII letters and digits of the source path, so
    // /tmp/ab/source/one gives tmpabsourceone. An empty relative leaves a trailing slash.
    for (const QChar ch : source(name)) {
        if (ch.isLetterOrNumber() && ch.unicode() < 128)
            folder += ch;
    }
    return temp.filePath(QStringLiteral("target/") + name + u'/' + folder + u'/' + relative);
}

QProcessEnvironment RunnerFixture::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The single-instance lock and the data folder stay inside this test's folder.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), temp.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), temp.filePath(QStringLiteral("xdg-data")));
    env.insert(QStringLiteral("HOME"), temp.path());
    return env;
}

void RunnerFixture::start(QProcess &process, const QStringList &arguments) const
{
    process.setProcessEnvironment(environment());
    // With standard input at end of file, a prompt gets no answer instead of waiting on the test's
    // terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(QUILLSTOW_RUN_PATH), arguments);
    ASSERT_TRUE(process.waitForStarted());
}

Outcome RunnerFixture::run(const QStringList &arguments)
{
    QProcess process;
    start(process, arguments);
    EXPECT_TRUE(process.waitForFinished(FinishMs));
    // Exit code -1 stands for a crash or kill, where QProcess's exit code has no meaning.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

QStringList RunnerFixture::withSettings(QStringList arguments) const
{
    return QStringList{QStringLiteral("--settings"), m_settingsFile} + arguments;
}

bool RunnerFixture::makeLongCopy(const QString &folder)
{
    // Each sub-folder holds at most 200 files: file i goes to d<i/200>, so f00450 lands in d002.
    // Each folder is made at its first file.
    constexpr int PerFolder = 200;
    for (int i = 0; i < LongCopyFiles; ++i) {
        const QString subFolder = folder + QStringLiteral("/d%1").arg(i / PerFolder, 3, 10, QLatin1Char('0'));
        if (i % PerFolder == 0 && !QDir().mkpath(subFolder))
            return false;
        const QByteArray path = QFile::encodeName(subFolder + QStringLiteral("/f%1").arg(i, 5, 10, QLatin1Char('0')));
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, "x", 1) != 1 || ::close(fd) != 0)
            return false;
    }
    return true;
}

int RunnerFixture::copiedCount(const QString &log)
{
    // The pattern is compiled once. It captures N, so "> ..error(s) while copying, 37/20000 files
    // copied" gives 37, and only the first such line counts.
    static const QRegularExpression line(
        QStringLiteral("> \\.\\.error\\(s\\) while copying, (\\d+)/\\d+ files copied\\n"));
    const QRegularExpressionMatch match = line.match(log);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QStringList RunnerFixture::copyLeftovers(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, {QStringLiteral(".quillstow-copy-*")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next());
    return found;
}

bool RunnerFixture::readUntil(QProcess &process, QByteArray &out, const QByteArray &text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // out is checked before any wait, so text read by an earlier call counts. The loop polls in
    // 100 ms steps, and a last read after it catches output sent just before the process ended.
    while (!out.contains(text) && !deadline.hasExpired() && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    out += process.readAllStandardOutput();
    return out.contains(text);
}
