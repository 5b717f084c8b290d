/*
 * Implements the runner's RunHost and log sink on plain file descriptors. Log lines go to standard
 * output. Progress is a single line on standard error, redrawn with a carriage return and
 * erase-to-end, and throttled to one redraw per 100 ms. It is cleared before any other output so
 * the two never mix on a terminal. Each question first checks whether an interrupt has set abort,
 * then the command-line answers, then the terminal. With no terminal, the answer that changes
 * nothing is taken and logged as a failure, and only that path clears answeredByUser.
 */
#include "app/RunnerTerminal.h"

#include "platform/ProcessSignals.h"
#include "engine/ChangesPreview.h"
#include "engine/RunState.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Unforced redraws closer together than this are skipped, so frequent position updates cost little
// output.
constexpr qint64 RedrawEveryMs = 100;
// Used when the terminal size cannot be read or reports zero columns.
constexpr int FallbackWidth = 80;

int terminalWidth()
{
    struct winsize size = {};
    // Asked on every draw, so a resized window takes effect at the next redraw.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return FallbackWidth;
}

void writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<std::size_t>(left));
        // A write cut short by a signal is retried; any other error or a zero write drops the rest
        // of the text.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // a closed pipe does not stop the backup
        data += n;
        left -= n;
    }
}

// One line from standard input; false at its end or when a signal interrupts the wait.
bool readLine(QByteArray &line)
{
    line.clear();
    char ch = 0;
    for (;;) {
        // One byte per read, so nothing past the newline is taken from standard input; a partial
        // last line yields false.
        const ssize_t n = ::read(STDIN_FILENO, &ch, 1);
        if (n <= 0)
            return false;
        if (ch == '\n')
            return true;
        line.append(ch);
    }
}

QString oneLine(const QString &text)
{
    return QString(text).replace(u'\n', u' ');
}

} // namespace

// Whether to draw progress (standard error) and whether to ask questions (standard input) is
// decided once, from whether each is a terminal.
RunnerTerminal::RunnerTerminal(RunState &state, Answers answers)
    : m_state(state), m_answers(answers), m_progressTerminal(::isatty(STDERR_FILENO) == 1),
      m_questionTerminal(::isatty(STDIN_FILENO) == 1)
{
    m_sinceDrawn.start();
}

void RunnerTerminal::finish()
{
    clearProgress();
}

void RunnerTerminal::addLine(const QString &line)
{
    const bool progressWasShown = m_progressShown;
    clearProgress();
    writeOut(line + u'\n');
    // The progress line is erased, the log line written, and the progress redrawn at once so it
    // stays below the newest line.
    if (progressWasShown)
        drawProgress(true);
}

void RunnerTerminal::writeOut(const QString &text)
{
    writeAll(STDOUT_FILENO, text.toUtf8());
}

void RunnerTerminal::setBarVisible(Bar bar, bool visible)
{
    m_visible[index(bar)] = visible;
    if (!visible && bar == Bar::Overall)
        clearProgress();
}

void RunnerTerminal::setBarMax(Bar bar, std::int64_t max)
{
    // A maximum of zero or less becomes 1, so the percent division in drawProgress never divides
    // by zero.
    m_max[index(bar)] = max > 0 ? max : 1;
}

void RunnerTerminal::setBarPosition(Bar bar, std::int64_t position)
{
    m_position[index(bar)] = position;
    drawProgress(false);
}

void RunnerTerminal::setBarCaption(Bar bar, const QString &caption)
{
    m_captions[index(bar)] = caption;
    drawProgress(false);
}

void RunnerTerminal::noteInterrupt()
{
    // The handler only records the signal; it becomes an abort of the run here, at the points the
    // run calls.
    if (interruptRequested())
        m_state.abort = true;
}

void RunnerTerminal::processEvents()
{
    noteInterrupt();
    QCoreApplication::processEvents();
    drawProgress(false);
}

void RunnerTerminal::drawProgress(bool now)
{
    if (!m_progressTerminal || !m_visible[index(Bar::Overall)])
        return;
    if (!now && m_sinceDrawn.elapsed() < RedrawEveryMs)
        return;
    m_sinceDrawn.restart();
    // Position 37 of max 200 gives 18, shown right-aligned as "[ 18%] "; clamping keeps any
    // overshoot at 100.
    const std::int64_t percent =
        std::clamp<std::int64_t>(m_position[index(Bar::Overall)] * 100 / m_max[index(Bar::Overall)], 0, 100);
    QString text = QStringLiteral("[%1%] ").arg(percent, 3);
    if (m_visible[index(Bar::Items)])
        text += QStringLiteral("(%1/%2) ").arg(m_position[index(Bar::Items)]).arg(m_max[index(Bar::Items)]);
    text += m_captions[index(Bar::Overall)];
    const QString &step = m_captions[index(Bar::Step)];
    if (!step.isEmpty())
        text += QStringLiteral(" | ") + step;
    // One column stays free so the text never wraps, which would leave the carriage return unable
    // to redraw the line.
    text = oneLine(text).left(terminalWidth() - 1);
    // The carriage return goes back to column one and ESC [K erases whatever a longer earlier line
    // left behind.
    writeAll(STDERR_FILENO, QByteArrayLiteral("\r") + text.toUtf8() + QByteArrayLiteral("\033[K"));
    m_progressShown = true;
}

void RunnerTerminal::clearProgress()
{
    if (!m_progressShown)
        return;
    writeAll(STDERR_FILENO, QByteArrayLiteral("\r\033[K"));
    m_progressShown = false;
}

bool RunnerTerminal::askTerminal(const QString &question)
{
    clearProgress();
    writeAll(STDERR_FILENO, (question + QStringLiteral(" [y/N] ")).toUtf8());
    QByteArray answer;
    const bool read = readLine(answer);
    // At end of input or on a signal, the cursor is moved off the question line.
    if (!read)
        writeAll(STDERR_FILENO, "\n");
    // A Ctrl-C that cut the wait short becomes an abort here, and an aborted run never gets yes.
    noteInterrupt();
    const QByteArray word = answer.trimmed().toLower();
    return read && !m_state.abort && (word == "y" || word == "yes");
}

void RunnerTerminal::logUnattended(const QString &text)
{
    // Nobody decided: the backup that does not go on has failed.
    m_answeredByUser = false;
    if (m_log)
        m_log->addFailure(text);
}

RunHost::Answer RunnerTerminal::ask(const QString &question, Answer goesOn)
{
    // The answer that changes nothing is the opposite of goesOn: where Yes lets the backup go on,
    // it is No.
    const Answer changesNothing = goesOn == Answer::Yes ? Answer::No : Answer::Yes;
    m_answeredByUser = true;
    noteInterrupt();
    if (m_state.abort)
        return changesNothing;
    if (m_answers.yes)
        return goesOn;
    if (m_questionTerminal)
        return askTerminal(question) ? Answer::Yes : Answer::No;
    logUnattended(QStringLiteral("..no terminal to answer \"") + oneLine(question) + QStringLiteral("\": ") +
                  (changesNothing == Answer::Yes ? QStringLiteral("Yes") : QStringLiteral("No")) +
                  QStringLiteral(" (--yes answers so that the backup goes on)"));
    return changesNothing;
}

// Unlike ask, --yes has no effect here: only --allow-mass-delete or a terminal answer can say Yes.
RunHost::Answer RunnerTerminal::askMassDeletion(const QString &question)
{
    m_answeredByUser = true;
    noteInterrupt();
    if (m_state.abort)
        return Answer::No;
    if (m_answers.allowMassDelete)
        return Answer::Yes;
    if (m_questionTerminal)
        return askTerminal(question) ? Answer::Yes : Answer::No;
    logUnattended(QStringLiteral("..no terminal to answer \"") + oneLine(question) +
                  QStringLiteral("\": No (--allow-mass-delete answers Yes)"));
    return Answer::No;
}

void RunnerTerminal::showError(const QString &text)
{
    clearProgress();
    writeAll(STDERR_FILENO, (QStringLiteral("quillstow-run: ") + text + u'\n').toUtf8());
}

bool RunnerTerminal::showChangedFiles(const ChangesPreview &preview)
{
    clearProgress();
    writeOut(QStringLiteral("Change(s):\n"));
    for (const QString &line : preview.reportLines())
        writeOut(QStringLiteral("  ") + line + u'\n');
    m_answeredByUser = true;
    noteInterrupt();
    // The changes are listed before the abort check, so they show even when the backup does not go
    // on.
    if (m_state.abort)
        return false;
    if (m_answers.yes)
        return true;
    if (m_questionTerminal)
        return askTerminal(QStringLiteral("Continue with the backup?"));
    logUnattended(QStringLiteral("..no terminal to confirm the changes: backup skipped (--yes lets it go on)"));
    return false;
}
