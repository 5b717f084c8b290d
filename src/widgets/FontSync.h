#pragma once

// What fontSynchronize keeps equal between a component's fonts: family and size, not style or colour.

#include <QFont>

inline void copyFontNameAndSize(QFont &to, const QFont &from)
{
    to.setFamilies(from.families());
    if (from.pixelSize() > 0)
        to.setPixelSize(from.pixelSize());
    else
        to.setPointSizeF(from.pointSizeF());
}
