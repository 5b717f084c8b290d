/*
 * Text helpers for the file routines: one-based searching, tokenizing and splitting, case mapping,
 * number and size formatting, binary conversion, wildcard matching and fixing path endings. Case
 * mapping covers only ASCII letters and four accented letters, and every case-insensitive helper
 * here goes through lowerText or upperText, so other letters compare exactly. Positions are
 * one-based, with 0 meaning not found.
 */
#include "platform/Conventions.h"
#include "platform/FileRoutines.h"

#include <cstdio>

namespace {

// Blanks and control characters, as the token and field texts are trimmed.
bool isBlankOrControl(QChar ch)
{
    return ch.unicode() <= 0x20;
}

// Unlike QString::trimmed, this strips every code unit up to 0x20, control characters included,
// and nothing above.
QString trimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlankOrControl(text[first]))
        ++first;
    while (last > first && isBlankOrControl(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

QChar lowerChar(QChar ch)
{
    const char16_t c = ch.unicode();
    // The four accented capitals sit 0x20 below their small forms, the same offset as ASCII, so
    // one addition serves both; Å U+00C5 becomes å U+00E5.
    if ((c >= u'A' && c <= u'Z') || c == u'Å' || c == u'Ä' || c == u'Ö' || c == u'Ü')
        return QChar(char16_t(c + 0x20));
    return ch;
}

QChar upperChar(QChar ch)
{
    const char16_t c = ch.unicode();
    if ((c >= u'a' && c <= u'z') || c == u'å' || c == u'ä' || c == u'ö' || c == u'ü')
        return QChar(char16_t(c - 0x20));
    return ch;
}

} // namespace

// A start of 1 or less searches from the beginning, and a match at index 1 returns 2. An empty sub
// or a start past the end gives 0.
int posFrom(const QString &sub, const QString &text, bool ignoreCase, int start)
{
    if (sub.isEmpty() || start > text.size())
        return 0;
    const qsizetype from = start < 2 ? 0 : start - 1;
    const qsizetype found = ignoreCase ? lowerText(text).indexOf(lowerText(sub), from) : text.indexOf(sub, from);
    return found < 0 ? 0 : int(found + 1);
}

int lastPos(const QString &sub, const QString &text, bool ignoreCase)
{
    if (sub.isEmpty())
        return 0;
    const QString t = ignoreCase ? lowerText(text) : text;
    const QString s = ignoreCase ? lowerText(sub) : sub;
    qsizetype last = -1;
    // Steps only one character past each hit, so overlapping matches count: "aa" in "aaa" returns
    // 2.
    for (qsizetype found = t.indexOf(s); found >= 0; found = t.indexOf(s, found + 1))
        last = found;
    return int(last + 1);
}

int firstDelimiterPos(const QString &text, const QString &characters)
{
    if (characters.isEmpty())
        return 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (characters.contains(text[i]))
            return int(i + 1);
    }
    return 0;
}

// Cuts the first token off rest and returns true when a delimiter ended it. With no delimiter
// left, token gets all of rest trimmed, rest is emptied and false is returned, so a loop still
// receives the last token. "a, b" with "," gives "a" and leaves rest as "b".
bool nextToken(QString &rest, QString &token, const QString &delimiters, bool skipLeading)
{
    if (rest.isEmpty() || delimiters.isEmpty())
        return false;
    QString work = rest;
    if (skipLeading) {
        QChar removed;
        // Only a run of different delimiters is skipped; a repeat of the one just removed stops
        // the skip.
        while (!work.isEmpty() && delimiters.contains(work.front())) {
            if (!removed.isNull() && work.front() == removed)
                break; // "::x" keeps one colon: an empty field stays visible
            removed = work.front();
            work.remove(0, 1);
        }
    }
    const int at = firstDelimiterPos(work, delimiters);
    if (at == 0) {
        token = trimBlanks(rest);
        rest.clear();
        return false;
    }
    token = trimBlanks(work.left(at - 1));
    rest = trimBlanks(work.mid(at));
    return true;
}

// Only pieces ended by a separator are added: "a;b;" gives a and b, "a;b" gives only a, and text
// with no separator leaves the list empty.
void splitText(const QString &text, QStringList &list, QChar separator)
{
    list.clear();
    qsizetype start = 0;
    for (qsizetype at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, start)) {
        list.append(text.mid(start, at - start));
        start = at + 1;
    }
}

QString lowerText(const QString &text)
{
    QString out = text;
    for (QChar &ch : out)
        ch = lowerChar(ch);
    return out;
}

QString upperText(const QString &text)
{
    QString out = text;
    for (QChar &ch : out)
        ch = upperChar(ch);
    return out;
}

bool textEquals(const QString &a, const QString &b, bool ignoreCase)
{
    return ignoreCase ? lowerText(a) == lowerText(b) : a == b;
}

// Zeros go between sign and digits, so width 3 and -5 give "-005"; a wider number is never cut.
QString intToTextPadded(int width, std::int64_t value)
{
    // The magnitude as unsigned, so that the smallest 64-bit value has one too.
    const std::uint64_t magnitude = value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value);
    QString digits = QString::number(magnitude);
    if (width > digits.size())
        digits.prepend(QString(width - digits.size(), u'0'));
    return value < 0 ? u'-' + digits : digits;
}

// Below 1024 the number is printed whole. Above that it gets two decimals and the program's
// decimal separator, so 1536 gives "1.50 KB" with that separator in place of the point. Negative
// sizes take the whole-number branch.
QString sizeToText(std::int64_t bytes)
{
    constexpr std::int64_t Kilo = 1024;
    constexpr std::int64_t Mega = Kilo * 1024;
    constexpr std::int64_t Giga = Mega * 1024;
    const char *unit = nullptr;
    double value = 0;
    if (bytes >= Giga) {
        value = double(bytes) / double(Giga);
        unit = "GB";
    } else if (bytes >= Mega) {
        value = double(bytes) / double(Mega);
        unit = "MB";
    } else if (bytes >= Kilo) {
        value = double(bytes) / double(Kilo);
        unit = "KB";
    } else {
        return QString::number(bytes) + QStringLiteral(" Byte(s)");
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f %s", value, unit);
    return QString::fromLatin1(buffer).replace(u'.', DecimalSeparator);
}

// Reads from the right, so "101" gives 5; any character other than '1' counts as 0.
std::int64_t binToInt(const QString &text)
{
    // Places beyond the 64th cannot be held and count as 0.
    std::uint64_t value = 0;
    const qsizetype n = text.size();
    for (qsizetype place = 0; place < n && place < 64; ++place) {
        if (text[n - 1 - place] == u'1')
            value |= std::uint64_t(1) << place;
    }
    return std::int64_t(value);
}

QString intToBin(std::int64_t value)
{
    // A negative value prints as its 64-bit two's complement, so -1 gives 64 ones, which binToInt
    // turns back into -1.
    return QString::number(std::uint64_t(value), 2);
}

// Code units are compared exactly; case-insensitive callers first pass both sides through the same
// case mapping.
bool maskMatches(const QString &mask, const QString &text)
{
    // Greedy scan that returns to the last star and lets it take one more character when the rest fails;
    // earlier stars never need to move again, so this is linear in practice and never exponential.
    const qsizetype m = mask.size();
    const qsizetype n = text.size();
    qsizetype i = 0;
    qsizetype t = 0;
    qsizetype starMask = -1;
    qsizetype starText = 0;
    while (t < n) {
        if (i < m && mask[i] == u'*') {
            starMask = i++;
            starText = t;
        } else if (i < m && (mask[i] == u'?' || mask[i] == text[t])) {
            ++i;
            ++t;
        } else if (starMask >= 0) {
            i = starMask + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (i < m && mask[i] == u'*')
        ++i;
    return i == m;
}

bool maskMatchesText(const QString &mask, const QString &text, bool ignoreCase)
{
    return ignoreCase ? maskMatches(upperText(mask), upperText(text)) : maskMatches(mask, text);
}

// Tries the longest tail of a first, ignoring case, and drops the tail that b begins with: "abcd"
// and "CDef" give "abCDef".
QString joinOverlapping(const QString &a, const QString &b)
{
    const QString lowerA = lowerText(a);
    const QString lowerB = lowerText(b);
    // Once the suffix would be empty the join is a + b anyway.
    for (qsizetype i = 1; i < b.size() && i <= a.size(); ++i) {
        if (lowerB.startsWith(QStringView(lowerA).sliced(i - 1)))
            return a.left(i - 1) + b;
    }
    return a + b;
}

QString ensureTrailingChar(const QString &text, QChar ch)
{
    // An existing slash or backslash counts as a trailing delimiter, so ch is added only after
    // other text; empty text stays empty.
    if (text.isEmpty() || text.endsWith(u'\\') || text.endsWith(u'/'))
        return text;
    return text + ch;
}

QString addBackslash(const QString &text)
{
    if (text.isEmpty() || text.endsWith(u'\\'))
        return text;
    return text + u'\\';
}

QString removeBackslash(const QString &text)
{
    return text.endsWith(u'\\') ? text.left(text.size() - 1) : text;
}

// Cuts at the last dot and adds a dot when extension lacks one: "x.txt" with "bak" or ".bak" gives
// "x.bak", and an empty extension removes it.
QString replaceExtension(const QString &text, const QString &extension)
{
    const qsizetype dot = text.lastIndexOf(u'.');
    const QString stem = dot < 0 ? text : text.left(dot);
    if (!extension.isEmpty() && !extension.startsWith(u'.'))
        return stem + u'.' + extension;
    return stem + extension;
}
