#pragma once

// The bounds every window keeps in the settings file: read when the window is created, written when it
// is destroyed unless it is maximised. What is written is what is applied (the frame's position, the
// client area's size), so starting and closing the program leaves the keys as they were.

#include "settings/SettingsModel.h"

#include <QList>
#include <QRect>

class QWidget;

// Brings stored bounds back onto the screens (they are outside input: another monitor set-up, a hand-
// edited file): a size larger than the screen shrinks to it, and the rectangle moves so that it lies
// wholly on the screen it overlaps most (the first screen when it overlaps none).
QRect fitOnScreens(const QRect &bounds, const QList<QRect> &screens);

// The screens' areas that windows may use.
QList<QRect> availableScreenAreas();

// Reads the window's keys (designed: the defaults), widens them to at least atLeast, brings them on screen
// and applies them; the frame follows at the first showing.
void readWindowGeometry(QWidget &window, const SettingsModel &settings, WindowGeometry which, const QRect &designed,
                        QSize atLeast = {});
// The window's frame is known only once it shows: moves the window (shrinking it when it must) so that
// its frame, not only its client area, lies on the screen it overlaps most.
void bringFrameOnScreen(QWidget &window);
// Does that once, right after the window's first showing.
void bringFrameOnScreenWhenShown(QWidget &window);

// Writes the window's keys unless it is maximised; true when they were written.
bool writeWindowGeometry(const QWidget &window, const SettingsModel &settings, WindowGeometry which);

// The bounds the keys hold for a window: frame position and client size.
QRect storedBoundsOf(const QWidget &window);
void applyStoredBounds(QWidget &window, const QRect &bounds);
