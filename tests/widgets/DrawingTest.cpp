/*
 * Pixel tests for the drawing helpers: gradient fills in every style, system colour lookup and
 * inversion, Canvas line and rectangle geometry, mark styles inside a check box, rounded window
 * shapes and font size and style conversions. Each drawing test paints into a blank image through
 * a QPainter wrapped in a Canvas, inside its own block. The painter is therefore destroyed, and
 * has finished drawing, before any pixel is read. A FixedPalette in scope pins system colours such
 * as clBtnFace to F0F0F0, so expectations do not depend on the host theme.
 */
#include "PaintedTestSupport.h"

#include "widgets/Drawing.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QMetaEnum>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A neutral grey with all three channels at level.
ColorValue grey(int level)
{
    return rgbColor(level, level, level);
}

} // namespace

// Ten columns run black to white. Column x gets 255 * x / 10 rounded half to even, so x 1 gives
// 25.5 -> 26, x 3 gives 76.5 -> 76 and x 5 gives 127.5 -> 128. The last column stops at 230, one
// step short of white.
TEST(gradientFill, HorizontalRunsInHalfToEvenSteps)
{
    QImage image = blankImage(11, 3);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        gradientFill(canvas, CanvasRect{0, 0, 10, 3}, clBlack, clWhite, GradientStyle::gsHorizontal);
    }
    const int expected[] = {0, 26, 51, 76, 102, 128, 153, 178, 204, 230};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(pixelAt(image, x, y), grey(expected[x])) << "column " << x << " row " << y;
        EXPECT_EQ(pixelAt(image, 10, y), Unpainted) << "the rectangle ends before column 10";
    }
}

// Four rows run from white toward black, row y getting 255 - 255 * y / 4. Row 1 is 191.25 -> 191,
// and the last row reaches 64, not black.
TEST(gradientFill, VerticalRunStopsOneStepShortOfTheEndColour)
{
    QImage image = blankImage(4, 5);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        gradientFill(canvas, CanvasRect{0, 0, 4, 4}, clWhite, clBlack, GradientStyle::gsVertical);
    }
    EXPECT_EQ(pixelAt(image, 2, 0), clWhite);
    EXPECT_EQ(pixelAt(image, 2, 2), grey(128)); // 255 - 127.5, halves to even
    EXPECT_EQ(pixelAt(image, 2, 3), grey(64));  // 255 - 191.25
    EXPECT_EQ(pixelAt(image, 2, 4), Unpainted);
}

// Parameterised fixture that runs the plain-fill check once per GradientStyle.
class GradientStyles : public ::testing::TestWithParam<GradientStyle>
{
};

// With both ends clBtnFace, every style must cover the whole 40 by 30 rectangle in F0F0F0, with no
// rounding drift between runs.
TEST_P(GradientStyles, EqualColoursGiveAPlainFill)
{
    FixedPalette palette;
    QImage image = blankImage(41, 31);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        gradientFill(canvas, CanvasRect{0, 0, 40, 30}, clBtnFace, clBtnFace, GetParam());
    }
    const ColorValue face = rgbColor(0xF0, 0xF0, 0xF0);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(pixelAt(image, x, y), face) << x << "," << y;
    }
}

// Each instance is named after its GradientStyle key, such as gsEllipse, so a failure names the
// style.
INSTANTIATE_TEST_SUITE_P(EveryStyle, GradientStyles,
                         ::testing::Values(GradientStyle::gsHorizontal, GradientStyle::gsVertical,
                                           GradientStyle::gsEllipse, GradientStyle::gsHorCenter,
                                           GradientStyle::gsVerCenter),
                         [](const ::testing::TestParamInfo<GradientStyle> &info) {
                             return std::string(QMetaEnum::fromType<GradientStyle>().valueToKey(int(info.param)));
                         });

TEST(gradientFill, ZeroWidthRectangleRunsTwiceForTheCentreStyles)
{
    // n is at least 1 and the centre styles run i = 0..n: the start colour at 0, the end colour at 1.
    QImage image = blankImage(4, 4);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        gradientFill(canvas, CanvasRect{0, 0, 0, 4}, clBlack, clWhite, GradientStyle::gsHorCenter);
    }
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(pixelAt(image, 0, y), clBlack);
        EXPECT_EQ(pixelAt(image, 1, y), clWhite);
        EXPECT_EQ(pixelAt(image, 2, y), Unpainted);
    }

    QImage rows = blankImage(4, 4);
    {
        QPainter painter(&rows);
        Canvas canvas(painter);
        gradientFill(canvas, CanvasRect{0, 0, 4, 0}, clBlack, clWhite, GradientStyle::gsVerCenter);
    }
    EXPECT_EQ(pixelAt(rows, 2, 0), clBlack);
    EXPECT_EQ(pixelAt(rows, 2, 1), clWhite);
    EXPECT_EQ(pixelAt(rows, 2, 2), Unpainted);

    // The horizontal style given the same zero width paints nothing, unlike the two centre styles.
    QImage none = blankImage(4, 4);
    {
        QPainter painter(&none);
        Canvas canvas(painter);
        gradientFill(canvas, CanvasRect{0, 0, 0, 4}, clBlack, clWhite, GradientStyle::gsHorizontal);
    }
    EXPECT_EQ(pixelAt(none, 0, 0), Unpainted);
}

TEST(gradientFill, CentreStylesRunFromBothEdgesToTheMiddle)
{
    QImage image = blankImage(11, 2);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        gradientFill(canvas, CanvasRect{0, 0, 10, 2}, clBlack, clWhite, GradientStyle::gsHorCenter);
    }
    // n = 5: column i and column 10 - i take run i; column 10 lies outside the rectangle.
    EXPECT_EQ(pixelAt(image, 0, 0), clBlack);
    // Run 1 of 5 is 255 / 5 = 51, painted symmetrically at columns 1 and 9.
    EXPECT_EQ(pixelAt(image, 1, 0), grey(51));
    EXPECT_EQ(pixelAt(image, 9, 0), grey(51));
    // The middle column 5 takes the last run, the end colour.
    EXPECT_EQ(pixelAt(image, 5, 1), clWhite);
    EXPECT_EQ(pixelAt(image, 10, 0), clBlack);
}

// Exact ellipse edges depend on rasterisation, so the test only checks that levels never fall
// along the diagonal toward the centre. The corner holds the start colour, and the level passes
// 200 near the middle.
TEST(gradientFill, EllipseRunsFromTheRimToTheCentre)
{
    QImage image = blankImage(20, 20);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        gradientFill(canvas, CanvasRect{0, 0, 20, 20}, clBlack, clWhite, GradientStyle::gsEllipse);
    }
    EXPECT_EQ(pixelAt(image, 0, 0), clBlack);
    int previous = -1;
    for (int d = 0; d < 10; ++d) {
        const int level = redOf(pixelAt(image, d, d));
        EXPECT_GE(level, previous) << "at " << d;
        previous = level;
    }
    EXPECT_GT(previous, 200);
}

// System colours resolve through the palette, while plain RGB values pass through colorToRGB
// unchanged. rgbColor puts red in the low byte: 0xA6 + 0xCA * 256 + 0xF0 * 65536 = 15780518.
TEST(Colors, SystemColoursComeFromThePalette)
{
    FixedPalette palette;
    EXPECT_EQ(colorToRGB(clBtnFace), rgbColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(colorToRGB(clWindow), clWhite);
    EXPECT_EQ(colorToRGB(clHighlight), rgbColor(0x33, 0x99, 0xFF));
    EXPECT_EQ(colorToRGB(clBtnShadow), rgbColor(0xA0, 0xA0, 0xA0));
    EXPECT_EQ(colorToRGB(clWindowText), clBlack);
    EXPECT_EQ(colorToRGB(rgbColor(1, 2, 3)), rgbColor(1, 2, 3));
    EXPECT_EQ(clBtnFace, -16777201) << "a system colour is a negative number";
    EXPECT_EQ(rgbColor(0xA6, 0xCA, 0xF0), 15780518);
}

// invertColor resolves a system colour first and then flips each channel, so F0F0F0 becomes
// 0F0F0F.
TEST(Colors, InvertColor)
{
    FixedPalette palette;
    EXPECT_EQ(invertColor(clWhite), clBlack);
    EXPECT_EQ(invertColor(rgbColor(0x12, 0x34, 0x56)), rgbColor(0xED, 0xCB, 0xA9));
    EXPECT_EQ(invertColor(clBtnFace), rgbColor(0x0F, 0x0F, 0x0F));
}

// Lines omit their end point, so (1, 0)-(6, 0) paints x 1..5. rectangle(1, 2, 5, 6) treats right
// and bottom as exclusive: the pen outlines x 1..4 and y 2..5, and the brush fills inside.
TEST(Canvas, RectanglesAndLinesFollowTheGeometryRule)
{
    QImage image = blankImage(10, 8);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        canvas.setPen(clRed, 1);
        canvas.line(1, 0, 6, 0);
        canvas.line(8, 1, 8, 1); // a line of no length paints nothing
        canvas.setBrushColor(clBlue);
        canvas.rectangle(1, 2, 5, 6);
    }
    EXPECT_EQ(pixelAt(image, 1, 0), clRed);
    EXPECT_EQ(pixelAt(image, 5, 0), clRed);
    EXPECT_EQ(pixelAt(image, 6, 0), Unpainted) << "the end point is left out";
    EXPECT_EQ(pixelAt(image, 8, 1), Unpainted);
    // The outline runs along the outermost pixels 1..4 and 2..5, the brush fills the inside.
    EXPECT_EQ(pixelAt(image, 1, 2), clRed);
    EXPECT_EQ(pixelAt(image, 4, 5), clRed);
    EXPECT_EQ(pixelAt(image, 2, 3), clBlue);
    EXPECT_EQ(pixelAt(image, 5, 3), Unpainted);
    EXPECT_EQ(pixelAt(image, 3, 6), Unpainted);
}

// One drawMark expectation: the colour at point for a given style and state.
struct MarkCase
{
    MarkStyle style;
    bool state;
    QPoint point;
    ColorValue expected;
};

TEST(drawMark, StylesInTheBox)
{
    // The check box's box (5, 4)-(15, 14); s = 10 div 3 = 3.
    const MarkCase cases[] = {
        {MarkStyle::Square, true, {5, 4}, clGreen},       {MarkStyle::Square, true, {14, 13}, clGreen},
        {MarkStyle::Square, true, {15, 14}, Unpainted},   {MarkStyle::Square, false, {10, 9}, clRed},
        {MarkStyle::Check, false, {5, 4}, clRed},         {MarkStyle::Check, false, {15, 14}, clRed},
        {MarkStyle::Check, false, {10, 9}, Unpainted},    {MarkStyle::Check, true, {12, 9}, clGreen},
        {MarkStyle::Check, true, {15, 14}, clRed},        {MarkStyle::Check, true, {5, 14}, Unpainted},
        {MarkStyle::CheckBox, false, {5, 14}, clRed},     {MarkStyle::CheckBox, true, {10, 9}, clGreen},
        {MarkStyle::CheckBox, false, {10, 9}, Unpainted}, {MarkStyle::Cross, false, {10, 9}, clRed},
        {MarkStyle::Ellipse, true, {10, 9}, clGreen},     {MarkStyle::Ellipse, true, {5, 4}, Unpainted},
        {MarkStyle::Box, true, {5, 9}, clGreen},          {MarkStyle::Box, true, {10, 9}, Unpainted},
    };
    // Each case paints a fresh image so that no earlier mark leaks in. drawMark gets green and red
    // as its colours and a height of 10.
    for (const MarkCase &c : cases) {
        QImage image = blankImage(20, 20);
        {
            QPainter painter(&image);
            Canvas canvas(painter);
            drawMark(canvas, 5, 4, 15, 14, c.style, c.state, clGreen, clRed, 10);
        }
        EXPECT_EQ(pixelAt(image, c.point.x(), c.point.y()), c.expected)
            << "style " << int(c.style) << " state " << c.state << " at " << c.point.x() << "," << c.point.y();
    }
}

TEST(Shape, EllipticCornersAreCut)
{
    // Without rounding the shape is exactly the width by height rectangle. With rounding, corner
    // pixels are cut while edge midpoints stay inside.
    const QRegion plain = shapeRegion(20, 10, false, 5);
    EXPECT_EQ(plain, QRegion(0, 0, 20, 10));

    const QRegion round = shapeRegion(20, 10, true, 6);
    EXPECT_FALSE(round.contains(QPoint(0, 0)));
    EXPECT_FALSE(round.contains(QPoint(20, 10)));
    EXPECT_TRUE(round.contains(QPoint(10, 0)));
    EXPECT_TRUE(round.contains(QPoint(0, 5)));
    EXPECT_TRUE(round.contains(QPoint(20, 5))) << "the shape reaches one pixel past the width";
    EXPECT_TRUE(round.contains(QPoint(3, 1)));

    // applyShape sets a mask on the widget for the rounded shape and clears it again for the plain
    // one.
    QWidget widget;
    widget.resize(30, 20);
    applyShape(widget, true, 10);
    EXPECT_FALSE(widget.mask().isEmpty());
    applyShape(widget, false, 10);
    EXPECT_TRUE(widget.mask().isEmpty());
}

TEST(Fonts, MissingFamilyFallsBackToSansSerifAndKeepsItsName)
{
    // namedFont keeps the requested family name even when no such family is installed. QFontInfo
    // then reports the installed family that was used instead.
    const QFont font = namedFont(QStringLiteral("No Such Font Family 4711"), 11);
    EXPECT_EQ(font.family(), QStringLiteral("No Such Font Family 4711"));
    EXPECT_EQ(font.pixelSize(), 11);
    const QString used = QFontInfo(font).family();
    EXPECT_TRUE(QFontDatabase::hasFamily(used)) << qPrintable(used);

    QFont sized;
    // 8 points become a pixel size of 11 and still read back as 8 points.
    setFontSizePoints(sized, 8);
    EXPECT_EQ(sized.pixelSize(), 11);
    EXPECT_EQ(fontSizePoints(sized), 8);
    // Bits 1 | 4 turn bold on but not italic, and the bits read back as 5.
    setFontStyleBits(sized, 1 | 4);
    EXPECT_TRUE(sized.bold());
    EXPECT_FALSE(sized.italic());
    EXPECT_EQ(fontStyleBits(sized), 5);
}
