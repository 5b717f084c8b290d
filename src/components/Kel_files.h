#pragma once

// The component library's small text, path and file-system routines. They keep no state; text results
// are new strings and only the arguments named out or in/out change. Positions are 1-based, 0 = not found.
// What shows a dialog or asks the desktop is in Kel_files_gui.h (GUI library); the component class is
// TKel_files.

#include <QChar>
#include <QString>
#include <QStringList>

#include <cstdint>

// ---- Text helpers -------------------------------------------------------------------------------------

int PosFrom(const QString &sub, const QString &text, bool ignoreCase, int start);
// Overlapping occurrences count: the search goes on one past the previous hit.
int LastPos(const QString &sub, const QString &text, bool ignoreCase);
int FirstDelimiterPos(const QString &text, const QString &characters);
// Splits off the next token at one of the delimiters; true when a delimiter ended the token. With
// skipLeading, leading delimiters are dropped except that a repeated one stops the skipping.
bool NextToken(QString &rest, QString &token, const QString &delimiters, bool skipLeading);
// Adds every piece that a separator follows; the text after the last separator is not added.
void SplitText(const QString &text, QStringList &list, QChar separator);
// ASCII letters plus Å Ä Ö Ü / å ä ö ü; no other character changes.
QString LowerText(const QString &text);
QString UpperText(const QString &text);
bool TextEquals(const QString &a, const QString &b, bool ignoreCase);
QString IntToTextPadded(int width, std::int64_t value);
// "1,50 KB", "2,00 MB", "1,00 GB" or "1023 Byte(s)".
QString SizeToText(std::int64_t bytes);
std::int64_t BinToInt(const QString &text);
// Binary digits, most significant first; "0" for zero, the 64-bit two's complement for negatives.
QString IntToBin(std::int64_t value);
// Wildcards over the whole text, case-sensitive: "*" any run of characters, "?" exactly one.
bool MaskMatches(const QString &mask, const QString &text);
bool MaskMatchesText(const QString &mask, const QString &text, bool ignoreCase);
// a followed by b, sharing the longest end of a that b begins with (only starts below b's length tried).
QString JoinOverlapping(const QString &a, const QString &b);
// Appends ch unless the text is empty or already ends with "\" or "/".
QString EnsureTrailingChar(const QString &text, QChar ch);
QString AddBackslash(const QString &text);
QString RemoveBackslash(const QString &text);
QString ReplaceExtension(const QString &text, const QString &extension);
