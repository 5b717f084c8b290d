/*
 * Tests GradientButton by rendering its face, border and LED offscreen and by driving hover, press
 * and click behaviour. setUpButton gives the button a fixed size, a red border and distinct over,
 * down and disabled colours, so each state can be read from a single pixel. send, enter and leave
 * deliver synthetic events straight to the widget through sendEvent, so no real pointer or visible
 * window is needed. FixedPalette fixes clBtnFace at F0F0F0 for the idle face.
 */
#include "PaintedTestSupport.h"

#include "widgets/GradientButton.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr ColorValue Face = rgbColor(0xF0, 0xF0, 0xF0); // clBtnFace in the fixed palette

// A button as the program's windows set it, with a red border to tell it from the face.
void setUpButton(GradientButton &button)
{
    button.resize(67, 22);
    button.setElliptic(false);
    button.setGradientEnd(clWhite);
    button.setColorBorder(clRed);
    button.setColorOver(clSilver);
    button.setColorDown(clGray);
    button.setColorDisabled(clGray);
    button.setShowCaption(false);
}

// Builds a press or release at local (10, 10). A release carries no held buttons, so the button
// state reads as up.
void send(QWidget &widget, QEvent::Type type, Qt::MouseButton button)
{
    QMouseEvent event(type, QPointF(10, 10), widget.mapToGlobal(QPointF(10, 10)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

// An enter event at the same local point, which sets hover without moving a real pointer.
void enter(QWidget &widget)
{
    QEnterEvent event(QPointF(10, 10), QPointF(10, 10), widget.mapToGlobal(QPointF(10, 10)));
    QCoreApplication::sendEvent(&widget, &event);
}

void leave(QWidget &widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &event);
}

} // namespace

TEST(Grbutton, FaceAndBorderRectanglesOf67By22)
{
    FixedPalette palette;
    GradientButton button;
    setUpButton(button);
    const QImage image = renderComponent(button);

    // h = 0: the face covers (0, 0)-(66, 21), the border runs along (0, 0)-(65, 20).
    for (const QPoint corner : {QPoint(0, 0), QPoint(64, 0), QPoint(0, 19), QPoint(64, 19)})
        EXPECT_EQ(pixelAt(image, corner.x(), corner.y()), clRed) << corner.x() << "," << corner.y();
    EXPECT_EQ(pixelAt(image, 65, 0), Face) << "the top row of the face, right of the border";
    // The bottom row of the vertical gradient to white stops one step short, as gradientFill does.
    EXPECT_EQ(pixelAt(image, 30, 20), rgbColor(254, 254, 254)) << "one step short of white";
    EXPECT_EQ(pixelAt(image, 65, 20), rgbColor(254, 254, 254));
    // The last column and the last row stay unpainted: the face ends one pixel short of the 67 by
    // 22 widget.
    for (int y = 0; y < 22; ++y)
        EXPECT_EQ(pixelAt(image, 66, y), Unpainted) << y;
    for (int x = 0; x < 67; ++x)
        EXPECT_EQ(pixelAt(image, x, 21), Unpainted) << x;
    EXPECT_NE(pixelAt(image, 30, 10), clRed);
}

// The face is sampled at (65, 0), right of the border where only the face shows. Expected
// sequence: over colour on enter, down colour while the left button is held, over again on
// release, idle after leave. A disabled button shows its disabled colour even while hovered.
TEST(Grbutton, FaceColourFollowsTheMouse)
{
    FixedPalette palette;
    GradientButton button;
    setUpButton(button);
    const auto faceColour = [&] { return pixelAt(renderComponent(button), 65, 0); };

    EXPECT_EQ(faceColour(), Face);
    enter(button);
    EXPECT_EQ(faceColour(), clSilver);
    send(button, QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(faceColour(), clGray);
    send(button, QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_EQ(faceColour(), clSilver);
    send(button, QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_EQ(faceColour(), clSilver) << "only the left button presses";
    leave(button);
    EXPECT_EQ(faceColour(), Face);

    button.setColorDisabled(clMaroon);
    button.setEnabledFlag(false);
    enter(button);
    EXPECT_EQ(faceColour(), clMaroon);
}

TEST(Grbutton, LedBoxOnTheRight)
{
    GradientButton button;
    setUpButton(button);
    button.resize(85, 25);
    button.setLedExists(true);
    button.setLedStyle(GradientButton::LedStyle::lsSquare);
    // a = 4, m = 12: the box (85 - 12 - 1, 8)-(85 - 4 - 1, 16).
    QImage image = renderComponent(button);
    // Unlit, the LED box is a red outline with an empty centre. Lit, its centre (76, 12) turns
    // green.
    EXPECT_EQ(pixelAt(image, 72, 8), clRed);
    EXPECT_EQ(pixelAt(image, 79, 15), clRed);
    EXPECT_NE(pixelAt(image, 80, 12), clRed);
    button.setLedState(true);
    image = renderComponent(button);
    EXPECT_EQ(pixelAt(image, 76, 12), clGreen);
}

// Click toggles the LED only while the button is enabled, yet onClick fires on all three calls.
TEST(Grbutton, LedChangeOnClickTogglesOnlyWhenEnabled)
{
    GradientButton button;
    button.setLedChangeOnClick(true);
    int clicks = 0;
    QObject::connect(&button, &GradientButton::onClick, &button, [&] { ++clicks; });

    button.Click();
    EXPECT_TRUE(button.ledState());
    button.Click();
    EXPECT_FALSE(button.ledState());

    button.setEnabledFlag(false);
    button.Click();
    EXPECT_FALSE(button.ledState());
    EXPECT_EQ(clicks, 3) << "a button without Enabled still reports clicks";
}

// The counter starts after the first exposure has been painted. Setting clWindow, the same end
// colour, schedules no paint, while a different colour schedules exactly one.
TEST(Grbutton, SameGradientEndDoesNotRepaint)
{
    GradientButton button;
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QCoreApplication::processEvents();
    PaintCounter paints(&button);

    button.setGradientEnd(clWindow);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.count, 0);

    button.setGradientEnd(rgbColor(0xFF, 0x80, 0x80));
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.count, 1);
}

// Once placed in a parent, a button without a caption takes its object name as caption. One with a
// caption set keeps it.
TEST(Grbutton, CaptionDefaultsToTheNameWhenPlaced)
{
    QWidget window;
    GradientButton unnamed;
    unnamed.setObjectName(QStringLiteral("Kel_grbutton1"));
    unnamed.setParent(&window);
    EXPECT_EQ(unnamed.Caption(), QStringLiteral("Kel_grbutton1"));

    GradientButton captioned;
    captioned.setObjectName(QStringLiteral("Kel_grbutton2"));
    captioned.setCaption(QStringLiteral("Apply Settings"));
    captioned.setParent(&window);
    EXPECT_EQ(captioned.Caption(), QStringLiteral("Apply Settings"));
}
