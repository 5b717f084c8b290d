/*
 * Picks the user's data, configuration and runtime folders from a given environment: each variable
 * is used, cleaned, when it holds an absolute path; otherwise a fixed folder under home, or the
 * temporary folder for runtime.
 */
#include "platform/XdgFolders.h"

#include <QDir>

namespace {

// The base folder specification ignores relative paths in these variables.
QString absoluteVariable(const QProcessEnvironment &env, const QString &name)
{
    const QString value = env.value(name);
    // Empty or relative counts as unset: XDG_DATA_HOME=data gives ~/.local/share.
    if (value.isEmpty() || !QDir::isAbsolutePath(value))
        return {};
    // cleanPath drops a trailing "/": "/x/" gives "/x".
    return QDir::cleanPath(value);
}

QString homeFolder(const QProcessEnvironment &env)
{
    const QString home = absoluteVariable(env, QStringLiteral("HOME"));
    // A missing or relative HOME falls back to Qt's home path.
    return home.isEmpty() ? QDir::homePath() : home;
}

} // namespace

QString xdgDataHome(const QProcessEnvironment &env)
{
    const QString folder = absoluteVariable(env, QStringLiteral("XDG_DATA_HOME"));
    return folder.isEmpty() ? homeFolder(env) + QStringLiteral("/.local/share") : folder;
}

QString xdgConfigHome(const QProcessEnvironment &env)
{
    const QString folder = absoluteVariable(env, QStringLiteral("XDG_CONFIG_HOME"));
    return folder.isEmpty() ? homeFolder(env) + QStringLiteral("/.config") : folder;
}

QString xdgRuntimeDir(const QProcessEnvironment &env)
{
    const QString folder = absoluteVariable(env, QStringLiteral("XDG_RUNTIME_DIR"));
    return folder.isEmpty() ? QDir::cleanPath(QDir::tempPath()) : folder;
}
