/*
 * Checks the text helpers used on file names: one-based search positions, token splitting and case
 * folding limited to a few letters. It also checks number formatting and parsing, size text with a
 * comma decimal mark, wildcard masks, joining paths that overlap, trailing delimiters and
 * extension replacement. Each check calls the helper directly or runs a table of cases, and
 * compares the result with the expected string or position, where 0 means not found.
 */
#include "platform/FileRoutines.h"

#include <gtest/gtest.h>

namespace {

// Builds a QString from UTF-8 so literals with umlauts keep their letters.
QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(FileRoutinesText, PositionsAreOneBased)
{
    // A start below 1 is treated as 1, and a start past the end gives 0. Ignoring case also
    // matches Ä with ä. An empty needle or an empty text gives 0.
    const struct
    {
        const char *sub;
        const char *text;
        bool ignoreCase;
        int start;
        int expected;
    } cases[] = {
        {"b", "abcb", false, 3, 4}, {"b", "abcb", false, 0, 2}, {"b", "abcb", false, -5, 2}, {"b", "abcb", false, 4, 4},
        {"b", "abcb", false, 5, 0}, {"B", "abcb", false, 1, 0}, {"B", "abcb", true, 3, 4},   {"Ä", "xä", true, 1, 2},
        {"", "abc", false, 1, 0},   {"x", "", false, 1, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(posFrom(q(c.sub), q(c.text), c.ignoreCase, c.start), c.expected) << c.sub << " in " << c.text;

    EXPECT_EQ(lastPos(q("aa"), q("aaaa"), false), 3); // overlapping hits count
    // Case is ignored, so the second "ab", at position 4, is the last hit.
    EXPECT_EQ(lastPos(q("AB"), q("abxab"), true), 4);
    EXPECT_EQ(lastPos(q("z"), q("abc"), false), 0);

    // The result is the first position holding any of the delimiter characters: ":" at 2 comes
    // before ";" at 4.
    EXPECT_EQ(firstDelimiterPos(q("a:b;c"), q(";:")), 2);
    EXPECT_EQ(firstDelimiterPos(q("abc"), q(";")), 0);
    EXPECT_EQ(firstDelimiterPos(QString(), q(";")), 0);
    EXPECT_EQ(firstDelimiterPos(q("a;b"), QString()), 0);
}

TEST(FileRoutinesText, NextTokenSplitsAndTrims)
{
    QString rest = q("  12 : 30 :00");
    QString token = q("unchanged");
    // Token and rest are both trimmed at their ends only, so the space inside "30 :00" stays.
    EXPECT_TRUE(nextToken(rest, token, q(":"), true));
    EXPECT_EQ(token, q("12"));
    EXPECT_EQ(rest, q("30 :00"));

    // Skipping leading delimiters stops at a repeated one, so an empty field shows.
    rest = q("::5:6");
    EXPECT_TRUE(nextToken(rest, token, q(":"), true));
    EXPECT_EQ(token, QString());
    EXPECT_EQ(rest, q("5:6"));
    rest = q(":;5:6");
    EXPECT_TRUE(nextToken(rest, token, q(":;"), true));
    EXPECT_EQ(token, q("5"));

    rest = q(" last\t");
    // With no delimiter, the whole text trimmed of spaces and tab becomes the token, the rest
    // empties and the result is false.
    EXPECT_FALSE(nextToken(rest, token, q(":"), true));
    EXPECT_EQ(token, q("last"));
    EXPECT_TRUE(rest.isEmpty());

    rest = QString();
    token = q("kept");
    // An empty text returns false and leaves the token as it was.
    EXPECT_FALSE(nextToken(rest, token, q(":"), true));
    EXPECT_EQ(token, q("kept"));
}

TEST(FileRoutinesText, SplitTextKeepsOnlyPiecesFollowedBySeparator)
{
    QStringList list{q("old")};
    // The list is replaced, and the final "c", with no separator after it, is dropped.
    splitText(q("a;b;c"), list, u';');
    EXPECT_EQ(list, QStringList({q("a"), q("b")}));
    splitText(q("a;b;c;"), list, u';');
    EXPECT_EQ(list, QStringList({q("a"), q("b"), q("c")}));
    splitText(q(";;"), list, u';');
    // Two separators give two empty pieces.
    EXPECT_EQ(list, QStringList({QString(), QString()}));
    splitText(q("*.bak"), list, u';');
    EXPECT_TRUE(list.isEmpty());
}

TEST(FileRoutinesText, CaseFoldingTouchesOnlyAsciiAndFourLetters)
{
    // Besides ASCII, only Å, Ä, Ö and Ü change case; É, é, Ω and ω stay as they are.
    EXPECT_EQ(lowerText(q("ABC xyz ÅÄÖÜ É Ω 1")), q("abc xyz åäöü É Ω 1"));
    EXPECT_EQ(upperText(q("abc XYZ åäöü é ω 1")), q("ABC XYZ ÅÄÖÜ é ω 1"));
    EXPECT_TRUE(textEquals(q("C:\\Data"), q("c:\\DATA"), true));
    EXPECT_FALSE(textEquals(q("C:\\Data"), q("c:\\DATA"), false));
    // So a case-insensitive comparison still tells É from é.
    EXPECT_FALSE(textEquals(q("É"), q("é"), true));
}

TEST(FileRoutinesText, NumbersAsText)
{
    // Zeros pad the digits to the width, and a sign goes in front without counting: width 4 gives
    // "-0007".
    EXPECT_EQ(intToTextPadded(4, 7), q("0007"));
    EXPECT_EQ(intToTextPadded(4, -7), q("-0007"));
    EXPECT_EQ(intToTextPadded(0, -7), q("-7"));
    // A number wider than the width is never cut.
    EXPECT_EQ(intToTextPadded(2, 12345), q("12345"));
    // The most negative 64-bit value, which has no positive counterpart, must still print.
    EXPECT_EQ(intToTextPadded(1, INT64_MIN), q("-9223372036854775808"));

    EXPECT_EQ(binToInt(q("1011")), 11);
    EXPECT_EQ(binToInt(q("1x1")), 5); // anything but "1" counts as 0
    EXPECT_EQ(binToInt(QString()), 0);
    EXPECT_EQ(binToInt(q("1") + QString(64, u'0')), 0); // the 65th place cannot be held
    // The round trip includes -1 and INT64_MIN, so negatives must come out as at most 64 digits
    // that binToInt reads back.
    for (std::int64_t v : {std::int64_t(0), std::int64_t(1), std::int64_t(1234567), std::int64_t(-1), INT64_MIN})
        EXPECT_EQ(binToInt(intToBin(v)), v) << v;
    // Zero is written as a single digit.
    EXPECT_EQ(intToBin(0), q("0"));
    EXPECT_EQ(intToBin(10), q("1010"));
}

TEST(FileRoutinesText, SizeToTextUsesTheComma)
{
    // Counts below 1024 print as bytes; larger ones are divided by 1024 per unit and shown with
    // two decimals and a comma. 1048575 is 1023.999 KB and shows as "1024,00 KB", because MB
    // starts only at 1048576. -1 stays in bytes.
    const struct
    {
        std::int64_t bytes;
        const char *text;
    } cases[] = {
        {0, "0 Byte(s)"},        {1023, "1023 Byte(s)"},
        {1024, "1,00 KB"},       {1536, "1,50 KB"},
        {1048575, "1024,00 KB"}, {1048576, "1,00 MB"},
        {1073741824, "1,00 GB"}, {5LL * 1073741824 + 536870912, "5,50 GB"},
        {-1, "-1 Byte(s)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sizeToText(c.bytes), q(c.text)) << c.bytes;
}

TEST(FileRoutinesText, MaskMatchesWithBacktracking)
{
    // '*' takes any run of characters, including none, and '?' takes exactly one. A '*' tries
    // later positions when the rest fails, yet "AB*A" rejects "ABCAB" because the text must end
    // right after the final A. The long run of a's with no b must still finish and answer false.
    const struct
    {
        const char *mask;
        const char *text;
        bool matches;
    } cases[] = {
        {"*.BAK", "C:\\X\\A.BAK", true},
        {"*.BAK", "C:\\A.BAK\\B.BAK", true}, // a later ".BAK" ends the text
        {"*.BAK", "C:\\A.BAK\\B.TXT", false},
        {"*.~*", "C:\\A.~TMP", true},
        {"*.?", "X.Y", true},
        {"*.?", "X.YZ", false},
        {"AB*A", "ABCA", true},
        {"AB*A", "ABCAB", false},
        {"A?C", "ABC", true},
        {"A?C", "AC", false},
        {"*", "anything at all", true},
        {"*", "", true},
        {"", "", true},
        {"", "x", false},
        {"a*b*c", "axxbyybzzc", true},
        {"a*b*c", "axxbyybzz", false},
        {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"ABC", "abc", false}, // case-sensitive: callers fold case
        {"*.bak", "A.BAK", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(maskMatches(q(c.mask), q(c.text)), c.matches) << c.mask << " on " << c.text;

    // maskMatchesText folds case only when asked, and that folding covers Ä as well.
    EXPECT_TRUE(maskMatchesText(q("*.bak"), q("C:\\A.BAK"), true));
    EXPECT_FALSE(maskMatchesText(q("*.bak"), q("C:\\A.BAK"), false));
    EXPECT_TRUE(maskMatchesText(q("*.zip"), q("/ä/ÄRCHIV.ZIP"), true));
}

TEST(FileRoutinesText, JoinOverlapping)
{
    // An end of the first text that equals the start of the second is written only once.
    EXPECT_EQ(joinOverlapping(q("x\\app"), q("app\\y")), q("x\\app\\y"));
    // The overlap is found ignoring case, and the second text's spelling wins: "App/" becomes
    // "app/".
    EXPECT_EQ(joinOverlapping(q("/data/App/"), q("app/notes.txt")), q("/data/app/notes.txt"));
    // Only starts below the second text's length are tried.
    EXPECT_EQ(joinOverlapping(q("C:\\data\\app"), q("app\\x")), q("C:\\data\\appapp\\x"));
    // With no overlap the texts are simply joined. An empty side gives the other side unchanged.
    EXPECT_EQ(joinOverlapping(q("/tmp/"), q("notes.txt")), q("/tmp/notes.txt"));
    EXPECT_EQ(joinOverlapping(QString(), q("b")), q("b"));
    EXPECT_EQ(joinOverlapping(q("a"), QString()), q("a"));
}

TEST(FileRoutinesText, TrailingDelimitersAndExtensions)
{
    // Either slash counts as a trailing delimiter, so nothing is added. An empty text stays empty.
    EXPECT_EQ(ensureTrailingChar(q("C:/x/"), u'\\'), q("C:/x/"));
    EXPECT_EQ(ensureTrailingChar(q("/x\\"), u'/'), q("/x\\"));
    EXPECT_EQ(ensureTrailingChar(q("/x"), u'/'), q("/x/"));
    EXPECT_EQ(ensureTrailingChar(QString(), u'/'), QString());
    // addBackslash counts only a backslash, so a path ending in "/" still gets one.
    EXPECT_EQ(addBackslash(q("C:/x/")), q("C:/x/\\"));
    EXPECT_EQ(addBackslash(q("C:\\x\\")), q("C:\\x\\"));
    EXPECT_EQ(addBackslash(QString()), QString());
    EXPECT_EQ(removeBackslash(q("C:\\x\\")), q("C:\\x"));
    // removeBackslash takes off one backslash only, and never a slash.
    EXPECT_EQ(removeBackslash(q("C:\\x\\\\")), q("C:\\x\\"));
    EXPECT_EQ(removeBackslash(q("/x/")), q("/x/"));

    // The extension may be given with or without its dot, and an empty one removes the old
    // extension. A text with no dot gets one added. Only the part after the last dot is replaced.
    const struct
    {
        const char *text;
        const char *extension;
        const char *expected;
    } cases[] = {
        {"a/b.txt", "log", "a/b.log"},
        {"a/b.txt", ".log", "a/b.log"},
        {"a/b.txt", "", "a/b"},
        {"a/b", "log", "a/b.log"},
        {"a.d/b", "log", "a.log"}, // the last "." of the whole text
        {"a/b.tar.gz", "zip", "a/b.tar.zip"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(replaceExtension(q(c.text), q(c.extension)), q(c.expected)) << c.text;
}
