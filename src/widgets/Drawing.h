#pragma once

// The drawing routines several components share: the gradient fill, the mark drawing used for button
// LEDs and check boxes, and the clipped control shape. Colours, the canvas, fonts, the settings text
// and linked-control following have headers of their own, included here for the components' use.

#include "widgets/Canvas.h"
#include "widgets/Colors.h"
#include "widgets/ComponentFont.h"
#include "widgets/LinkFollower.h"
#include "widgets/LookText.h"

#include <QObject>
#include <QRegion>

class QWidget;

namespace Drawing {
Q_NAMESPACE

enum class GradientStyle
{
    gsHorizontal,
    gsVertical,
    gsEllipse,
    gsHorCenter,
    gsVerCenter
};
Q_ENUM_NS(GradientStyle)

} // namespace Drawing

using Drawing::GradientStyle;

// A rectangle in the canvas rule: it covers Left..Right-1 and Top..Bottom-1.
struct CanvasRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int width() const { return Right - Left; }
    int height() const { return Bottom - Top; }
};

// Left and right alignment of a text, and centre; the order is the ordinal the settings texts hold.
enum class TextAlignment
{
    Left,
    Right,
    Center
};

// The mark styles of drawMark, in the order of the LED and check-box styles that map onto them.
enum class MarkStyle
{
    Square,
    Ellipse,
    Box,
    Check,
    CheckBox,
    Cross
};

// Fills the rectangle with a colour run from startColor to endColor. The ellipse and centre styles
// measure their positions from the canvas origin and the rectangle's extent, so callers pass a
// rectangle whose top-left corner is at or next to the origin. Leaves the brush in the start colour
// and the pen in the colour of the last run.
void gradientFill(Canvas &canvas, const CanvasRect &rect, ColorValue startColor, ColorValue endColor,
                  GradientStyle style);

// The colour of run i of n from start to end, each channel rounded half to even.
ColorValue gradientColor(ColorValue startRgb, ColorValue endRgb, int i, int n);

// Draws an LED or check mark in the box (x1, y1)-(x2, y2) in ColorOn when state is true, else ColorOff.
void drawMark(Canvas &canvas, int x1, int y1, int x2, int y2, MarkStyle markStyle, bool state, ColorValue colorOn,
              ColorValue colorOff, int size);

// The visible area of a control: with elliptic, the rectangle (0, 0)-(width + 1, height + 1) with its
// corners cut by ellipses of radius x radius; otherwise the rectangle (0, 0)-(width, height).
QRegion shapeRegion(int width, int height, bool elliptic, int radius);
// Restricts the widget to that area (a plain rectangle needs no mask).
void applyShape(QWidget &widget, bool elliptic, int radius);
