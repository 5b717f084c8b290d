/*
 * Converts between QFont and the component library's font terms: a single name with the system
 * font as fallback, sizes in points held as pixel sizes at 96 pixels per inch, and style as a bit
 * set.
 */
#include "widgets/ComponentFont.h"

#include "platform/Conventions.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace {

// 9 points become 12 pixels; 12 pixels read back as 9 points.
constexpr double PixelsPerPoint = 96.0 / 72.0;

enum StyleBit
{
    Bold = 1,
    Italic = 2,
    Underline = 4,
    StrikeOut = 8
};

} // namespace

void setFontName(QFont &font, const QString &name)
{
    if (name.isEmpty()) {
        font.setFamilies({});
        return;
    }
    QStringList families{name};
    const QString sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    // Skipped when it is the requested family, so it is not listed twice.
    if (!sans.isEmpty() && sans != name)
        families.append(sans);
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
}

QFont namedFont(const QString &name, int pixelSize, bool bold)
{
    QFont font;
    setFontName(font, name);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

ComponentFont makeComponentFont(const QString &name, int pixelSize, ColorValue color, bool bold)
{
    return ComponentFont{namedFont(name, pixelSize, bold), color};
}

ComponentFont defaultComponentFont()
{
    return ComponentFont{QGuiApplication::font(), clWindowText};
}

int fontSizePoints(const QFont &font)
{
    if (font.pixelSize() > 0)
        return int(roundHalfEven(font.pixelSize() / PixelsPerPoint));
    // A font sized in points reports its own point size.
    return font.pointSize();
}

void setFontSizePoints(QFont &font, int points)
{
    // Zero or less leaves the size unchanged; 8 points give 10.67, stored as 11 pixels.
    if (points > 0)
        font.setPixelSize(int(roundHalfEven(points * PixelsPerPoint)));
}

int fontStyleBits(const QFont &font)
{
    return (font.bold() ? Bold : 0) | (font.italic() ? Italic : 0) | (font.underline() ? Underline : 0) |
           (font.strikeOut() ? StrikeOut : 0);
}

void setFontStyleBits(QFont &font, int bits)
{
    // Each bit both sets and clears, so 0 removes all four styles.
    font.setBold(bits & Bold);
    font.setItalic(bits & Italic);
    font.setUnderline(bits & Underline);
    font.setStrikeOut(bits & StrikeOut);
}
