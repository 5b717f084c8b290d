/*
 * Tests CheckBox by rendering it offscreen through renderComponent and by driving clicks,
 * read-only mode and font syncing. Pixel positions follow from the default 95 by 18 size: with
 * checkHeight 10, the unchecked box is outlined in red at (5, 4)-(15, 14) and the caption starts
 * near x 18. The checked state draws a green stroke instead. Only the start of the caption is
 * checked, since glyph shapes differ between fonts.
 */
#include "PaintedTestSupport.h"

#include "widgets/CheckBox.h"

#include <gtest/gtest.h>

TEST(Checkbox, MarkBoxAndTextPosition)
{
    CheckBox box;
    ASSERT_EQ(box.width(), 95);
    ASSERT_EQ(box.height(), 18);
    box.setFont(makeComponentFont(QStringLiteral("Tahoma"), 11, clBlue));
    box.setCaption(QStringLiteral("HHHH"));
    const QImage image = renderComponent(box);

    // checkHeight 10: a = 5, m = 9, the box (5, 4)-(15, 14) outlined in checkColorOff.
    for (const QPoint corner : {QPoint(5, 4), QPoint(15, 4), QPoint(5, 14), QPoint(15, 14), QPoint(10, 4)})
        EXPECT_EQ(pixelAt(image, corner.x(), corner.y()), clRed) << corner.x() << "," << corner.y();
    // Inside the outline, and one pixel beyond each side, nothing is painted, so the unchecked
    // mark is an outline only.
    EXPECT_EQ(pixelAt(image, 10, 9), Unpainted);
    EXPECT_EQ(pixelAt(image, 16, 9), Unpainted);
    EXPECT_EQ(pixelAt(image, 4, 9), Unpainted);

    // The text starts at 3a + s = 18; glyphs differ between fonts, so only where it begins is checked.
    int firstTextColumn = -1;
    for (int x = 0; x < image.width() && firstTextColumn < 0; ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const ColorValue pixel = pixelAt(image, x, y);
            if (blueOf(pixel) > 0x80 && redOf(pixel) < 0x40) {
                firstTextColumn = x;
                break;
            }
        }
    }
    // The 18..21 band allows for the varying left bearing of the first glyph.
    EXPECT_GE(firstTextColumn, 18);
    EXPECT_LE(firstTextColumn, 21);

    // The checked mark is drawn smaller and further in, so the old corner (5, 14) stays empty and
    // the stroke covers (12, 9).
    box.setChecked(true);
    const QImage checked = renderComponent(box);
    EXPECT_EQ(pixelAt(checked, 12, 9), clGreen) << "the check stroke";
    EXPECT_EQ(pixelAt(checked, 5, 14), Unpainted) << "the checked box starts at (8, 7)";
}

// Right alignment moves the mark box to x 80..90 of the 95-pixel width, leaving the left position
// empty.
TEST(Checkbox, RightAlignedMarkSitsAtTheRight)
{
    CheckBox box;
    box.setAlignment(TextAlignment::Right);
    box.setCaption(QString());
    const QImage image = renderComponent(box);
    EXPECT_EQ(pixelAt(image, 80, 4), clRed);
    EXPECT_EQ(pixelAt(image, 90, 14), clRed);
    EXPECT_EQ(pixelAt(image, 5, 4), Unpainted);
}

// Two clicks at (30, 9), over the caption, toggle an editable box on and back off. A read-only box
// still fires onClick each time, but with the unchanged false state. Either way the box ends
// unchecked.
TEST(Checkbox, ClickTogglesUnlessReadOnly)
{
    for (const bool readOnly : {false, true}) {
        CheckBox box;
        box.setReadOnly(readOnly);
        QList<bool> states;
        QObject::connect(&box, &CheckBox::onClick, &box, [&](QObject *, bool checked) { states << checked; });
        clickWithMouse(box, QPointF(30, 9));
        clickWithMouse(box, QPointF(30, 9));
        if (readOnly)
            EXPECT_EQ(states, (QList<bool>{false, false})) << "fires with the unchanged state";
        else
            EXPECT_EQ(states, (QList<bool>{true, false}));
        EXPECT_FALSE(box.Checked());
    }
}

// onClick comes only from mouse clicks: setChecked changes the state without emitting it.
TEST(Checkbox, SettingCheckedFromCodeFiresNoClick)
{
    CheckBox box;
    int clicks = 0;
    QObject::connect(&box, &CheckBox::onClick, &box, [&] { ++clicks; });
    box.setChecked(true);
    EXPECT_TRUE(box.Checked());
    EXPECT_EQ(clicks, 0);
}

// While font sync is on, setFont copies the family and pixel size into the mouse-over and disabled
// fonts but keeps their own colours. After setFontSync(false) they keep the last synced Verdana.
TEST(Checkbox, FontSyncCopiesNameAndSizeOnly)
{
    CheckBox box;
    box.setFontMouseOver(makeComponentFont(QStringLiteral("Tahoma"), 11, clBlue));
    box.setFont(makeComponentFont(QStringLiteral("Verdana"), 14, clBlack));
    EXPECT_EQ(box.fontMouseOver().font.family(), QStringLiteral("Verdana"));
    EXPECT_EQ(box.fontMouseOver().font.pixelSize(), 14);
    EXPECT_EQ(box.fontMouseOver().color, clBlue);
    EXPECT_EQ(box.fontDisabled().font.family(), QStringLiteral("Verdana"));

    box.setFontSync(false);
    box.setFont(makeComponentFont(QStringLiteral("Tahoma"), 11, clBlack));
    EXPECT_EQ(box.fontMouseOver().font.family(), QStringLiteral("Verdana"));
}
