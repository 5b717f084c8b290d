#pragma once

#include <QString>

// Whether the text holds a character that a terminal acts upon or that ends a line for a reader of a
// file: C0 controls, DEL, C1 controls and the Unicode line and paragraph separators.
inline bool hasControlCharacter(const QString &text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029)
            return true;
    }
    return false;
}
