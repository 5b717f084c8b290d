#pragma once

// A component font: a QFont with its colour, as the components' fonts carry one. Sizes are kept in
// pixels; the settings text speaks of points at the desktop's standard 96 pixels per inch.

#include "widgets/Colors.h"

#include <QFont>
#include <QString>

struct ComponentFont
{
    QFont font;
    ColorValue color = clWindowText;

    bool operator==(const ComponentFont &other) const { return color == other.color && font == other.font; }
};

// A font named in the program's settings (Tahoma, MS Sans Serif). A name the desktop lacks falls
// back to its sans-serif font; the name itself is kept, so it is written back unchanged.
QFont namedFont(const QString &name, int pixelSize, bool bold = false);
ComponentFont makeComponentFont(const QString &name, int pixelSize, ColorValue color, bool bold = false);
// The application's font in the window-text colour: what a component starts with.
ComponentFont defaultComponentFont();

void setFontName(QFont &font, const QString &name);

// Size in points; a font sized in pixels converts at 96 pixels per inch, rounded half to even.
int fontSizePoints(const QFont &font);
void setFontSizePoints(QFont &font, int points);

// Style as the sum of bold 1, italic 2, underline 4, strike-out 8.
int fontStyleBits(const QFont &font);
void setFontStyleBits(QFont &font, int bits);
