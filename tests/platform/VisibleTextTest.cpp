#include "platform/VisibleText.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

TEST(VisibleText, ControlCharactersAndBackslashesBecomeEscapes)
{
    const struct
    {
        QString text;
        QString shown;
    } cases[] = {
        {QStringLiteral("plain name.txt"), QStringLiteral("plain name.txt")},
        {QString(), QString()},
        // A name that would start a forged log line.
        {QStringLiteral("a\n01.01.2030 00:00:00> Backup finished, 0 errors"),
         QStringLiteral("a\\n01.01.2030 00:00:00> Backup finished, 0 errors")},
        // A terminal's window title, an erased line, a bell.
        {QStringLiteral("x\x1b]0;owned\x07\x1b[2K"), QStringLiteral("x\\x1b]0;owned\\a\\x1b[2K")},
        {QStringLiteral("\a\b\t\n\v\f\r"), QStringLiteral("\\a\\b\\t\\n\\v\\f\\r")},
        {QString(QChar(0)) + QStringLiteral("\x01\x1f\x7f"), QStringLiteral("\\x00\\x01\\x1f\\x7f")},
        // A backslash in a name is doubled, so that it never reads as an escape.
        {QStringLiteral("d\\x1b"), QStringLiteral("d\\\\x1b")},
        {QStringLiteral("\\"), QStringLiteral("\\\\")},
        // C1 controls: CSI, NEL; the Unicode line and paragraph separators.
        {QStringLiteral("c\u009b2J\u0085\u0080\u009f"), QStringLiteral("c\\u009b2J\\u0085\\u0080\\u009f")},
        {QStringLiteral("p\u2028q\u2029"), QStringLiteral("p\\u2028q\\u2029")},
        // Printable text stays, whatever its script: the first character past the C1 range, letters,
        // a surrogate pair, and U+FFFD, which stands for bytes of a name that are not UTF-8.
        {QStringLiteral("\u00a0Grüße Ωμέγα \U0001F600 \uFFFD"), QStringLiteral("\u00a0Grüße Ωμέγα \U0001F600 \uFFFD")},
        {QStringLiteral("~ \" ' ` $ %"), QStringLiteral("~ \" ' ` $ %")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(visibleText(c.text), c.shown);
}

TEST(VisibleText, ACutNeverSplitsAnEscapeOrACharacter)
{
    const QString text = QStringLiteral("ab\x1b\U0001F600z");
    const struct
    {
        qsizetype maxLength;
        QString shown;
    } cases[] = {
        {0, QString()},
        {2, QStringLiteral("ab")},
        {5, QStringLiteral("ab")}, // "\x1b" needs four
        {6, QStringLiteral("ab\\x1b")},
        {7, QStringLiteral("ab\\x1b")}, // the pair needs two
        {8, QStringLiteral("ab\\x1b\U0001F600")},
        {9, QStringLiteral("ab\\x1b\U0001F600z")},
        {100, QStringLiteral("ab\\x1b\U0001F600z")},
        {-1, QStringLiteral("ab\\x1b\U0001F600z")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(visibleText(text, c.maxLength), c.shown) << c.maxLength;
}
