/*
 * Runs outside tools through QProcess and gathers their exit code and both output streams for the
 * packaging tests. It also finds tools on PATH and reads option names from a program's --help.
 */
#include "Processes.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

std::string ProcessOutput::describe() const
{
    return "exit " + std::to_string(exitCode) + "\nout: " + out.toStdString() + "\nerr: " + err.toStdString();
}

ProcessOutput runProcess(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                         const QByteArray &input, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProcessOutput result;
    // A program that never starts keeps exitCode at -1, with Qt's reason in err.
    if (!process.waitForStarted()) {
        result.err = process.errorString().toUtf8();
        return result;
    }
    process.write(input);
    // Closing the write channel gives a tool that reads standard input its end of input.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs))
        process.kill();
    process.waitForFinished();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

QString findTool(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

QStringList helpOptions(const QString &program)
{
    // Takes lines that start with two spaces and "--", e.g. "  --modify ..." gives "modify". Lines
    // that begin with a short option do not match.
    static const QRegularExpression optionLine(QStringLiteral("^  --([a-z-]+)"), QRegularExpression::MultilineOption);
    QStringList options;
    auto it = optionLine.globalMatch(QString::fromUtf8(runProcess(program, {QStringLiteral("--help")}).out));
    while (it.hasNext())
        options.append(it.next().captured(1));
    return options;
}
