#pragma once

// What the numeric edit field accepts and how it reads its text, as pure functions: the widget uses
// them, and so does everything that reads a stored copy of a field's text (the settings model reads
// the log size limit with editAsInteger). Columns are 1-based.

#include <QChar>
#include <QString>

#include <cstdint>

enum class NumericEditMode
{
    mNumEdit,
    mFloatEdit,
    mTextEdit,
    mHexEdit,
    nBinEdit
};

// The range a field keeps its number in; it applies only while valueRange is on and max > min.
struct EditRange
{
    bool valueRange = false;
    double valueMin = 0;
    double valueMax = 0;

    bool applies() const { return valueRange && valueMax > valueMin; }
    // A new minimum must lie below the maximum and a new maximum above the minimum; false when the
    // value was not taken (or did not change).
    bool setValueMin(double value);
    bool setValueMax(double value);
};

// Optional leading blanks, optional sign, then decimal digits or hexadecimal digits after "$", "x",
// "X", "0x" or "0X"; nothing after the digits; the value must fit 64 bits. False leaves value alone.
bool readIntegerText(const QString &text, std::int64_t &value);
// One to sixteen hexadecimal digits and nothing else, read as a 64-bit pattern (16 F's are -1).
bool readHexText(const QString &text, std::int64_t &value);

// The reading rules of the field in each mode; a text that does not follow the syntax reads as 0.
std::int64_t editAsInteger(const QString &text, NumericEditMode mode = NumericEditMode::mNumEdit);
double editAsFloat(const QString &text, NumericEditMode mode = NumericEditMode::mNumEdit);
QString editAsBinary(const QString &text, NumericEditMode mode = NumericEditMode::mNumEdit);

// The texts the field's writers set: decimal digits, and the shortest general text with the comma.
QString editIntegerText(std::int64_t value);
QString editFloatText(double value);
// x / d, or 0 when d is 0.
double editDivide(double x, double d);

// True when the mode takes the character at that column (backspace and Enter included).
bool editKeyAccepted(QChar key, int column, NumericEditMode mode);
// The characters of the text that the mode takes at their own positions ("1-2" gives "12").
QString editCleanText(const QString &text, NumericEditMode mode);
// The text Filter leaves: cleaned, kept in the range, and in float mode shown with the decimals.
QString editFilterText(const QString &text, NumericEditMode mode, int decimals, const EditRange &range);
