/*
 * Reads list box rows as numbers and as name=value pairs. The name is the text before the first
 * "=" without a leading DisableString, and the value is everything after it. Lookups by name or
 * value scan the rows from the top and take the first match. The name overloads look the row up
 * first, so an unknown name reads through row -1 as an empty text or 0.
 */
#include "widgetmodels/ListBoxLines.h"

#include "platform/Conventions.h"

#include <limits>

// Rows read as whole numbers and as name=value pairs.

namespace {

std::int64_t toInt64OrZero(const QString &text)
{
    std::int64_t value = 0;
    // Leading and trailing blanks are trimmed before reading, and a text that does not read gives
    // 0.
    return textToInt64(text.trimmed(), value) ? value : 0;
}

int toIntOrZero(const QString &text)
{
    const std::int64_t value = toInt64OrZero(text);
    // Values that do not fit an int read as 0 rather than being cut, so "3000000000" gives 0.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(value);
}

double toFloatOrZero(const QString &text)
{
    double value = 0;
    // Unlike the integer readers, this passes the text to textToFloat untrimmed.
    return textToFloat(text, value) ? value : 0;
}

} // namespace

QString ListBoxLines::GetItem(int row) const
{
    return line(row);
}

int ListBoxLines::getItemAsInt(int row) const
{
    return toIntOrZero(line(row));
}

std::int64_t ListBoxLines::getItemAsInt64(int row) const
{
    return toInt64OrZero(line(row));
}

double ListBoxLines::getItemAsFloat(int row) const
{
    return toFloatOrZero(line(row));
}

int ListBoxLines::getNameIndex(const QString &name) const
{
    for (int row = 0; row < count(); ++row) {
        // The "=" test keeps lines without a pair out: GetName gives them an empty name, which
        // would otherwise match an empty search name.
        if (m_lines.at(row).contains(u'=') && GetName(row).compare(name, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

QString ListBoxLines::GetName(int row) const
{
    QString text = line(row);
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return {};
    // The marker is removed after cutting at "=", so "<!--Size=10" gives the name "Size".
    text.truncate(equals);
    if (!DisableString.isEmpty() && text.startsWith(DisableString))
        text.remove(0, DisableString.size());
    return text;
}

int ListBoxLines::getNameAsInt(int row) const
{
    return toIntOrZero(GetName(row));
}

std::int64_t ListBoxLines::getNameAsInt64(int row) const
{
    return toInt64OrZero(GetName(row));
}

double ListBoxLines::getNameAsFloat(int row) const
{
    return toFloatOrZero(GetName(row));
}

int ListBoxLines::getValueIndex(const QString &value) const
{
    for (int row = 0; row < count(); ++row) {
        // As with names, lines without "=" would otherwise match an empty value.
        if (m_lines.at(row).contains(u'=') && getValue(row) == value)
            return row;
    }
    return -1;
}

int ListBoxLines::getValueIndex(std::int64_t value) const
{
    for (int row = 0; row < count(); ++row) {
        std::int64_t v = 0;
        if (textToInt64(getValue(row).trimmed(), v) && v == value)
            return row;
    }
    return -1;
}

int ListBoxLines::getValueIndex(double value) const
{
    for (int row = 0; row < count(); ++row) {
        double v = 0;
        if (textToFloat(getValue(row), v) && v == value)
            return row;
    }
    return -1;
}

QString ListBoxLines::getValue(int row) const
{
    const QString text = line(row);
    const qsizetype equals = text.indexOf(u'=');
    // The marker belongs to the name, so "<!--Size=10" gives the value "10".
    return equals < 0 ? QString() : text.mid(equals + 1);
}

QString ListBoxLines::getValue(const QString &name) const
{
    return getValue(getNameIndex(name));
}

int ListBoxLines::getValueAsInt(int row) const
{
    return toIntOrZero(getValue(row));
}

int ListBoxLines::getValueAsInt(const QString &name) const
{
    return getValueAsInt(getNameIndex(name));
}

std::int64_t ListBoxLines::getValueAsInt64(int row) const
{
    return toInt64OrZero(getValue(row));
}

std::int64_t ListBoxLines::getValueAsInt64(const QString &name) const
{
    return getValueAsInt64(getNameIndex(name));
}

double ListBoxLines::getValueAsFloat(int row) const
{
    return toFloatOrZero(getValue(row));
}

double ListBoxLines::getValueAsFloat(const QString &name) const
{
    return getValueAsFloat(getNameIndex(name));
}
