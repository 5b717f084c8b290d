/*
 * Keeps an INI file as its raw lines and parses each line again on every query, so lines no write
 * touches are kept as they were. The constructor turns CR LF and lone CR into line breaks and
 * splits the text, and text() joins the lines with CR LF. Lookups scan from the top and track
 * whether the current section matches, so the first matching key wins. writeString replaces the
 * first matching line, or else inserts into the first matching section or appends a new section.
 * The typed readers and writers pass through readInteger and writeString.
 */
#include "settings/IniDocument.h"

#include "platform/Conventions.h"

#include <limits>

namespace {

struct IniLine
{
    enum class Kind
    {
        // Blank lines, comments and lines with no "=" or no closing "]".
        Other,
        Section,
        Entry,
    };
    Kind kind = Kind::Other;
    QString name;
    QString value;
};

IniLine parseLine(const QString &line)
{
    const QString text = line.trimmed();
    if (text.startsWith(u'[')) {
        // Everything up to the last "]" is the name, so "[a]b]" names section "a]b". A line "[a"
        // with no "]" is Other.
        const qsizetype close = text.lastIndexOf(u']');
        if (close < 0)
            return {};
        return {IniLine::Kind::Section, text.mid(1, close - 1).trimmed(), {}};
    }
    // Only ";" starts a comment; a "#" line that holds "=" parses as an entry.
    if (text.startsWith(u';'))
        return {};
    // The first "=" splits the line, so "path=a=b" has the name "path" and the value "a=b".
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return {};
    return {IniLine::Kind::Entry, text.left(equals).trimmed(), text.mid(equals + 1).trimmed()};
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

int readIntPart(const IniDocument &document, const QString &section, const QString &key, int defaultValue)
{
    const std::int64_t value = document.readInteger(section, key, defaultValue);
    // A value outside int gives the default rather than a cut-down number, e.g. left=3000000000
    // reads as defaultValue.left().
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return defaultValue;
    return static_cast<int>(value);
}

} // namespace

IniDocument::IniDocument(const QString &text)
{
    QString normalized = text;
    // CR LF must be replaced first; replacing lone CR first would turn each CR LF into two breaks
    // and add blank lines.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    m_lines = normalized.split(u'\n');
    // A final line end leaves an empty last element. Dropping it keeps "a\r\n" as ["a"], which
    // text() writes back as "a\r\n" and not with an extra blank line. An empty text gives no
    // lines.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

QString IniDocument::text() const
{
    QString out;
    for (const QString &line : m_lines)
        out += line + QStringLiteral("\r\n");
    return out;
}

QStringList IniDocument::sections() const
{
    QStringList names;
    for (const QString &line : m_lines) {
        const IniLine parsed = parseLine(line);
        if (parsed.kind == IniLine::Kind::Section)
            names.append(parsed.name);
    }
    return names;
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    // The flag is set again at every section header, so a key under a later repeat of the section
    // is still found.
    bool inSection = false;
    for (const QString &line : m_lines) {
        const IniLine parsed = parseLine(line);
        if (parsed.kind == IniLine::Kind::Section)
            inSection = sameName(parsed.name, section);
        else if (inSection && parsed.kind == IniLine::Kind::Entry && sameName(parsed.name, key))
            return parsed.value;
    }
    return std::nullopt;
}

void IniDocument::writeString(const QString &section, const QString &key, const QString &value)
{
    // A line break inside a value would start a line of its own and could add keys or sections.
    QString oneLine = value;
    oneLine.replace(u'\r', u' ');
    oneLine.replace(u'\n', u' ');

    bool inSection = false;
    // insertAt is set only inside the first matching section. An existing key in a later duplicate
    // section is still replaced, because the scan runs on. Example: "[A]", "x=1", "", ";c", "[B]"
    // with y written to A puts "y=…" right after "x=1".
    int sectionsSeen = 0;
    qsizetype insertAt = -1;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const IniLine parsed = parseLine(m_lines.at(i));
        if (parsed.kind == IniLine::Kind::Section) {
            inSection = sameName(parsed.name, section);
            if (inSection && ++sectionsSeen == 1)
                insertAt = i + 1;
        } else if (inSection && parsed.kind == IniLine::Kind::Entry) {
            if (sameName(parsed.name, key)) {
                // The key keeps its stored spelling and case; blanks around "=" are dropped.
                m_lines[i] = parsed.name + u'=' + oneLine;
                return;
            }
            // A new key goes after the last entry of the section, before blank lines and comments that
            // lead to the next section.
            if (sectionsSeen == 1)
                insertAt = i + 1;
        }
    }
    if (insertAt >= 0) {
        m_lines.insert(insertAt, key + u'=' + oneLine);
        return;
    }
    // A blank line goes before the new section unless the file already ends with one.
    if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
        m_lines.append(QString());
    m_lines.append(u'[' + section + u']');
    m_lines.append(key + u'=' + oneLine);
}

QString IniDocument::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    return value(section, key).value_or(defaultValue);
}

std::int64_t IniDocument::readInteger(const QString &section, const QString &key, std::int64_t defaultValue) const
{
    std::int64_t result = 0;
    const std::optional<QString> text = value(section, key);
    return text && textToIniInteger(*text, result) ? result : defaultValue;
}

bool IniDocument::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    // The default maps to 1 or 0, so "2" reads as true and "yes", which is not an integer, gives
    // the default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double IniDocument::readDateTime(const QString &section, const QString &key, double defaultValue,
                                 const QLocale &locale) const
{
    double days = 0;
    const std::optional<QString> text = value(section, key);
    return text && textToDateTime(*text, days, locale) ? days : defaultValue;
}

QRect IniDocument::readGeometry(const QString &section, const QRect &defaultValue, const QString &keyPrefix) const
{
    return QRect(readIntPart(*this, section, keyPrefix + QStringLiteral("left"), defaultValue.left()),
                 readIntPart(*this, section, keyPrefix + QStringLiteral("top"), defaultValue.top()),
                 readIntPart(*this, section, keyPrefix + QStringLiteral("width"), defaultValue.width()),
                 readIntPart(*this, section, keyPrefix + QStringLiteral("height"), defaultValue.height()));
}

void IniDocument::writeInteger(const QString &section, const QString &key, std::int64_t value)
{
    writeString(section, key, QString::number(value));
}

void IniDocument::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniDocument::writeDateTime(const QString &section, const QString &key, double value, const QLocale &locale)
{
    writeString(section, key, dateTimeToText(value, locale));
}

void IniDocument::writeGeometry(const QString &section, const QRect &bounds, const QString &keyPrefix)
{
    writeInteger(section, keyPrefix + QStringLiteral("left"), bounds.left());
    writeInteger(section, keyPrefix + QStringLiteral("top"), bounds.top());
    writeInteger(section, keyPrefix + QStringLiteral("width"), bounds.width());
    writeInteger(section, keyPrefix + QStringLiteral("height"), bounds.height());
}

bool IniDocument::textToIniInteger(const QString &text, std::int64_t &value)
{
    QStringView digits(text);
    // The sign is stripped only to look for "0x"; a decimal value goes to textToInt64 as the full
    // text, sign included.
    const bool negative = digits.startsWith(u'-');
    if (negative || digits.startsWith(u'+'))
        digits = digits.sliced(1);
    if (!digits.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        return textToInt64(text, value);

    digits = digits.sliced(2);
    if (digits.isEmpty())
        return false;
    // Every character after the prefix must be a hex digit, so "0x1g" or "0x 1" gives false.
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return false;
    }
    bool ok = false;
    const qulonglong magnitude = digits.toULongLong(&ok, 16);
    // The magnitude must fit in a positive int64 before the sign is applied: "0x10" gives 16,
    // "-0xff" gives -255.
    if (!ok || magnitude > static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max()))
        return false;
    value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}
