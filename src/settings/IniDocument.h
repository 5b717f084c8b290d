#pragma once

// The text of one INI file in the format of the Windows profile functions: "[section]" lines and
// "key=value" lines. Section and key names match without regard to case and blanks around names and
// values do not count; the first matching key wins. Writing a key changes or adds that one line and
// keeps every other line (comments, unknown keys, other sections) as it was.

#include <QLocale>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class IniDocument
{
public:
    IniDocument() = default;
    explicit IniDocument(const QString &text);

    // Lines joined with CR LF, the last one ended too.
    QString text() const;
    qsizetype lineCount() const { return m_lines.size(); }

    // The names of the sections, in file order.
    QStringList sections() const;

    // The whole value, however long: a value cut here would be written back cut at the next save,
    // so a long item would be broken for good. Nothing for a missing key.
    std::optional<QString> value(const QString &section, const QString &key) const;

    // Value forms. A missing key gives the default; so does a malformed number or date-time.
    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // Decimal, or hexadecimal after "0x" or "0X".
    std::int64_t readInteger(const QString &section, const QString &key, std::int64_t defaultValue) const;
    // An integer; anything but 0 is true.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    double readDateTime(const QString &section, const QString &key, double defaultValue,
                        const QLocale &locale = QLocale::system()) const;
    // A window's bounds as four plain integers: keyPrefix + "left", "top", "width", "height".
    QRect readGeometry(const QString &section, const QRect &defaultValue, const QString &keyPrefix = {}) const;

    // Line breaks in a value are written as blanks: the format has no way to keep them.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, std::int64_t value);
    void writeBool(const QString &section, const QString &key, bool value);
    void writeDateTime(const QString &section, const QString &key, double value,
                       const QLocale &locale = QLocale::system());
    void writeGeometry(const QString &section, const QRect &bounds, const QString &keyPrefix = {});

    static bool textToIniInteger(const QString &text, std::int64_t &value);

private:
    QStringList m_lines;
};
