/*
 * Tests NumericEdit: key filtering in each edit mode, range clamping on Return and on leaving the
 * field, values written and read in several forms, focus and hover colours and fonts, and the
 * elliptic mask. The helpers send focus, enter and leave events straight to the widget with
 * QCoreApplication::sendEvent, so state changes can be checked without a real pointer or window
 * switch. background reads the palette's Base colour back as a ColorValue, so it compares directly
 * with the component's colour properties.
 */
#include "support/QStringPrinter.h"

#include "widgets/NumericEdit.h"

#include <QFocusEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void focusIn(QWidget &widget)
{
    QFocusEvent event(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&widget, &event);
}

// The reason defaults to tab; ActiveWindowFocusReason stands for a switch to another window, which
// the range filter ignores.
void focusOut(QWidget &widget, Qt::FocusReason reason = Qt::TabFocusReason)
{
    QFocusEvent event(QEvent::FocusOut, reason);
    QCoreApplication::sendEvent(&widget, &event);
}

void mouseEnter(QWidget &widget)
{
    // The global position is mapped from the widget, so the event reads as the pointer at (2, 2)
    // inside it.
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(&widget, &event);
}

void mouseLeave(QWidget &widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &event);
}

ColorValue background(const QWidget &widget)
{
    const QColor color = widget.palette().color(QPalette::Base);
    return rgbColor(color.red(), color.green(), color.blue());
}

} // namespace

TEST(NumericEdit, TypingFollowsTheKeyRulesOfTheMode)
{
    struct Case
    {
        NumericEditMode mode;
        const char *typed;
        const char16_t *expected;
    };
    // In number mode a minus survives only in front and letters drop out. In float mode a leading
    // comma is refused but one after a digit is kept. Hex keeps a to f in either case, binary
    // keeps only 0 and 1, and text mode keeps everything.
    const Case cases[] = {
        {NumericEditMode::mNumEdit, "1-2a3", u"123"},  {NumericEditMode::mNumEdit, "-12", u"-12"},
        {NumericEditMode::mFloatEdit, ",5,2", u"5,2"}, {NumericEditMode::mHexEdit, "fAgx9", u"fA9"},
        {NumericEditMode::nBinEdit, "1021", u"101"},   {NumericEditMode::mTextEdit, "a-,1", u"a-,1"},
    };
    for (const Case &c : cases) {
        NumericEdit edit;
        edit.setEditMode(c.mode); // cleans the empty text, which in float and hex mode gives a number
        // Clearing after the mode change empties whatever cleaning left, so only the typed keys
        // remain.
        edit.clear();
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.text(), QString::fromUtf16(c.expected)) << c.typed;
    }

    // The column is where the character lands: a sign may go in front of digits, and backspace passes.
    NumericEdit edit;
    edit.setEditMode(NumericEditMode::mNumEdit);
    QTest::keyClicks(&edit, QStringLiteral("42"));
    // Home puts the caret at column 0, where a minus is let in even with digits after it.
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Minus);
    EXPECT_EQ(edit.text(), QStringLiteral("-42"));
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("-4"));

    edit.setReadOnly(true);
    // While read-only, a typed key leaves the text as it was.
    QTest::keyClicks(&edit, QStringLiteral("7"));
    EXPECT_EQ(edit.text(), QStringLiteral("-4"));
}

TEST(NumericEdit, EnterAndLeavingTheFieldFilter)
{
    NumericEdit num;
    num.setEditMode(NumericEditMode::mNumEdit);
    num.setValueRange(true);
    num.setValueMax(10);
    num.setValueMin(1);
    num.setText(QStringLiteral("25"));
    QTest::keyClick(&num, Qt::Key_Return);
    // Return clamps 25 into the range 1 to 10, giving the maximum.
    EXPECT_EQ(num.text(), QStringLiteral("10"));
    num.setText(QString());
    focusIn(num);
    focusOut(num);
    // Leaving an empty field gives the minimum, 1.
    EXPECT_EQ(num.text(), QStringLiteral("1"));
    // Switching to another window does not leave the field.
    num.setText(QStringLiteral("77"));
    focusIn(num);
    focusOut(num, Qt::ActiveWindowFocusReason);
    EXPECT_EQ(num.text(), QStringLiteral("77"));

    NumericEdit decimal;
    decimal.setEditMode(NumericEditMode::mFloatEdit);
    decimal.setValueRange(true);
    decimal.setValueMax(10);
    decimal.setText(QStringLiteral("15"));
    focusIn(decimal);
    focusOut(decimal);
    // Float mode writes the clamped value with two decimals and a comma.
    EXPECT_EQ(decimal.text(), QStringLiteral("10,00"));

    NumericEdit hex;
    hex.setEditMode(NumericEditMode::mHexEdit);
    focusIn(hex);
    focusOut(hex);
    // An empty hex field becomes "0" on leaving.
    EXPECT_EQ(hex.text(), QStringLiteral("0"));
    hex.setText(QStringLiteral("ff"));
    EXPECT_EQ(hex.asInteger(), 255);

    // Changing the mode cleans at once.
    NumericEdit text;
    text.setText(QStringLiteral("1-2"));
    text.setEditMode(NumericEditMode::mNumEdit);
    EXPECT_EQ(text.text(), QStringLiteral("12"));
}

TEST(NumericEdit, ValuesInAndOut)
{
    for (const NumericEditMode mode :
         {NumericEditMode::mNumEdit, NumericEditMode::mFloatEdit, NumericEditMode::mTextEdit, NumericEditMode::mHexEdit,
          NumericEditMode::nBinEdit}) {
        NumericEdit edit;
        edit.setEditMode(mode);
        edit.setAsInteger(-5);
        // In every mode, hex and binary included, the integer is written as signed decimal.
        EXPECT_EQ(edit.text(), QStringLiteral("-5")) << int(mode);
    }

    NumericEdit edit;
    edit.setEditMode(NumericEditMode::mFloatEdit);
    edit.setText(QStringLiteral("7,5"));
    EXPECT_EQ(edit.Multiply(2), 15);
    // 7,5 times 2 is 15, written back without decimals.
    EXPECT_EQ(edit.text(), QStringLiteral("15"));
    EXPECT_EQ(edit.divide(0), 0);
    // Dividing by zero returns 0 and writes "0".
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
    edit.setAsDateTime(45000.25);
    EXPECT_EQ(edit.text(), QStringLiteral("45000,25"));
    EXPECT_EQ(edit.asDateTime(), 45000.25);

    NumericEdit binary;
    binary.setEditMode(NumericEditMode::nBinEdit);
    binary.setAsBinary(QStringLiteral("1a01"));
    // setAsBinary drops the "a", leaving 101, which reads back as 5.
    EXPECT_EQ(binary.text(), QStringLiteral("101"));
    EXPECT_EQ(binary.asInteger(), 5);

    // A range minimum above the maximum is not taken and cleans nothing.
    NumericEdit ranged;
    ranged.setEditMode(NumericEditMode::mNumEdit);
    ranged.setValueRange(true);
    ranged.setText(QStringLiteral("3"));
    ranged.setValueMin(5);
    EXPECT_EQ(ranged.valueMin(), 0);
    EXPECT_EQ(ranged.text(), QStringLiteral("3"));
}

TEST(NumericEdit, ColoursAndFontsFollowFocusAndMouse)
{
    NumericEdit edit;
    edit.setColorOut(clWhite);
    const ComponentFont normal = edit.Font();

    mouseEnter(edit);
    EXPECT_EQ(background(edit), edit.colorMouse());
    EXPECT_EQ(edit.Font(), edit.fontMouseOver());
    EXPECT_TRUE(edit.Font().font.italic());
    mouseLeave(edit);
    // Leaving puts back ColorOut and the font from before the hover.
    EXPECT_EQ(background(edit), clWhite);
    EXPECT_EQ(edit.Font(), normal);

    focusIn(edit);
    EXPECT_EQ(background(edit), edit.colorIn());
    EXPECT_EQ(edit.Font(), edit.fontEditing());
    EXPECT_TRUE(edit.Font().font.bold());
    mouseEnter(edit); // focused: the normal font
    EXPECT_EQ(background(edit), edit.colorIn());
    EXPECT_EQ(edit.Font(), normal);
    mouseLeave(edit);
    // Leaving while still focused brings the editing font back.
    EXPECT_EQ(edit.Font(), edit.fontEditing());
    focusOut(edit);
    EXPECT_EQ(background(edit), clWhite);
    EXPECT_EQ(edit.Font(), normal);

    // With fontSynchronize, a new editing font's name and size reach the other fonts, not its style.
    ComponentFont larger = edit.fontEditing();
    larger.font.setPixelSize(31);
    edit.setFontEditing(larger);
    EXPECT_EQ(edit.fontMouseOver().font.pixelSize(), 31);
    // The mouse-over font takes the 31-pixel size yet stays italic.
    EXPECT_TRUE(edit.fontMouseOver().font.italic());
    EXPECT_EQ(edit.normalFont().font.pixelSize(), 31);
}

TEST(NumericEdit, EllipticShapeCutsTheCorners)
{
    QWidget window; // shapes belong to child controls; top-level windows have no masks off screen
    NumericEdit edit(&window);
    edit.resize(80, 18);
    window.show(); // a hidden widget gets its resize events only when shown
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The edit has no mask until the elliptic shape is switched on.
    EXPECT_TRUE(edit.mask().isEmpty());
    edit.setEllipticRadius(10);
    edit.setElliptic(true);
    // With radius 10, the corner (0, 0) falls outside the shape, while the centre (40, 9) stays
    // inside.
    EXPECT_FALSE(edit.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(edit.mask().contains(QPoint(40, 9)));
    edit.resize(120, 30); // rebuilt for the new size
    QCoreApplication::processEvents();
    EXPECT_TRUE(edit.mask().contains(QPoint(115, 15)));
    // (115, 15) lies inside the rebuilt 120 by 30 shape; (120, 0) is past its right edge.
    EXPECT_FALSE(edit.mask().contains(QPoint(120, 0)));
}
