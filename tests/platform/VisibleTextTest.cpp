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

// Characters that show as nothing but reorder or join the text around them: a name holding a right-to-left
// override would turn the rest of the line, the program's own words too, backwards.
TEST(VisibleText, InvisibleCharactersThatReorderOrHideTextBecomeEscapes)
{
    const struct
    {
        char16_t ch;
        bool escaped;
    } cases[] = {
        // The bidirectional embeddings and overrides, with their neighbours.
        {0x2029, true},
        {0x202a, true},
        {0x202b, true},
        {0x202c, true},
        {0x202d, true},
        {0x202e, true},
        {0x202f, false}, // narrow no-break space: it shows as a space
        // The isolates.
        {0x2065, false},
        {0x2066, true},
        {0x2067, true},
        {0x2068, true},
        {0x2069, true},
        {0x206a, false},
        // Zero-width space, non-joiner, joiner and the left-to-right and right-to-left marks.
        {0x200a, false},
        {0x200b, true},
        {0x200c, true},
        {0x200d, true},
        {0x200e, true},
        {0x200f, true},
        {0x2010, false},
        // The Arabic letter mark, and the zero-width no-break space (a byte-order mark inside a name).
        {0x061b, false},
        {0x061c, true},
        {0x061d, false},
        {0xfefe, false},
        {0xfeff, true},
    };
    for (const auto &c : cases) {
        const QString text = QStringLiteral("a") + QChar(c.ch) + QStringLiteral("b");
        const QString escape = QStringLiteral("\\u%1").arg(uint(c.ch), 4, 16, QLatin1Char('0'));
        EXPECT_EQ(visibleText(text), c.escaped ? QStringLiteral("a") + escape + QStringLiteral("b") : text)
            << std::hex << uint(c.ch);
        EXPECT_EQ(isShownAsEscape(c.ch), c.escaped) << std::hex << uint(c.ch);
    }
    // Raw, "report<RLO>txt.exe" shows as "reportexe.txt" and turns the words after it around; escaped, the
    // line reads in its own order.
    EXPECT_EQ(visibleText(QStringLiteral("Copying report\u202etxt.exe done")),
              QStringLiteral("Copying report\\u202etxt.exe done"));
    for (const char16_t ch : {u'\\', u'\n', u'\x1b', u'\x7f', char16_t(0x9b), char16_t(0x2028)})
        EXPECT_TRUE(isShownAsEscape(ch)) << std::hex << uint(ch);
    for (const char16_t ch : {u'a', u' ', char16_t(0xa0), char16_t(0xfffd), char16_t(0xd83d)})
        EXPECT_FALSE(isShownAsEscape(ch)) << std::hex << uint(ch);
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
