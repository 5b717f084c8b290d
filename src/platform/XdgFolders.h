#pragma once

// The freedesktop base folders, read from a given environment so that tests need not change the
// process's own.

#include <QProcessEnvironment>
#include <QString>

// $XDG_DATA_HOME, or ~/.local/share. Without a trailing "/".
QString xdgDataHome(const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
// $XDG_CONFIG_HOME, or ~/.config. Without a trailing "/".
QString xdgConfigHome(const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
// $XDG_RUNTIME_DIR, or the temporary folder when the session has none. Without a trailing "/".
QString xdgRuntimeDir(const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
