#pragma once

// The component library's colour values: an RGB colour is blue * 65536 + green * 256 + red; a value
// whose top byte is 0xFF names a system colour, resolved from the desktop's palette when drawn.
// Written as signed 32-bit numbers, system colours are therefore negative.

#include <QColor>
#include <QPalette>

#include <cstdint>

using ColorValue = std::int32_t;

constexpr ColorValue rgbColor(int red, int green, int blue)
{
    return ColorValue(blue) * 65536 + ColorValue(green) * 256 + ColorValue(red);
}

constexpr ColorValue systemColor(int index)
{
    return ColorValue(0xFF000000u | std::uint32_t(index));
}

constexpr bool isSystemColor(ColorValue color)
{
    return (std::uint32_t(color) & 0xFF000000u) == 0xFF000000u;
}

inline constexpr ColorValue clBlack = rgbColor(0, 0, 0);
inline constexpr ColorValue clMaroon = rgbColor(0x80, 0, 0);
inline constexpr ColorValue clGreen = rgbColor(0, 0x80, 0);
inline constexpr ColorValue clOlive = rgbColor(0x80, 0x80, 0);
inline constexpr ColorValue clNavy = rgbColor(0, 0, 0x80);
inline constexpr ColorValue clPurple = rgbColor(0x80, 0, 0x80);
inline constexpr ColorValue clTeal = rgbColor(0, 0x80, 0x80);
inline constexpr ColorValue clGray = rgbColor(0x80, 0x80, 0x80);
inline constexpr ColorValue clSilver = rgbColor(0xC0, 0xC0, 0xC0);
inline constexpr ColorValue clRed = rgbColor(0xFF, 0, 0);
inline constexpr ColorValue clLime = rgbColor(0, 0xFF, 0);
inline constexpr ColorValue clYellow = rgbColor(0xFF, 0xFF, 0);
inline constexpr ColorValue clBlue = rgbColor(0, 0, 0xFF);
inline constexpr ColorValue clFuchsia = rgbColor(0xFF, 0, 0xFF);
inline constexpr ColorValue clAqua = rgbColor(0, 0xFF, 0xFF);
inline constexpr ColorValue clWhite = rgbColor(0xFF, 0xFF, 0xFF);
// No colour at all: a background in clNone is not painted.
inline constexpr ColorValue clNone = 0x1FFFFFFF;

// The desktop's system colours, by their index in the scheme.
inline constexpr ColorValue clScrollBar = systemColor(0);
inline constexpr ColorValue clBackground = systemColor(1);
inline constexpr ColorValue clActiveCaption = systemColor(2);
inline constexpr ColorValue clInactiveCaption = systemColor(3);
inline constexpr ColorValue clMenu = systemColor(4);
inline constexpr ColorValue clWindow = systemColor(5);
inline constexpr ColorValue clWindowFrame = systemColor(6);
inline constexpr ColorValue clMenuText = systemColor(7);
inline constexpr ColorValue clWindowText = systemColor(8);
inline constexpr ColorValue clCaptionText = systemColor(9);
inline constexpr ColorValue clActiveBorder = systemColor(10);
inline constexpr ColorValue clInactiveBorder = systemColor(11);
inline constexpr ColorValue clAppWorkSpace = systemColor(12);
inline constexpr ColorValue clHighlight = systemColor(13);
inline constexpr ColorValue clHighlightText = systemColor(14);
inline constexpr ColorValue clBtnFace = systemColor(15);
inline constexpr ColorValue clBtnShadow = systemColor(16);
inline constexpr ColorValue clGrayText = systemColor(17);
inline constexpr ColorValue clBtnText = systemColor(18);
inline constexpr ColorValue clInactiveCaptionText = systemColor(19);
inline constexpr ColorValue clBtnHighlight = systemColor(20);
inline constexpr ColorValue cl3DDkShadow = systemColor(21);
inline constexpr ColorValue cl3DLight = systemColor(22);
inline constexpr ColorValue clInfoText = systemColor(23);
inline constexpr ColorValue clInfoBk = systemColor(24);
inline constexpr ColorValue clHotLight = systemColor(26);
inline constexpr ColorValue clGradientActiveCaption = systemColor(27);
inline constexpr ColorValue clGradientInactiveCaption = systemColor(28);
inline constexpr ColorValue clMenuHighlight = systemColor(29);
inline constexpr ColorValue clMenuBar = systemColor(30);

// The colour as an RGB value (system colours looked up in the palette; clNone is kept as it is).
ColorValue colorToRGB(ColorValue color, const QPalette &palette);
ColorValue colorToRGB(ColorValue color); // the application's palette

// The colour to paint with; clNone gives a transparent colour.
QColor toQColor(ColorValue color, const QPalette &palette);
QColor toQColor(ColorValue color); // the application's palette

// The colour turned into RGB, then each of red, green and blue replaced by 255 minus itself.
ColorValue invertColor(ColorValue color);

constexpr int redOf(ColorValue rgb)
{
    return rgb & 0xFF;
}
constexpr int greenOf(ColorValue rgb)
{
    return (rgb >> 8) & 0xFF;
}
constexpr int blueOf(ColorValue rgb)
{
    return (rgb >> 16) & 0xFF;
}
