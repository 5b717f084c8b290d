#pragma once

// The tray icon's warning form: the program's own icon with a badge drawn over its lower right corner (a
// red disc with a white exclamation mark), so it stays recognisable and needs no second icon set.

#include <QColor>
#include <QIcon>
#include <QRect>

class QPainter;

namespace WarningBadge {
inline const QColor Disc(0xD0, 0x20, 0x20);
inline const QColor Mark(Qt::white);
} // namespace WarningBadge

// The disc's place on an icon drawn into rect: its lower right, a little over half the icon wide.
QRect warningBadgeRect(const QRect &rect);
// Paints the badge over an icon drawn into rect.
void paintWarningBadge(QPainter &painter, const QRect &rect);
// The icon with the badge, at the sizes notification areas ask for; a null icon gives the badge alone.
QIcon withWarningBadge(const QIcon &icon);
