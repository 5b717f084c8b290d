/*
 * Writes and reads a component's look as key=value text. The writer appends one CR LF-ended line
 * per value and spells a font as four prefixed entries. The reader splits the text into lines
 * once, finds keys ignoring case, converts them with textToInteger or textToBoolean, and hands
 * each value to a callback. Every apply call first checks ok(), so after the first failure later
 * calls do nothing and result() keeps that first error.
 */
#include "widgets/LookText.h"

#include <cstdint>
#include <limits>

namespace {

const QString LineEnd = QStringLiteral("\r\n");

QString invalidValue(const QString &text, const QString &kind)
{
    return QStringLiteral("'%1' is not a valid %2 value").arg(text, kind);
}

} // namespace

void LookTextWriter::addInteger(const QString &key, int value)
{
    addString(key, QString::number(value));
}

void LookTextWriter::addBoolean(const QString &key, bool value)
{
    addInteger(key, value ? -1 : 0);
}

void LookTextWriter::addString(const QString &key, const QString &value)
{
    m_text += key + u'=' + value + LineEnd;
}

void LookTextWriter::addFont(const QString &prefix, const ComponentFont &font)
{
    addString(prefix + QStringLiteral("_name"), font.font.family());
    addInteger(prefix + QStringLiteral("_size"), fontSizePoints(font.font));
    addColor(prefix + QStringLiteral("_color"), font.color);
    addInteger(prefix + QStringLiteral("_style"), fontStyleBits(font.font));
}

LookTextReader::LookTextReader(const QString &text)
{
    QString normalized = text;
    // CR LF is folded to LF before splitting, so either line ending works. The trailing line end
    // leaves an empty last line, which has no '=' and is skipped by value.
    normalized.replace(LineEnd, QStringLiteral("\n"));
    m_lines = normalized.split(u'\n');
}

bool LookTextReader::value(const QString &key, QString &value) const
{
    for (const QString &line : m_lines) {
        // The name is everything before the first '=', so a value may itself contain '='. Among
        // lines with the same name, the first wins.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        if (QStringView(line).left(equals).compare(key, Qt::CaseInsensitive) == 0) {
            value = line.mid(equals + 1);
            return true;
        }
    }
    return false;
}

bool LookTextReader::textToInteger(const QString &text, int &value)
{
    QStringView digits(text);
    bool negative = false;
    // At most one sign, placed before any hex prefix, as in "-$10".
    if (!digits.isEmpty() && (digits.front() == u'-' || digits.front() == u'+')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    int base = 10;
    if (digits.startsWith(u'$') || digits.startsWith(u'x', Qt::CaseInsensitive)) {
        base = 16;
        digits = digits.mid(1);
    } else if (digits.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        base = 16;
        digits = digits.mid(2);
    }
    // A sign or prefix with no digits, or an empty text, is rejected.
    if (digits.isEmpty())
        return false;
    std::uint64_t magnitude = 0;
    for (const QChar c : digits) {
        const char16_t u = c.toLower().unicode();
        const int digit = u >= u'0' && u <= u'9' ? u - u'0' : u >= u'a' && u <= u'f' ? u - u'a' + 10 : -1;
        if (digit < 0 || digit >= base)
            return false;
        magnitude = magnitude * base + digit;
        // Checked after every digit, so the 64-bit sum can never overflow, and anything above 32
        // bits is refused.
        if (magnitude > 0xFFFFFFFFull)
            return false;
    }
    std::int64_t result = 0;
    if (base == 16) {
        // Hexadecimal spells the 32 bits, so $FF000005 is the system colour it looks like.
        result = std::int32_t(std::uint32_t(magnitude));
    } else {
        result = std::int64_t(magnitude);
        // Decimal must fit in 32 bits signed; the extra 1 lets "-2147483648" through while
        // "2147483648" fails.
        if (result > std::int64_t(std::numeric_limits<std::int32_t>::max()) + (negative ? 1 : 0))
            return false;
    }
    value = int(negative ? -result : result);
    return true;
}

bool LookTextReader::textToBoolean(const QString &text, bool &value)
{
    // The words are tried before numbers, and any non-zero integer such as "2" reads as true.
    if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (text.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    int number = 0;
    if (!textToInteger(text, number))
        return false;
    value = number != 0;
    return true;
}

void LookTextReader::fail(const QString &message)
{
    m_result.ok = false;
    m_result.error = message;
}

void LookTextReader::applyInteger(const QString &key, const std::function<void(int)> &apply)
{
    if (!ok())
        return;
    QString text;
    // A missing key leaves text empty, which textToInteger rejects, so the error reads "'' is not
    // a valid integer value".
    value(key, text);
    int number = 0;
    if (!textToInteger(text, number)) {
        fail(invalidValue(text, QStringLiteral("integer")));
        return;
    }
    apply(number);
}

void LookTextReader::applyBoolean(const QString &key, const std::function<void(bool)> &apply)
{
    if (!ok())
        return;
    QString text;
    value(key, text);
    bool flag = false;
    if (!textToBoolean(text, flag)) {
        fail(invalidValue(text, QStringLiteral("boolean")));
        return;
    }
    apply(flag);
}

void LookTextReader::applyOrdinal(const QString &key, int count, const QString &invalidMessage,
                                  const std::function<void(int)> &apply)
{
    // The range check runs only once the text is a valid integer; with count 3, only 0, 1 and 2
    // are applied.
    applyInteger(key, [&](int ordinal) {
        if (ordinal < 0 || ordinal >= count)
            fail(invalidMessage);
        else
            apply(ordinal);
    });
}

void LookTextReader::applyFont(const QString &prefix, ComponentFont &font)
{
    if (!ok())
        return;
    QString name;
    value(prefix + QStringLiteral("_name"), name);
    setFontName(font.font, name);
    // The name is set even when a later entry fails. A bad size stops the colour and style from
    // being applied.
    applyInteger(prefix + QStringLiteral("_size"), [&](int points) { setFontSizePoints(font.font, points); });
    applyColor(prefix + QStringLiteral("_color"), [&](ColorValue color) { font.color = color; });
    applyInteger(prefix + QStringLiteral("_style"), [&](int bits) { setFontStyleBits(font.font, bits); });
}
