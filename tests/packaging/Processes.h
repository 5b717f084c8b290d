#pragma once

// Runs the tools the packaging tests check with (cpack, dpkg, bash, groff, validators) and finds them.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ProcessOutput
{
    int exitCode = -1; // -1 when the program did not start or did not end normally
    QByteArray out;
    QByteArray err;

    // Exit code and both streams, for a failure message.
    std::string describe() const;
};

inline constexpr int ToolTimeoutMs = 240'000;

ProcessOutput runProcess(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                         const QByteArray &input = {}, int timeoutMs = ToolTimeoutMs);

// The tool's full path in PATH; empty when it is not installed.
QString findTool(const QString &name);

// The options quillstow-run's --help lists, without their "--".
QStringList helpOptions(const QString &program);

// Where bash-completion keeps its main script.
inline constexpr const char *BashCompletionScript = "/usr/share/bash-completion/bash_completion";
