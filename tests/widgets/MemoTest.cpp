/*
 * Tests Memo, a plain-text edit widget: trimming to setMaxLines, FindText with 1-based results,
 * searching lines for several needles, caret line and column access, line insertion, tooltip text
 * for clipped lines and the mouse-over colour. Each test builds its own Memo, fills it with
 * setPlainText or appendPlainText, and reads results back through lineText, Line, Col and the
 * textCursor selection.
 */
#include "widgets/Memo.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace {

// Each line names its own index, so the first line left after trimming shows how many were
// dropped.
QString numbered(int i)
{
    return QStringLiteral("line %1").arg(i);
}

} // namespace

TEST(Memo, MaxLinesKeepsTheLastLinesWhileTheCaretIsAtTheEnd)
{
    Memo memo;
    memo.setMaxLines(100);
    int changes = 0;
    // Expecting 250 changes means one onChange per write, so trimming raises none of its own.
    QObject::connect(&memo, &Memo::onChange, &memo, [&] { ++changes; });
    memo.setPlainText(numbered(0));
    memo.moveCursor(QTextCursor::End);
    for (int i = 1; i < 250; ++i) {
        memo.appendPlainText(numbered(i));
        memo.moveCursor(QTextCursor::End);
    }
    EXPECT_EQ(memo.lineCount(), 100);
    EXPECT_EQ(memo.lineText(0), numbered(150));
    EXPECT_EQ(memo.lineText(99), numbered(249));
    EXPECT_EQ(memo.Line(), 99) << "the caret goes to the end of the text";
    EXPECT_EQ(changes, 250);
}

TEST(Memo, MaxLinesTrimsTheEndWhileTheCaretIsOnTheFirstLines)
{
    Memo memo;
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines << numbered(i);
    memo.setPlainText(lines.join(u'\n'));
    memo.SetPos(3, 2);
    memo.setMaxLines(4);
    EXPECT_EQ(memo.lineCount(), 4);
    EXPECT_EQ(memo.lineText(0), numbered(0));
    EXPECT_EQ(memo.lineText(3), numbered(3));
    EXPECT_EQ(memo.Line(), 0);
    EXPECT_EQ(memo.Col(), 1);
}

TEST(Memo, MaxLinesRefusesOneTwoAndNegative)
{
    Memo memo;
    // Values 1, 2 and negatives all leave the limit at 0, 3 is the smallest value taken, and 0 can
    // be set again.
    for (const int refused : {1, 2, -5}) {
        memo.setMaxLines(refused);
        EXPECT_EQ(memo.maxLines(), 0) << refused;
    }
    memo.setMaxLines(3);
    EXPECT_EQ(memo.maxLines(), 3);
    memo.setMaxLines(0);
    EXPECT_EQ(memo.maxLines(), 0);
}

TEST(Memo, FindText)
{
    Memo memo;
    memo.setPlainText(QStringLiteral("alpha beta\ngamma beta"));

    // Results are 1-based and 0 means no match: "beta" starts at index 6 and comes back as 7.
    EXPECT_EQ(memo.FindText(QStringLiteral("beta"), 1, false), 7);
    EXPECT_EQ(memo.FindText(QStringLiteral("Beta"), 1, false), 0) << "case-sensitive";
    // From position 8 on, counted from there: "eta\ngamma beta" holds "beta" at 11.
    EXPECT_EQ(memo.FindText(QStringLiteral("beta"), 8, false), 11);
    // A start outside 1..length-1 searches the whole text.
    EXPECT_EQ(memo.FindText(QStringLiteral("alpha"), 0, false), 1);
    EXPECT_EQ(memo.FindText(QStringLiteral("alpha"), 500, false), 1);

    EXPECT_EQ(memo.FindText(QStringLiteral("gamma"), 3, true), 10);
    EXPECT_EQ(memo.textCursor().selectionStart(), 11) << "the selection starts at the match";
    // The selection runs on to the end of the text, 21 characters here, not just to the end of
    // "gamma" at 16.
    EXPECT_EQ(memo.textCursor().selectionEnd(), memo.toPlainText().size());

    EXPECT_TRUE(memo.FindText(QStringLiteral("gamma")));
    EXPECT_FALSE(memo.FindText(QStringLiteral("delta")));
}

TEST(Memo, FindLineFromMultiple)
{
    Memo memo;
    memo.setPlainText(QStringLiteral("Copying C:/a\nSkipped C:/b\ncopying C:/b done\nCopying C:/b"));
    EXPECT_EQ(memo.findLineFromMultiple({QStringLiteral("C:/b")}, true, true), 1);
    EXPECT_EQ(memo.findLineFromMultiple({QStringLiteral("Copying"), QStringLiteral("C:/b")}, true, false), 3);
    EXPECT_EQ(memo.findLineFromMultiple({QStringLiteral("Copying"), QStringLiteral("C:/b")}, false, false), 2);
    EXPECT_EQ(memo.findLineFromMultiple({QStringLiteral("Deleting")}, true, true), -1);
    EXPECT_EQ(memo.findLineFromMultiple({}, true, true), -1);
}

TEST(Memo, CaretAndLineOperations)
{
    Memo memo;
    memo.setPlainText(QStringLiteral("one\ntwo\nthree"));
    memo.SetPos(3, 1);
    EXPECT_EQ(memo.Line(), 1);
    EXPECT_EQ(memo.Col(), 3);
    memo.setLine(2);
    EXPECT_EQ(memo.Col(), 3);
    memo.setCol(1);
    EXPECT_EQ(memo.Line(), 2);

    // Insert adds the text as a new line before the given index; an index past the end, such as
    // 99, appends it as the last line.
    memo.Insert(1, QStringLiteral("one and a half"));
    memo.Insert(99, QStringLiteral("four"));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("one\none and a half\ntwo\nthree\nfour"));

    EXPECT_EQ(memo.tabWidth(), 8);
    EXPECT_FALSE(memo.tabChangesFocus());
}

TEST(Memo, ALineWiderThanTheTextAreaGivesItsWholeTextForTheTooltip)
{
    Memo memo;
    memo.setLineWrapMode(QPlainTextEdit::NoWrap);
    memo.resize(200, 100);
    const QString longLine =
        QStringLiteral("File /home/anna/") + QString(60, u'x') + QStringLiteral(" does not exist on source");
    memo.setPlainText(QStringLiteral("short\n") + longLine);
    memo.show();
    const QRect second = memo.cursorRect(QTextCursor(memo.document()->findBlockByNumber(1)));
    const QRect first = memo.cursorRect(QTextCursor(memo.document()->findBlockByNumber(0)));
    // Without wrapping, only the long line runs past the 200-pixel width, so only it yields its
    // whole text.
    EXPECT_EQ(memo.clippedLineText({10, second.center().y()}), longLine);
    EXPECT_EQ(memo.clippedLineText({10, first.center().y()}), QString());
    EXPECT_EQ(memo.clippedLineText({10, 95}), QString()); // below the last line
}

TEST(Memo, HoverTakesMouseOverColourAndGivesItBack)
{
    Memo memo;
    memo.setMouseOverColor(clYellow);
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&memo, &enter);
    EXPECT_EQ(memo.Color(), clYellow);
    EXPECT_EQ(memo.palette().color(QPalette::Base), QColor(Qt::yellow));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&memo, &leave);
    EXPECT_EQ(memo.Color(), clWindow);
}
