#include "widgetmodels/ListBoxLines.h"

#include "platform/Conventions.h"

#include <limits>

// Rows read as whole numbers and as name=value pairs.

namespace {

std::int64_t toInt64OrZero(const QString &text)
{
    std::int64_t value = 0;
    return textToInt64(text.trimmed(), value) ? value : 0;
}

int toIntOrZero(const QString &text)
{
    const std::int64_t value = toInt64OrZero(text);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(value);
}

double toFloatOrZero(const QString &text)
{
    double value = 0;
    return textToFloat(text, value) ? value : 0;
}

} // namespace

QString ListBoxLines::GetItem(int row) const
{
    return line(row);
}

int ListBoxLines::GetItemAsInt(int row) const
{
    return toIntOrZero(line(row));
}

std::int64_t ListBoxLines::GetItemAsInt64(int row) const
{
    return toInt64OrZero(line(row));
}

double ListBoxLines::GetItemAsFloat(int row) const
{
    return toFloatOrZero(line(row));
}

int ListBoxLines::GetNameIndex(const QString &name) const
{
    for (int row = 0; row < count(); ++row) {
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
    text.truncate(equals);
    if (!DisableString.isEmpty() && text.startsWith(DisableString))
        text.remove(0, DisableString.size());
    return text;
}

int ListBoxLines::GetNameAsInt(int row) const
{
    return toIntOrZero(GetName(row));
}

std::int64_t ListBoxLines::GetNameAsInt64(int row) const
{
    return toInt64OrZero(GetName(row));
}

double ListBoxLines::GetNameAsFloat(int row) const
{
    return toFloatOrZero(GetName(row));
}

int ListBoxLines::GetValueIndex(const QString &value) const
{
    for (int row = 0; row < count(); ++row) {
        if (m_lines.at(row).contains(u'=') && GetValue(row) == value)
            return row;
    }
    return -1;
}

int ListBoxLines::GetValueIndex(std::int64_t value) const
{
    for (int row = 0; row < count(); ++row) {
        std::int64_t v = 0;
        if (textToInt64(GetValue(row).trimmed(), v) && v == value)
            return row;
    }
    return -1;
}

int ListBoxLines::GetValueIndex(double value) const
{
    for (int row = 0; row < count(); ++row) {
        double v = 0;
        if (textToFloat(GetValue(row), v) && v == value)
            return row;
    }
    return -1;
}

QString ListBoxLines::GetValue(int row) const
{
    const QString text = line(row);
    const qsizetype equals = text.indexOf(u'=');
    return equals < 0 ? QString() : text.mid(equals + 1);
}

QString ListBoxLines::GetValue(const QString &name) const
{
    return GetValue(GetNameIndex(name));
}

int ListBoxLines::GetValueAsInt(int row) const
{
    return toIntOrZero(GetValue(row));
}

int ListBoxLines::GetValueAsInt(const QString &name) const
{
    return GetValueAsInt(GetNameIndex(name));
}

std::int64_t ListBoxLines::GetValueAsInt64(int row) const
{
    return toInt64OrZero(GetValue(row));
}

std::int64_t ListBoxLines::GetValueAsInt64(const QString &name) const
{
    return GetValueAsInt64(GetNameIndex(name));
}

double ListBoxLines::GetValueAsFloat(int row) const
{
    return toFloatOrZero(GetValue(row));
}

double ListBoxLines::GetValueAsFloat(const QString &name) const
{
    return GetValueAsFloat(GetNameIndex(name));
}
