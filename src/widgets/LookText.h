#pragma once

// The text form of a component's look: key=value lines in the component's fixed order, separated by
// CR LF with a CR LF after the last. Integers and colours are decimal (system colours negative),
// booleans -1 or 0, font styles the sum of bold 1, italic 2, underline 4, strike-out 8.

#include "widgets/ComponentFont.h"

#include <QString>
#include <QStringList>

#include <functional>

struct SettingsResult
{
    bool ok = true;
    QString error; // the conversion error that stopped the reading
};

class LookTextWriter
{
public:
    void addInteger(const QString &key, int value);
    void addColor(const QString &key, ColorValue value) { addInteger(key, value); }
    void addBoolean(const QString &key, bool value);
    void addString(const QString &key, const QString &value);
    // prefix_name, prefix_size, prefix_color, prefix_style.
    void addFont(const QString &prefix, const ComponentFont &font);

    QString text() const { return m_text; }

private:
    QString m_text;
};

// Reads the keys in the order the component applies them. The first missing or unconvertible integer
// or boolean stops the reading: what was applied before it stays applied, nothing after it is.
class LookTextReader
{
public:
    explicit LookTextReader(const QString &text);

    void applyInteger(const QString &key, const std::function<void(int)> &apply);
    void applyColor(const QString &key, const std::function<void(ColorValue)> &apply) { applyInteger(key, apply); }
    void applyBoolean(const QString &key, const std::function<void(bool)> &apply);
    // An ordinal of an enumeration with count values; one outside it stops with invalidMessage.
    void applyOrdinal(const QString &key, int count, const QString &invalidMessage,
                      const std::function<void(int)> &apply);
    // Sets the four font entries directly; a missing name sets an empty name.
    void applyFont(const QString &prefix, ComponentFont &font);

    bool ok() const { return m_result.ok; }
    SettingsResult result() const { return m_result; }

    // The value of the first line whose name matches the key, ignoring case; false when there is none.
    bool value(const QString &key, QString &value) const;

    // Decimal, or hexadecimal after "$", "x" or "0x", with an optional sign.
    static bool textToInteger(const QString &text, int &value);
    // Any integer (0 is false) or the words True and False in any case.
    static bool textToBoolean(const QString &text, bool &value);

private:
    void fail(const QString &message);

    QStringList m_lines;
    SettingsResult m_result;
};
