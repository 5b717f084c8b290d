#pragma once

// A tooltip that shows a text as it is: a long line is broken into lines of at most maxColumns
// characters (after a "/" or a blank where one is near), and nothing in it is taken as markup, since
// the texts that need a tooltip (paths, log lines) come from outside.

#include <QString>

inline constexpr int ToolTipColumns = 100;

// The lines the tooltip shows.
QString toolTipLines(const QString &text, int maxColumns = ToolTipColumns);
// The tooltip text for QToolTip and setToolTip.
QString toolTipText(const QString &text, int maxColumns = ToolTipColumns);
