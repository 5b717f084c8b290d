#include "platform/VisibleText.h"

#include <utility>

namespace {

constexpr char16_t LineSeparator = 0x2028;
constexpr char16_t ParagraphSeparator = 0x2029;
constexpr char16_t ArabicLetterMark = 0x061c;
constexpr char16_t ZeroWidthNoBreakSpace = 0xfeff;

// Shown as nothing, yet they reorder or join what stands around them.
bool isInvisibleFormatting(char16_t ch)
{
    const bool zeroWidthOrMark = ch >= 0x200b && ch <= 0x200f;     // zero-width space, (non-)joiner, LRM, RLM
    const bool embeddingOrOverride = ch >= 0x202a && ch <= 0x202e; // LRE, RLE, PDF, LRO, RLO
    const bool isolate = ch >= 0x2066 && ch <= 0x2069;             // LRI, RLI, FSI, PDI
    return zeroWidthOrMark || embeddingOrOverride || isolate || ch == ArabicLetterMark || ch == ZeroWidthNoBreakSpace;
}

// The characters with an escape of their own letter.
constexpr std::pair<char16_t, char> Lettered[] = {
    {u'\\', '\\'}, {u'\a', 'a'}, {u'\b', 'b'}, {u'\t', 't'}, {u'\n', 'n'}, {u'\v', 'v'}, {u'\f', 'f'}, {u'\r', 'r'},
};

// The escape that shows ch, or an empty text when ch is shown as it is.
QString escapeOf(char16_t ch)
{
    for (const auto &[character, letter] : Lettered) {
        if (ch == character)
            return QStringLiteral("\\") + QLatin1Char(letter);
    }
    if (ch < 0x20 || ch == 0x7f)
        return QStringLiteral("\\x%1").arg(uint(ch), 2, 16, QLatin1Char('0'));
    if ((ch >= 0x80 && ch <= 0x9f) || ch == LineSeparator || ch == ParagraphSeparator || isInvisibleFormatting(ch))
        return QStringLiteral("\\u%1").arg(uint(ch), 4, 16, QLatin1Char('0'));
    return {};
}

} // namespace

QString visibleText(QStringView text)
{
    return visibleText(text, -1);
}

QString visibleText(QStringView text, qsizetype maxLength)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const QString escape = escapeOf(text[i].unicode());
        // A surrogate pair is one character: it is kept or cut whole.
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QStringView piece = escape.isEmpty() ? text.mid(i, pair ? 2 : 1) : QStringView(escape);
        if (maxLength >= 0 && result.size() + piece.size() > maxLength)
            break;
        result += piece;
        i += escape.isEmpty() && pair ? 2 : 1;
    }
    return result;
}

bool isShownAsEscape(char16_t ch)
{
    return !escapeOf(ch).isEmpty();
}
