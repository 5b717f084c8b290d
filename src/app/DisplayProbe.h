#pragma once

// Whether the desktop program can reach a display before Qt tries (Qt ends the process with a long
// plugin message when it cannot).

#include <QProcessEnvironment>
#include <QString>

// Empty when a display looks reachable; otherwise one line saying why not.
QString missingDisplayReason(const QProcessEnvironment &env);
