/*
 * Checks the free edit rules for the numeric edit modes, table by table. It covers reading text as
 * an integer, as a float and as binary digits, and which keys a mode accepts at a column. It also
 * covers how the filter strips bad characters and pulls a value into a range, when range limits
 * can be set, and the writers. Decimal numbers use the comma as separator throughout, and every
 * failing case prints the mode's enumerator name with the input text.
 */
#include "support/QStringPrinter.h"

#include "widgetmodels/EditRules.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using M = NumericEditMode;

// Gives each enumerator its own spelling for failure messages; the fallback only serves values
// outside the enumeration.
const char *modeName(M mode)
{
    switch (mode) {
    case M::mNumEdit:
        return "mNumEdit";
    case M::mFloatEdit:
        return "mFloatEdit";
    case M::mTextEdit:
        return "mTextEdit";
    case M::mHexEdit:
        return "mHexEdit";
    case M::nBinEdit:
        return "nBinEdit";
    }
    return "?";
}

// Turns the range on and assigns both limits directly, without the setters, so a case can use any
// pair.
EditRange range(double min, double max)
{
    EditRange r;
    r.valueRange = true;
    r.valueMax = max;
    r.valueMin = min;
    return r;
}

} // namespace

TEST(EditRules, IntegerReadingPerMode)
{
    struct Case
    {
        const char16_t *text;
        M mode;
        std::int64_t expected;
    };
    // The int64 limits are read exactly, while decimal or hex text one past the maximum reads as
    // 0.
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
    // In number mode a leading space, a sign and a hex prefix of $, 0x or x are read, while
    // trailing text, a comma or a value outside 64 bits gives 0. Float mode reads with the comma
    // and truncates. Hex mode takes up to sixteen significant digits as raw 64 bits, so sixteen Fs
    // read as -1 and leading zeros beyond that are harmless.
    const Case cases[] = {
        {u" 42", M::mNumEdit, 42},
        {u"42 ", M::mNumEdit, 0}, // nothing may follow the digits
        {u"$1F", M::mNumEdit, 31},
        {u"0x10", M::mNumEdit, 16},
        {u"x10", M::mNumEdit, 16},
        {u"-$1F", M::mNumEdit, -31},
        {u"12abc", M::mNumEdit, 0},
        {u"", M::mNumEdit, 0},
        {u"1024", M::mNumEdit, 1024},
        {u"+7", M::mTextEdit, 7},
        {u"0x", M::mNumEdit, 0},
        {u"-", M::mNumEdit, 0},
        {u"1,5", M::mNumEdit, 0},
        {u"9223372036854775807", M::mNumEdit, Max},
        {u"9223372036854775808", M::mNumEdit, 0},
        {u"-9223372036854775808", M::mNumEdit, Min},
        {u"$8000000000000000", M::mNumEdit, 0},
        {u"3,7", M::mFloatEdit, 3}, // truncated toward zero
        {u"-3,7", M::mFloatEdit, -3},
        {u" 2E3 ", M::mFloatEdit, 2000},
        {u"1E30", M::mFloatEdit, 0}, // beyond 64 bits
        {u"3.7", M::mFloatEdit, 0},  // the decimal separator is the comma
        {u"ff", M::mHexEdit, 255},
        {u"FFFFFFFFFFFFFFFF", M::mHexEdit, -1},
        {u"00000000000000001", M::mHexEdit, 1},
        {u"10000000000000000", M::mHexEdit, 0},
        {u"$ff", M::mHexEdit, 0},
        {u"", M::mHexEdit, 0},
        {u"101", M::nBinEdit, 5},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        // Quotes the text so that leading and trailing spaces show in the message.
        EXPECT_EQ(editAsInteger(text, c.mode), c.expected) << modeName(c.mode) << " \"" << text.toStdString() << '"';
    }
}

TEST(EditRules, FloatAndBinaryReadingPerMode)
{
    struct Case
    {
        const char16_t *text;
        M mode;
        double asFloat;
        const char16_t *asBinary;
    };
    // editAsFloat gives 0 for text the mode cannot read. editAsBinary writes the integer reading
    // in binary and gives "0" when that reading fails, as for " 1,5 ". Negative values show all 64
    // two's complement bits, and 2,5E2 in float mode is 250, which is 11111010.
    const Case cases[] = {
        {u" 1,5 ", M::mNumEdit, 1.5, u"0"}, // a number, but not an integer
        {u"5", M::mNumEdit, 5, u"101"},
        {u"-1", M::mNumEdit, -1, u"1111111111111111111111111111111111111111111111111111111111111111"},
        {u"2,5E2", M::mFloatEdit, 250, u"11111010"},
        {u"1.5", M::mFloatEdit, 0, u"0"},
        {u"1 000", M::mTextEdit, 0, u"0"}, // no thousands separators
        {u"1f", M::mHexEdit, 31, u"11111"},
        {u"110", M::nBinEdit, 6, u"110"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_DOUBLE_EQ(editAsFloat(text, c.mode), c.asFloat) << modeName(c.mode) << " \"" << text.toStdString();
        EXPECT_EQ(editAsBinary(text, c.mode), QString::fromUtf16(c.asBinary))
            << modeName(c.mode) << " \"" << text.toStdString();
    }
}

TEST(EditRules, KeysPerModeAndColumn)
{
    struct Case
    {
        M mode;
        char16_t key;
        int column;
        bool accepted;
    };
    // A sign is taken only at column 1 and never in hex mode. Digits are ASCII 0 to 9 only.
    // Backspace (8) and carriage return (13) pass wherever they are tried, and tab passes only in
    // text mode. Float mode takes the comma from column 2 on but never the period. Hex takes a to
    // f in either case at any column, and binary takes only 0 and 1.
    const Case cases[] = {
        {M::mNumEdit, u'-', 1, true},       {M::mNumEdit, u'-', 2, false},      {M::mNumEdit, u'+', 1, true},
        {M::mNumEdit, u'+', 3, false},      {M::mNumEdit, u'7', 4, true},       {M::mNumEdit, u'a', 1, false},
        {M::mNumEdit, 8, 5, true},          {M::mNumEdit, 13, 2, true},         {M::mNumEdit, u'\t', 1, false},
        {M::mNumEdit, u',', 2, false},      {M::mNumEdit, u'\u0663', 1, false}, // a digit, but not 0 to 9
        {M::mFloatEdit, u',', 1, false},    {M::mFloatEdit, u',', 2, true},     {M::mFloatEdit, u'.', 2, false},
        {M::mFloatEdit, u'-', 1, true},     {M::mFloatEdit, u'-', 3, false},    {M::mFloatEdit, 8, 1, true},
        {M::mTextEdit, u'\u20AC', 3, true}, {M::mTextEdit, u'\t', 1, true},     {M::mHexEdit, u'a', 1, true},
        {M::mHexEdit, u'F', 9, true},       {M::mHexEdit, u'g', 1, false},      {M::mHexEdit, u'-', 1, false},
        {M::mHexEdit, 13, 1, true},         {M::nBinEdit, u'1', 1, true},       {M::nBinEdit, u'0', 2, true},
        {M::nBinEdit, u'2', 1, false},      {M::nBinEdit, 8, 1, true},
    };
    // Prints the character code rather than the character, so non-ASCII keys stay readable.
    for (const Case &c : cases) {
        EXPECT_EQ(editKeyAccepted(QChar(c.key), c.column, c.mode), c.accepted)
            << modeName(c.mode) << " code " << int(c.key) << " column " << c.column;
    }
}

TEST(EditRules, FilterCleansAndKeepsTheRange)
{
    struct Case
    {
        const char16_t *text;
        M mode;
        int decimals;
        EditRange range;
        const char16_t *expected;
    };
    // A default range, which leaves every value as it is in these cases.
    const EditRange none;
    // In number mode only a sign at the first position of the raw text survives, so 1-2 becomes
    // 12. With a range of 1 to 10, 25 becomes 10, empty text becomes 1, and twenty nines clamp to
    // the nearer limit; limits of 1.9 and 10.9 act as 1 and 10. Float mode writes the given number
    // of decimals, and -0,001 gives 0,00 with no sign. With 0 decimals the value is written as
    // read, so -2,5 under a -1,5 minimum gives -1,5. Hex and binary drop foreign digits and clamp,
    // so binary 111 (7) becomes 101 (5). Text mode is left alone.
    const Case cases[] = {
        {u"1-2", M::mNumEdit, 2, none, u"12"}, // positions of the uncleaned text
        {u"-1-2", M::mNumEdit, 2, none, u"-12"},
        {u"25", M::mNumEdit, 2, range(1, 10), u"10"},
        {u"", M::mNumEdit, 2, range(1, 10), u"1"},
        {u"7", M::mNumEdit, 2, range(1, 10), u"7"},
        {u"99999999999999999999", M::mNumEdit, 2, range(1, 10), u"10"},
        {u"-99999999999999999999", M::mNumEdit, 2, range(1, 10), u"1"},
        {u"25", M::mNumEdit, 2, range(1.9, 10.9), u"10"},      // limits truncated toward zero
        {u"25", M::mNumEdit, 2, EditRange{true, 0, 0}, u"25"}, // max not above min: no range
        {u"25", M::mNumEdit, 2, EditRange{false, 1, 10}, u"25"},
        {u"15", M::mFloatEdit, 2, range(0, 10), u"10,00"},
        {u"3,14159", M::mFloatEdit, 2, none, u"3,14"},
        {u"", M::mFloatEdit, 2, none, u"0,00"},
        {u"-0,001", M::mFloatEdit, 2, none, u"0,00"},
        {u"12,5", M::mFloatEdit, 0, range(0, 10), u"10"},
        {u"-2,5", M::mFloatEdit, 0, range(-1.5, 10), u"-1,5"},
        {u"a1,2b", M::mFloatEdit, 0, none, u"1,2"},
        {u"", M::mHexEdit, 2, none, u"0"},
        {u"zz1", M::mHexEdit, 2, none, u"1"},
        {u"1FF", M::mHexEdit, 2, range(0, 255), u"FF"},
        {u"10000000000000000", M::mHexEdit, 2, range(0, 255), u"FF"},
        {u"111", M::nBinEdit, 2, range(0, 5), u"101"},
        {u"1021", M::nBinEdit, 2, none, u"101"},
        {u"1-2 x", M::mTextEdit, 2, range(1, 10), u"1-2 x"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(editFilterText(text, c.mode, c.decimals, c.range), QString::fromUtf16(c.expected))
            << modeName(c.mode) << " \"" << text.toStdString() << '"';
    }
}

TEST(EditRules, RangeLimitsMustStayApart)
{
    // The setters return true only when they change a limit and keep the minimum below the
    // maximum; a refused call keeps the old value. A fresh range has both limits at 0, so a
    // minimum of 5 is refused until the maximum is raised to 10.
    EditRange r;
    EXPECT_FALSE(r.setValueMin(5)); // the maximum is still 0
    EXPECT_EQ(r.valueMin, 0);
    EXPECT_TRUE(r.setValueMax(10));
    EXPECT_TRUE(r.setValueMin(5));
    EXPECT_FALSE(r.setValueMin(5)); // unchanged
    EXPECT_FALSE(r.setValueMax(5)); // not above the minimum
    EXPECT_FALSE(r.setValueMin(10));
    EXPECT_EQ(r.valueMin, 5);
    EXPECT_EQ(r.valueMax, 10);
}

TEST(EditRules, WritersAndDivide)
{
    EXPECT_EQ(editIntegerText(-5), QStringLiteral("-5"));
    // Float text is written with the comma as separator.
    EXPECT_EQ(editFloatText(2.5), QStringLiteral("2,5"));
    // Division by zero gives 0.
    EXPECT_EQ(editDivide(5, 0), 0);
    EXPECT_EQ(editDivide(5, 2), 2.5);
}
