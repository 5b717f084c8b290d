#pragma once

// Text from outside (file and folder names, the update server's replies) as the log, a terminal or a
// window shows it: every control character is written as an escape, so such a text can neither end a
// log line early nor send commands to a terminal, and every invisible character that changes how the
// text around it reads is written as an escape too, so a name can neither reverse the program's own
// words beside it nor hide where it ends. The escapes follow `ls -b`, with hexadecimal numbers:
//   \\                        a backslash, so that every backslash in the result starts an escape
//   \a \b \t \n \v \f \r      those C0 controls
//   \xHH                      the other C0 controls and DEL
//   \uHHHH                    C1 controls (U+0080 to U+009F), the line and paragraph separators, the
//                             bidirectional marks, embeddings, overrides and isolates (U+061C, U+200E,
//                             U+200F, U+202A to U+202E, U+2066 to U+2069), the zero-width characters
//                             (U+200B to U+200D) and the zero-width no-break space (U+FEFF)
// Everything else stays as it is, also U+FFFD, which stands for bytes of a name that are not UTF-8.
// Names on disk never pass through here: only the text that shows them.

#include <QString>
#include <QStringView>

QString visibleText(QStringView text);

// The same, at most maxLength characters long: it ends before the first character whose escape (or
// surrogate pair) does not fit whole. A negative maxLength sets no limit.
QString visibleText(QStringView text, qsizetype maxLength);

// Whether visibleText writes ch as an escape; for output forms with escapes of their own (JSON).
bool isShownAsEscape(char16_t ch);
