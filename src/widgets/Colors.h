#pragma once

// The component library's colour values: an RGB colour is blue * 65536 + green * 256 + red; a value
// whose top byte is 0xFF names a system colour, resolved from the desktop's palette when drawn.
// Written as signed 32-bit numbers, system colours are therefore negative.

#include <QColor>
#include <QPalette>

#include <cstdint>

using TColor = std::int32_t;

constexpr TColor rgbColor(int red, int green, int blue)
{
    return TColor(blue) * 65536 + TColor(green) * 256 + TColor(red);
}

constexpr TColor systemColor(int index)
{
    return TColor(0xFF000000u | std::uint32_t(index));
}

constexpr bool isSystemColor(TColor color)
{
    return (std::uint32_t(color) & 0xFF000000u) == 0xFF000000u;
}

inline constexpr TColor clBlack = rgbColor(0, 0, 0);
inline constexpr TColor clMaroon = rgbColor(0x80, 0, 0);
inline constexpr TColor clGreen = rgbColor(0, 0x80, 0);
inline constexpr TColor clOlive = rgbColor(0x80, 0x80, 0);
inline constexpr TColor clNavy = rgbColor(0, 0, 0x80);
inline constexpr TColor clPurple = rgbColor(0x80, 0, 0x80);
inline constexpr TColor clTeal = rgbColor(0, 0x80, 0x80);
inline constexpr TColor clGray = rgbColor(0x80, 0x80, 0x80);
inline constexpr TColor clSilver = rgbColor(0xC0, 0xC0, 0xC0);
inline constexpr TColor clRed = rgbColor(0xFF, 0, 0);
inline constexpr TColor clLime = rgbColor(0, 0xFF, 0);
inline constexpr TColor clYellow = rgbColor(0xFF, 0xFF, 0);
inline constexpr TColor clBlue = rgbColor(0, 0, 0xFF);
inline constexpr TColor clFuchsia = rgbColor(0xFF, 0, 0xFF);
inline constexpr TColor clAqua = rgbColor(0, 0xFF, 0xFF);
inline constexpr TColor clWhite = rgbColor(0xFF, 0xFF, 0xFF);
// No colour at all: a background in clNone is not painted.
inline constexpr TColor clNone = 0x1FFFFFFF;

// The desktop's system colours, by their index in the scheme.
inline constexpr TColor clScrollBar = systemColor(0);
inline constexpr TColor clBackground = systemColor(1);
inline constexpr TColor clActiveCaption = systemColor(2);
inline constexpr TColor clInactiveCaption = systemColor(3);
inline constexpr TColor clMenu = systemColor(4);
inline constexpr TColor clWindow = systemColor(5);
inline constexpr TColor clWindowFrame = systemColor(6);
inline constexpr TColor clMenuText = systemColor(7);
inline constexpr TColor clWindowText = systemColor(8);
inline constexpr TColor clCaptionText = systemColor(9);
inline constexpr TColor clActiveBorder = systemColor(10);
inline constexpr TColor clInactiveBorder = systemColor(11);
inline constexpr TColor clAppWorkSpace = systemColor(12);
inline constexpr TColor clHighlight = systemColor(13);
inline constexpr TColor clHighlightText = systemColor(14);
inline constexpr TColor clBtnFace = systemColor(15);
inline constexpr TColor clBtnShadow = systemColor(16);
inline constexpr TColor clGrayText = systemColor(17);
inline constexpr TColor clBtnText = systemColor(18);
inline constexpr TColor clInactiveCaptionText = systemColor(19);
inline constexpr TColor clBtnHighlight = systemColor(20);
inline constexpr TColor cl3DDkShadow = systemColor(21);
inline constexpr TColor cl3DLight = systemColor(22);
inline constexpr TColor clInfoText = systemColor(23);
inline constexpr TColor clInfoBk = systemColor(24);
inline constexpr TColor clHotLight = systemColor(26);
inline constexpr TColor clGradientActiveCaption = systemColor(27);
inline constexpr TColor clGradientInactiveCaption = systemColor(28);
inline constexpr TColor clMenuHighlight = systemColor(29);
inline constexpr TColor clMenuBar = systemColor(30);

// The colour as an RGB value (system colours looked up in the palette; clNone is kept as it is).
TColor colorToRGB(TColor color, const QPalette &palette);
TColor colorToRGB(TColor color); // the application's palette

// The colour to paint with; clNone gives a transparent colour.
QColor toQColor(TColor color, const QPalette &palette);
QColor toQColor(TColor color); // the application's palette

// The colour turned into RGB, then each of red, green and blue replaced by 255 minus itself.
TColor invertColor(TColor color);

constexpr int redOf(TColor rgb)
{
    return rgb & 0xFF;
}
constexpr int greenOf(TColor rgb)
{
    return (rgb >> 8) & 0xFF;
}
constexpr int blueOf(TColor rgb)
{
    return (rgb >> 16) & 0xFF;
}
