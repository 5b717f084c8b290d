/*
 * Rules for numeric edit fields in five modes: which keys a field takes, how its text is cleaned
 * and held to an EditRange, and how a text reads as an integer, a float or binary. editFilterText
 * takes raw text through editCleanText, which drops every character editKeyAccepted refuses at its
 * column. A filter for each mode then replaces a number that lies outside the range with the
 * nearer limit. Integer and hexadecimal texts are parsed here with overflow checks; the float,
 * binary and separator routines come from the included platform headers.
 */
#include "widgetmodels/EditRules.h"

#include "platform/Conventions.h"
#include "platform/FileRoutines.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr char16_t Backspace = 8;
constexpr char16_t Enter = 13;
constexpr int HexDigitsIn64Bits = 16;

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= u'0' && u <= u'9')
        value = u - u'0';
    else if (u >= u'a' && u <= u'f')
        value = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        value = u - u'A' + 10;
    // Letters count only as far as the base allows: in base 10, 'a' gives 10, which is not below
    // 10, so -1.
    return value < base ? value : -1;
}

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// A limit written back as a whole number: truncated toward zero, held to what 64 bits can say.
std::int64_t truncateLimit(double limit)
{
    constexpr double Top = 9223372036854775808.0; // 2^63
    if (std::isnan(limit))
        return 0;
    // Casting a double of 2^63 or more to int64 would be undefined, so such a value saturates;
    // -2^63 itself fits and passes to the cast below.
    if (limit >= Top)
        return std::numeric_limits<std::int64_t>::max();
    if (limit < -Top)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(limit));
}

QString hexText(std::int64_t value)
{
    // The bits are written as unsigned, so -1 gives FFFFFFFFFFFFFFFF, sixteen digits that
    // readHexText reads back as -1.
    return QString::number(static_cast<std::uint64_t>(value), 16).toUpper();
}

// Where a whole number lies against the range: +1 above, -1 below, 0 inside.
template <class Number> int rangeSide(Number value, const EditRange &range)
{
    if (value > range.valueMax)
        return 1;
    if (value < range.valueMin)
        return -1;
    return 0;
}

QString fixedText(double value, int decimals)
{
    // For -0.004 with 2 decimals the number is -0.00, which the check below turns into 0.00.
    QString text = QString::number(value, 'f', decimals);
    text.replace(u'.', DecimalSeparator);
    // A value that rounds to zero shows no sign.
    if (text.startsWith(u'-') && std::none_of(text.begin(), text.end(), [](QChar c) { return c > u'0' && c <= u'9'; }))
        text.remove(0, 1);
    return text;
}

QString filterNum(const QString &cleaned, const EditRange &range)
{
    std::int64_t v = 0;
    int side = 0;
    if (readIntegerText(cleaned, v)) {
        side = rangeSide(static_cast<long double>(v), range);
    } else {
        // Only a sign and digits are left, so a failed read is a number too long for 64 bits: beyond
        // the limit on its side. No digits at all reads as 0.
        const bool hasDigits = std::any_of(cleaned.begin(), cleaned.end(), isDigit);
        // For example, -99999999999999999999 cannot be read and lies below the range, so it
        // becomes valueMin; a lone sign is checked as 0.
        side = hasDigits ? (cleaned.startsWith(u'-') ? -1 : 1) : rangeSide(0.0, range);
    }
    // Outside the range the text becomes the nearer limit, truncated: a valueMax of 12.7 gives 12.
    if (side > 0)
        return editIntegerText(truncateLimit(range.valueMax));
    if (side < 0)
        return editIntegerText(truncateLimit(range.valueMin));
    return cleaned;
}

QString filterFloat(const QString &cleaned, int decimals, const EditRange &range)
{
    double x = 0;
    // An unreadable text counts as 0 for the range check and for the fixed decimals.
    if (!textToFloat(cleaned, x))
        x = 0;
    QString text = cleaned;
    if (range.applies()) {
        const int side = rangeSide(x, range);
        if (side != 0) {
            x = side > 0 ? range.valueMax : range.valueMin;
            text = editFloatText(x);
        }
    }
    // With decimals set, the text is always rebuilt from x, so 3 with 2 decimals shows 3.00 with
    // the program's separator.
    if (decimals > 0)
        text = fixedText(x, decimals);
    return text;
}

QString filterHex(QString cleaned, const EditRange &range)
{
    // An empty field stands for 0 and is written as 0 even when no range applies.
    if (cleaned.isEmpty())
        cleaned = QStringLiteral("0");
    if (!range.applies())
        return cleaned;
    std::int64_t v = 0;
    // Only hexadecimal digits are left, so a failed read is a number longer than 64 bits.
    const int side = readHexText(cleaned, v) ? rangeSide(static_cast<long double>(v), range) : 1;
    if (side > 0)
        return hexText(truncateLimit(range.valueMax));
    if (side < 0)
        return hexText(truncateLimit(range.valueMin));
    return cleaned;
}

QString filterBin(const QString &cleaned, const EditRange &range)
{
    if (!range.applies())
        return cleaned;
    // Limits that are passed are written back in binary through intToBin.
    const int side = rangeSide(static_cast<long double>(binToInt(cleaned)), range);
    if (side > 0)
        return intToBin(truncateLimit(range.valueMax));
    if (side < 0)
        return intToBin(truncateLimit(range.valueMin));
    return cleaned;
}

} // namespace

bool EditRange::setValueMin(double value)
{
    // !(value < valueMax) also refuses NaN and a minimum equal to the maximum. False means nothing
    // changed.
    if (value == valueMin || !(value < valueMax))
        return false;
    valueMin = value;
    return true;
}

bool EditRange::setValueMax(double value)
{
    if (value == valueMax || !(value > valueMin))
        return false;
    valueMax = value;
    return true;
}

bool readIntegerText(const QString &text, std::int64_t &value)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Leading blanks and tabs are skipped; a trailing one is not a digit and makes the read fail.
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    int base = 10;
    // A '$', 'x' or 'X' alone, or '0x'/'0X', switches to base 16 after any sign: "$ff" and "0xff"
    // read 255, and "-$10" reads -16.
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Nothing after the sign or prefix is no number: "-" and "0x" fail.
    if (i == n)
        return false;
    // The magnitude may reach 2^63 only for a negative number.
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
    std::uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const int digit = digitValue(text[i], base);
        // The check comes before the multiplication, so the value cannot wrap. With limit 2^63-1
        // in base 10, a magnitude of 922337203685477580 takes the digit 7 but not 8.
        if (digit < 0 || magnitude > (limit - std::uint64_t(digit)) / std::uint64_t(base))
            return false;
        magnitude = magnitude * std::uint64_t(base) + std::uint64_t(digit);
    }
    // Negating in unsigned arithmetic lets a magnitude of 2^63 become the smallest int64 without a
    // signed overflow.
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

bool readHexText(const QString &text, std::int64_t &value)
{
    qsizetype first = 0;
    // Leading zeros are skipped for the length check only, always keeping the last character, so
    // "0" has length 1 and zeros in front never make a text too long.
    while (first < text.size() - 1 && text[first] == u'0')
        ++first;
    // More than 16 significant digits cannot fit in 64 bits. Sixteen digits whose first is 8 or
    // more read as negative.
    if (text.isEmpty() || text.size() - first > HexDigitsIn64Bits)
        return false;
    std::uint64_t pattern = 0;
    for (const QChar c : text) {
        const int digit = digitValue(c, 16);
        if (digit < 0)
            return false;
        pattern = (pattern << 4) | std::uint64_t(digit);
    }
    value = static_cast<std::int64_t>(pattern);
    return true;
}

std::int64_t editAsInteger(const QString &text, NumericEditMode mode)
{
    std::int64_t value = 0;
    switch (mode) {
    case NumericEditMode::mNumEdit:
    case NumericEditMode::mTextEdit:
        // An unreadable or too long text gives 0, the same as the text "0".
        return readIntegerText(text, value) ? value : 0;
    case NumericEditMode::mFloatEdit: {
        double x = 0;
        constexpr double Top = 9223372036854775808.0; // 2^63
        // The value is truncated toward zero, so 2.9 gives 2 and -2.9 gives -2. A text that cannot
        // be read, or lies outside int64, gives 0.
        if (!textToFloat(text, x) || std::trunc(x) >= Top || std::trunc(x) < -Top)
            return 0;
        return static_cast<std::int64_t>(std::trunc(x));
    }
    case NumericEditMode::mHexEdit:
        return readHexText(text, value) ? value : 0;
    case NumericEditMode::nBinEdit:
        return binToInt(text);
    }
    return 0;
}

double editAsFloat(const QString &text, NumericEditMode mode)
{
    double x = 0;
    switch (mode) {
    case NumericEditMode::mNumEdit:
    case NumericEditMode::mTextEdit:
    case NumericEditMode::mFloatEdit:
        return textToFloat(text, x) ? x : 0;
    case NumericEditMode::mHexEdit:
    case NumericEditMode::nBinEdit:
        // Hex and binary values pass through int64, so beyond 2^53 the double may round them.
        return static_cast<double>(editAsInteger(text, mode));
    }
    return 0;
}

QString editAsBinary(const QString &text, NumericEditMode mode)
{
    return mode == NumericEditMode::nBinEdit ? text : intToBin(editAsInteger(text, mode));
}

QString editIntegerText(std::int64_t value)
{
    return QString::number(value);
}

QString editFloatText(double value)
{
    return floatToText(value);
}

double editDivide(double x, double d)
{
    // A zero divisor gives 0 instead of an infinity or NaN.
    return d != 0 ? x / d : 0;
}

bool editKeyAccepted(QChar key, int column, NumericEditMode mode)
{
    const char16_t u = key.unicode();
    if (mode == NumericEditMode::mTextEdit)
        return true;
    // Outside Latin-1 the numeric modes accept no key.
    if (u > 255)
        return false;
    if (u == Backspace || u == Enter)
        return true;
    switch (mode) {
    case NumericEditMode::mNumEdit:
        // column counts from 1, so a sign is taken only as the first character: "-5" passes, while
        // "5-" loses its '-'.
        return isDigit(key) || ((u == u'+' || u == u'-') && column == 1);
    case NumericEditMode::mFloatEdit:
        return isDigit(key) || ((u == u'+' || u == u'-') && column == 1) || (key == DecimalSeparator && column != 1);
    case NumericEditMode::mHexEdit:
        return digitValue(key, 16) >= 0;
    case NumericEditMode::nBinEdit:
        return u == u'0' || u == u'1';
    case NumericEditMode::mTextEdit:
        break;
    }
    // Reached only by a mode value outside the enumerators.
    return true;
}

QString editCleanText(const QString &text, NumericEditMode mode)
{
    if (mode == NumericEditMode::mTextEdit)
        return text;
    QString cleaned;
    cleaned.reserve(text.size());
    // The column is the position in the original text, not in cleaned. In " -5" the blank at
    // column 1 is dropped and the sign, now at column 2, is dropped too, which leaves "5".
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Backspace and Enter pass as keys, but as characters of a text they mean nothing.
        if (c.unicode() != Backspace && c.unicode() != Enter && editKeyAccepted(c, int(i + 1), mode))
            cleaned += c;
    }
    return cleaned;
}

QString editFilterText(const QString &text, NumericEditMode mode, int decimals, const EditRange &range)
{
    const QString cleaned = editCleanText(text, mode);
    switch (mode) {
    case NumericEditMode::mTextEdit:
        return text;
    case NumericEditMode::mNumEdit:
        // Without a range that applies, an integer text is only cleaned, so a number too long for
        // 64 bits stays as typed.
        return range.applies() ? filterNum(cleaned, range) : cleaned;
    case NumericEditMode::mFloatEdit:
        return filterFloat(cleaned, decimals, range);
    case NumericEditMode::mHexEdit:
        return filterHex(cleaned, range);
    case NumericEditMode::nBinEdit:
        return filterBin(cleaned, range);
    }
    return cleaned;
}
