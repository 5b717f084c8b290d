/*
 * Draws the graphics several components share on a Canvas: colour runs, LED and check marks, and a
 * control's clipped outline as a widget mask. gradientFill converts both colours with colorToRGB
 * once, then asks gradientColor for each run; gradientColor interpolates every channel through
 * channel and steps across columns, rows, shrinking ellipses or mirrored line pairs. drawMark sets
 * the brush from the state and draws through outlineBox and diagonals. shapeRegion builds a
 * QRegion row by row, and applyShape sets the widget's mask from it or clears it.
 */
#include "widgets/Drawing.h"

#include "platform/Conventions.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

int channel(int from, int to, int i, int n)
{
    return int(roundHalfEven(from + double(i) * (to - from) / n));
}

// Rounds the quotient through roundHalfEven instead of truncating it: 60 / 12 gives 5, and 15 / 12
// gives 1.
int roundedDiv(int value, int divisor)
{
    return int(roundHalfEven(double(value) / divisor));
}

void outlineBox(Canvas &canvas, int x1, int y1, int x2, int y2)
{
    // Four chained lines: every corner is the start of one of them, so the box covers x1..x2, y1..y2.
    canvas.moveTo(x1, y1);
    canvas.lineTo(x1, y2);
    canvas.lineTo(x2, y2);
    canvas.lineTo(x2, y1);
    canvas.lineTo(x1, y1);
}

void diagonals(Canvas &canvas, int x1, int y1, int x2, int y2)
{
    canvas.line(x1, y1, x2, y2);
    canvas.line(x1, y2, x2, y1);
}

} // namespace

ColorValue gradientColor(ColorValue startRgb, ColorValue endRgb, int i, int n)
{
    return rgbColor(channel(redOf(startRgb), redOf(endRgb), i, n), channel(greenOf(startRgb), greenOf(endRgb), i, n),
                    channel(blueOf(startRgb), blueOf(endRgb), i, n));
}

void gradientFill(Canvas &canvas, const CanvasRect &rect, ColorValue startColor, ColorValue endColor,
                  GradientStyle style)
{
    // System colours are resolved to RGB once here, so the per-run channel arithmetic works on
    // plain red, green and blue.
    const ColorValue start = colorToRGB(startColor);
    const ColorValue end = colorToRGB(endColor);
    const int w = rect.width();
    const int h = rect.height();
    canvas.setBrushColor(start);
    canvas.setPenWidth(1);

    switch (style) {
    case GradientStyle::gsHorizontal: {
        // n is at least 1, so channel never divides by zero; a width of 0 or less draws nothing.
        // The runs go from 0 to w - 1, so the last column stops one step short of endColor: a
        // width of 4 ends at 3/4 of the way.
        const int n = std::max(w, 1);
        for (int i = 0; i < w; ++i) {
            canvas.setPenColor(gradientColor(start, end, i, n));
            canvas.line(rect.Left + i, rect.Top, rect.Left + i, rect.Bottom);
        }
        break;
    }
    case GradientStyle::gsVertical: {
        const int n = std::max(h, 1);
        for (int i = 0; i < h; ++i) {
            canvas.setPenColor(gradientColor(start, end, i, n));
            canvas.line(rect.Left, rect.Top + i, rect.Right, rect.Top + i);
        }
        break;
    }
    case GradientStyle::gsEllipse: {
        // The corners outside the outermost ellipse take the rim colour.
        canvas.fillRect(rect.Left, rect.Top, rect.Right, rect.Bottom);
        // The runs go from 0 to n inclusive, so the innermost ellipse is in endColor. Each run
        // insets by w/(2n) and h/(2n) from the origin. With w 10 and h 6, n is 6, and run 6 gives
        // x 5 and y 3: a point at the centre.
        const int n = std::max(std::min(w, h), 1);
        for (int i = 0; i <= n; ++i) {
            const ColorValue color = gradientColor(start, end, i, n);
            canvas.setPenColor(color);
            canvas.setBrushColor(color);
            const int x = roundedDiv(i * w, 2 * n);
            const int y = roundedDiv(i * h, 2 * n);
            canvas.ellipse(x, y, w - x, h - y);
        }
        // The ellipses changed the brush, so it is set back here; the other styles likewise leave
        // it in the start colour.
        canvas.setBrushColor(start);
        break;
    }
    case GradientStyle::gsHorCenter: {
        // Half the width rounded up, so the two lines of the last run meet in the middle. With w
        // 5, n is 3: the first lines are at 0 and 5, and the last ones are at 3 and 2 in endColor.
        const int n = std::max((w + 1) / 2, 1);
        for (int i = 0; i <= n; ++i) {
            canvas.setPenColor(gradientColor(start, end, i, n));
            canvas.line(i, rect.Top, i, rect.Bottom);
            canvas.line(rect.Right - i, rect.Top, rect.Right - i, rect.Bottom);
        }
        break;
    }
    case GradientStyle::gsVerCenter: {
        const int n = std::max((h + 1) / 2, 1);
        for (int i = 0; i <= n; ++i) {
            canvas.setPenColor(gradientColor(start, end, i, n));
            canvas.line(rect.Left, i, rect.Right, i);
            canvas.line(rect.Left, rect.Bottom - i, rect.Right, rect.Bottom - i);
        }
        break;
    }
    }
}

void drawMark(Canvas &canvas, int x1, int y1, int x2, int y2, MarkStyle markStyle, bool state, ColorValue colorOn,
              ColorValue colorOff, int size)
{
    const ColorValue brush = state ? colorOn : colorOff;
    canvas.setBrushColor(brush);
    // A third of size, which insets the Check mark's box and its stroke; an 8-pixel LED gives an s
    // of 2.
    const int s = size / 3;

    switch (markStyle) {
    case MarkStyle::Square:
        canvas.fillRect(x1, y1, x2, y2);
        break;
    case MarkStyle::Ellipse:
        canvas.ellipse(x1, y1, x2, y2);
        break;
    case MarkStyle::Box:
        canvas.setPen(brush, 2);
        outlineBox(canvas, x1, y1, x2, y2);
        break;
    case MarkStyle::Check:
        // Checked: a thin box moved in by s at the top left, then a thick stroke from the top-left
        // corner down to the bottom at x2 - s and straight up to the top.
        if (state) {
            canvas.setPen(colorOff, 1);
            outlineBox(canvas, x1 + s, y1 + s, x2, y2);
            canvas.setPen(colorOn, 2);
            canvas.moveTo(x1, y1);
            canvas.lineTo(x2 - s, y2);
            canvas.lineTo(x2 - s, y1);
        } else {
            canvas.setPen(colorOff, 1);
            outlineBox(canvas, x1, y1, x2, y2);
        }
        break;
    case MarkStyle::CheckBox:
        canvas.setPen(colorOff, 1);
        outlineBox(canvas, x1, y1, x2, y2);
        if (state) {
            canvas.setPen(colorOn, 2);
            diagonals(canvas, x1, y1, x2, y2);
        }
        break;
    case MarkStyle::Cross:
        canvas.setPen(brush, 2);
        diagonals(canvas, x1, y1, x2, y2);
        break;
    }
}

QRegion shapeRegion(int width, int height, bool elliptic, int radius)
{
    // An elliptic shape with a radius below 2 becomes the plain rectangle, still one pixel larger
    // each way as in the elliptic case.
    if (!elliptic || radius < 2)
        return QRegion(0, 0, width + (elliptic ? 1 : 0), height + (elliptic ? 1 : 0));

    // The rectangle (0, 0)-(width + 1, height + 1) with quarter ellipses of radius x radius cut from
    // its corners, built row by row through the corner bands.
    const int w = width + 1;
    const int h = height + 1;
    const double r = radius / 2.0;
    // Rows touched by the corner curve: ceil(r), limited to half the height rounded up so the top
    // and bottom bands never cross. The full-width middle covers the rest and is empty when the
    // bands take every row.
    const int band = std::min(int(std::ceil(r)), (h + 1) / 2);
    QRegion region(0, band, w, std::max(h - 2 * band, 0));
    for (int row = 0; row < band; ++row) {
        // dy is how far the row's centre lies from the curve's centre row; the inset is where a
        // circle of radius r crosses that row. Radius 5 gives r 2.5 and band 3: row 0 has dy 2 and
        // inset 1, row 1 has inset 0.21, which rounds to 0, and row 2 has inset 0.
        const double dy = r - (row + 0.5);
        const double inset = dy > 0 ? r - std::sqrt(std::max(r * r - dy * dy, 0.0)) : 0.0;
        const int x = int(std::lround(inset));
        // A row whose two insets meet or cross adds nothing to the region.
        if (w - 2 * x <= 0)
            continue;
        // Each band row is added together with its mirror at the bottom. Where the bands meet on
        // an odd height, the union simply repeats that row.
        region += QRegion(x, row, w - 2 * x, 1);
        region += QRegion(x, h - 1 - row, w - 2 * x, 1);
    }
    return region;
}

void applyShape(QWidget &widget, bool elliptic, int radius)
{
    // Without elliptic the whole widget shows, so any earlier mask is removed instead of a new one
    // being set.
    if (!elliptic) {
        widget.clearMask();
        return;
    }
    widget.setMask(shapeRegion(widget.width(), widget.height(), elliptic, radius));
}
