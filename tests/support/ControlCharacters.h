#pragma once

#include <QString>

// Whether the text holds a character that a terminal acts upon or that ends a line for a reader of a
// file (C0 controls, DEL, C1 controls, the Unicode line and paragraph separators), or an invisible one
// that reorders or hides the text around it (the bidirectional marks, embeddings, overrides and
// isolates, the zero-width characters and U+FEFF).
inline bool hasControlCharacter(const QString &text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029)
            return true;
        if (c == 0x061c || (c >= 0x200b && c <= 0x200f) || (c >= 0x202a && c <= 0x202e) ||
            (c >= 0x2066 && c <= 0x2069) || c == 0xfeff)
            return true;
    }
    return false;
}
