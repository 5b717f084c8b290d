#pragma once

// The looks the program's windows give the painted components: one factory per kind of control, so the
// windows and the widget gallery build them the same way.

#include "widgets/Drawing.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QHeaderView;
class QWidget;
class CheckBox;
class GradientPanel;
class GradientButton;
class Label;
class ProgressBar;

namespace WindowLooks {

inline constexpr ColorValue LightGreen = rgbColor(0x80, 0xFF, 0x80);  // confirming buttons
inline constexpr ColorValue LightRed = rgbColor(0xFF, 0x80, 0x80);    // removing and cancelling buttons
inline constexpr ColorValue WarningText = rgbColor(0xC0, 0x30, 0x00); // log lines that report a failure
inline constexpr int TahomaPixels = 11;                          // Tahoma 8 pt at 96 dpi

QString fontFamily();
// The windows' white background, painted by the widget itself.
void whiteBackground(QWidget *widget);

// The client area of a window of the given outer size: the windows' sizes were designed with a frame
// of about this much around the client area.
QSize clientSizeFor(QSize windowSize);
// Designed bounds for a client area centred on the primary screen.
QRect centredOnScreen(QSize clientSize);

Label *label(QWidget *parent, const QString &text, QPoint at, int pixelSize = TahomaPixels, bool bold = false);
GradientButton *button(QWidget *parent, const QString &caption, const QRect &geometry, ColorValue color = clBtnFace);
CheckBox *checkbox(QWidget *parent, const QString &caption, const QRect &geometry, bool checked);
// One of the main window's run bars in the title strip.
ProgressBar *runBar(QWidget *parent, const QRect &geometry, double position, const QString &caption);
// The update window's download bar: forty green-to-red steps on black, empty.
ProgressBar *downloadBar(QWidget *parent, const QRect &geometry);
// The column header over a list of backup items (Source, Target, Type, Interval, Last Backup, and Last
// success from the items' recorded runs), its sections resizable by dragging.
QHeaderView *itemListHeader(QWidget *parent);
GradientPanel *panel(QWidget *parent, const QRect &geometry, ColorValue start, ColorValue end, GradientStyle style);

} // namespace WindowLooks
