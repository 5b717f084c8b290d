/*
 * Checks that toolTipLines wraps text at a column width and that toolTipText escapes markup.
 * Wrapping breaks after a slash or blank that falls within the width, cuts mid-word when there is
 * none, and keeps the line breaks the text already has.
 */
#include "widgets/ToolTipText.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

TEST(ToolTipText, BreaksLongLinesAfterASlashOrABlankAndNeverTakesMarkup)
{
    const struct
    {
        const char *text;
        int columns;
        const char *lines;
    } cases[] = {
        {"short", 10, "short"},
        {"/home/anna/documents/letters", 12, "/home/anna/\ndocuments/\nletters"},
        {"abcdefghijklmnop", 5, "abcde\nfghij\nklmno\np"},
        {"one two three four", 9, "one two \nthree \nfour"},
        {"first\n\nsecond", 10, "first\n\nsecond"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toolTipLines(QString::fromUtf8(c.text), c.columns), QString::fromUtf8(c.lines)) << c.text;

    // The tags come out escaped, so the tip shows them as plain text instead of bold.
    const QString tip = toolTipText(QStringLiteral("<b>a & b</b>"));
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;a")));
    EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));
}
