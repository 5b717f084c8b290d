/*
 * Checks the helpers for translation lines of the form Form.Component.Property=text. They build
 * keys, split a line at its first equals sign and look keys up without regard to case. They also
 * decide which texts need translating, merge loaded translations into the collected lines and
 * append untranslated ones. Lines are written and read as UTF-8 files.
 */
#include "support/QStringPrinter.h"

#include "widgetmodels/LanguageLines.h"
#include "platform/FileRoutines.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(LanguageLines, KeyAndValueSplitAtTheFirstEquals)
{
    EXPECT_EQ(languageKey(QStringLiteral("Form1"), QStringLiteral("Button1"), QStringLiteral("Caption")),
              QStringLiteral("Form1.Button1.Caption"));
    // Only the first equals sign splits, so the value may hold more of them; a line without one
    // has an empty value.
    EXPECT_EQ(languageLineKey(QStringLiteral("F.B.Hint=a=b")), QStringLiteral("F.B.Hint"));
    EXPECT_EQ(languageLineValue(QStringLiteral("F.B.Hint=a=b")), QStringLiteral("a=b"));
    EXPECT_EQ(languageLineValue(QStringLiteral("F.B.Hint")), QString());
    EXPECT_EQ(indexOfLanguageKey({QStringLiteral("A.B.Text=1"), QStringLiteral("F.B.Caption=OK")},
                                 QStringLiteral("f.b.CAPTION")),
              1);
    // A key must match whole, so a prefix finds nothing.
    EXPECT_EQ(indexOfLanguageKey({QStringLiteral("F.B.Caption=OK")}, QStringLiteral("F.B")), -1);
}

TEST(LanguageLines, OnlyRealTextsAreTranslatable)
{
    struct Case
    {
        const char *text;
        bool translatable;
    };
    // Not translatable are empty text, the component's own name in exact case, a lone dash, and
    // anything read as a number, even with a leading space or a $ prefix.
    const Case cases[] = {
        {"Start", true}, {"", false},    {"Button1", false}, {"-", false},      {"42", false},
        {" 7", false},   {"$1F", false}, {"4 items", true},  {"button1", true}, {"--", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isTranslatableText(QString::fromUtf8(c.text), QStringLiteral("Button1")), c.translatable) << c.text;
}

TEST(LanguageLines, LoadedLinesKeepOnlyCollectedKeys)
{
    QStringList collected = {QStringLiteral("Main.Start.Caption=Start"), QStringLiteral("Main.Quit.Caption=Quit"),
                             QStringLiteral("Main.Quit.Hint=Leave")};
    QStringList loaded = {QString(),
                          QStringLiteral("main.start.caption=Starten"), // keys match regardless of case
                          QStringLiteral("Main.Gone.Caption=Weg"),      // no such component
                          QStringLiteral("Main.Quit.Hint=")};
    // Loaded lines with no collected key, and empty ones, are removed. Each match writes its
    // value, even an empty one, into the collected line under the collected key's spelling.
    matchTranslations(loaded, collected);
    EXPECT_EQ(loaded, QStringList({QStringLiteral("main.start.caption=Starten"), QStringLiteral("Main.Quit.Hint=")}));
    EXPECT_EQ(collected, QStringList({QStringLiteral("Main.Start.Caption=Starten"),
                                      QStringLiteral("Main.Quit.Caption=Quit"), QStringLiteral("Main.Quit.Hint=")}));
}

TEST(LanguageLines, AppendingUntranslatedRefusesAKnownFirstKey)
{
    QStringList translations = {QStringLiteral("Main.Start.Caption=Starten")};
    // Empty input appends nothing, and so does a first key already present in any case, even when
    // later lines are new.
    EXPECT_FALSE(appendUnTranslatedLines(translations, {}));
    EXPECT_FALSE(appendUnTranslatedLines(
        translations, {QStringLiteral("MAIN.START.Caption=Start"), QStringLiteral("Main.Quit.Caption=Quit")}));
    EXPECT_EQ(translations.size(), 1);

    EXPECT_TRUE(appendUnTranslatedLines(translations, {QStringLiteral("Main.Quit.Caption=Quit")}));
    EXPECT_EQ(translations,
              QStringList({QStringLiteral("Main.Start.Caption=Starten"), QStringLiteral("Main.Quit.Caption=Quit")}));
}

TEST(TextLinesFile, WritesUtf8WithCrLfAndReadsBack)
{
    TempDir dir;
    const QString file = dir.filePath(QStringLiteral("lines.txt"));
    const QStringList lines = {QStringLiteral("Fenêtre"), QString(), QStringLiteral("x=y")};
    ASSERT_TRUE(writeTextLines(file, lines));
    // Every line, the last and empty ones included, ends in CRLF, and non-ASCII text is stored as
    // UTF-8.
    EXPECT_EQ(readWholeFile(file), QByteArray("Fen\xC3\xAAtre\r\n\r\nx=y\r\n"));
    QStringList read;
    ASSERT_TRUE(readTextLines(file, read));
    EXPECT_EQ(read, lines);

    // Writing fails when the folder does not exist.
    EXPECT_FALSE(writeTextLines(dir.filePath(QStringLiteral("missing/lines.txt")), lines));
}
