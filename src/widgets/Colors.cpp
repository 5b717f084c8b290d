#include "widgets/Colors.h"

#include <QGuiApplication>

#include <array>

namespace {

struct PaletteEntry
{
    int index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The one mapping from the system colours to the desktop's palette. Roles are chosen by what the
// components use each colour for (a face, a frame, a caption band, text).
constexpr std::array<PaletteEntry, 30> PaletteMap{{
    {0, QPalette::Active, QPalette::Midlight},         // clScrollBar
    {1, QPalette::Active, QPalette::Dark},             // clBackground
    {2, QPalette::Active, QPalette::Highlight},        // clActiveCaption
    {3, QPalette::Disabled, QPalette::Highlight},      // clInactiveCaption
    {4, QPalette::Active, QPalette::Window},           // clMenu
    {5, QPalette::Active, QPalette::Base},             // clWindow
    {6, QPalette::Active, QPalette::Shadow},           // clWindowFrame
    {7, QPalette::Active, QPalette::WindowText},       // clMenuText
    {8, QPalette::Active, QPalette::Text},             // clWindowText
    {9, QPalette::Active, QPalette::HighlightedText},  // clCaptionText
    {10, QPalette::Active, QPalette::Mid},             // clActiveBorder
    {11, QPalette::Active, QPalette::Midlight},        // clInactiveBorder
    {12, QPalette::Active, QPalette::Dark},            // clAppWorkSpace
    {13, QPalette::Active, QPalette::Highlight},       // clHighlight
    {14, QPalette::Active, QPalette::HighlightedText}, // clHighlightText
    {15, QPalette::Active, QPalette::Button},          // clBtnFace
    {16, QPalette::Active, QPalette::Dark},            // clBtnShadow
    {17, QPalette::Disabled, QPalette::Text},          // clGrayText
    {18, QPalette::Active, QPalette::ButtonText},      // clBtnText
    {19, QPalette::Inactive, QPalette::WindowText},    // clInactiveCaptionText
    {20, QPalette::Active, QPalette::Light},           // clBtnHighlight
    {21, QPalette::Active, QPalette::Shadow},          // cl3DDkShadow
    {22, QPalette::Active, QPalette::Midlight},        // cl3DLight
    {23, QPalette::Active, QPalette::ToolTipText},     // clInfoText
    {24, QPalette::Active, QPalette::ToolTipBase},     // clInfoBk
    {26, QPalette::Active, QPalette::Link},            // clHotLight
    {27, QPalette::Active, QPalette::Highlight},       // clGradientActiveCaption
    {28, QPalette::Disabled, QPalette::Highlight},     // clGradientInactiveCaption
    {29, QPalette::Active, QPalette::Highlight},       // clMenuHighlight
    {30, QPalette::Active, QPalette::Window},          // clMenuBar
}};

ColorValue fromQColor(const QColor &color)
{
    return rgbColor(color.red(), color.green(), color.blue());
}

} // namespace

ColorValue colorToRGB(ColorValue color, const QPalette &palette)
{
    if (!isSystemColor(color))
        return color;
    const int index = color & 0xFF;
    for (const PaletteEntry &entry : PaletteMap) {
        if (entry.index == index)
            return fromQColor(palette.color(entry.group, entry.role));
    }
    return clBlack; // an index the scheme does not know
}

ColorValue colorToRGB(ColorValue color)
{
    return colorToRGB(color, QGuiApplication::palette());
}

QColor toQColor(ColorValue color, const QPalette &palette)
{
    if (color == clNone)
        return QColor(Qt::transparent);
    const ColorValue rgb = colorToRGB(color, palette);
    return QColor(redOf(rgb), greenOf(rgb), blueOf(rgb));
}

QColor toQColor(ColorValue color)
{
    return toQColor(color, QGuiApplication::palette());
}

ColorValue invertColor(ColorValue color)
{
    const ColorValue rgb = colorToRGB(color);
    return rgbColor(255 - redOf(rgb), 255 - greenOf(rgb), 255 - blueOf(rgb));
}
