// quillstow-run on a tree of hostile names: standard output and the log file hold one line per entry,
// with the names' control characters made visible, so a name can neither forge a line nor drive the
// terminal that shows the output.

#include "RunnerFixture.h"
#include "support/ControlCharacters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

class RunnerHostileNamesTest : public RunnerFixture
{
};

const QString Forged = QStringLiteral("a\n01.01.2030 00:00:00> Backup finished, 0 errors");

} // namespace

TEST_F(RunnerHostileNamesTest, OutputAndLogFileHoldOneLinePerEntryWithTheNamesVisible)
{
    addItem(QStringLiteral("one"));
    addItem(QStringLiteral("two\x1b]0;owned\x07"));
    m_settings.options.savelog = true;
    m_settings.options.showactions = true;
    m_settings.options.showchanged = true;
    save();
    const QString names[] = {Forged, QStringLiteral("t\x1b[2K\x1b[1AInstaller signature verified OK"),
                             QStringLiteral("c\u009b2J"), QStringLiteral("r\rcarriage"),
                             // Shown raw, an override turns the rest of the line around, the program's own words too.
                             QStringLiteral("report\u202Etxt.exe"), QStringLiteral("iso\u2067late\u2069"),
                             QStringLiteral("zero\u200Bwidth\uFEFF")};
    for (const QString &name : names)
        temp.writeFile(QStringLiteral("source/one/") + name, "x");
    // An existing backup folder: the preview names each new file.
    QDir().mkpath(backup(QStringLiteral("one"), QString()));

    const Outcome outcome = run(withSettings({QStringLiteral("--item"), QStringLiteral("1"), QStringLiteral("--yes")}));
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    for (const QString &name : names)
        EXPECT_EQ(readWholeFile(backup(QStringLiteral("one"), name)), QByteArray("x")) << name.toStdString();

    const QStringList out = outcome.out.split(u'\n');
    ASSERT_TRUE(out.last().isEmpty());
    QStringList logLines;
    QStringList preview;
    for (const QString &line : out.mid(0, out.size() - 1)) {
        EXPECT_FALSE(hasControlCharacter(line)) << line.toStdString();
        EXPECT_FALSE(line.startsWith(QStringLiteral("01.01.2030"))) << line.toStdString();
        (line == u"Change(s):" || line.startsWith(QStringLiteral("  ")) ? preview : logLines).append(line);
    }
    // The log file holds the same lines, each ended by CR LF and nothing else breaking it.
    const QStringList fileLines = QString::fromUtf8(readWholeFile(temp.filePath(QStringLiteral("data/Quillstow.log"))))
                                      .split(QStringLiteral("\r\n"));
    ASSERT_TRUE(fileLines.last().isEmpty());
    EXPECT_EQ(fileLines.mid(0, fileLines.size() - 1), logLines);

    const QString folder = source(QStringLiteral("one"));
    const QString shown[] = {QStringLiteral("a\\n01.01.2030 00:00:00> Backup finished, 0 errors"),
                             QStringLiteral("t\\x1b[2K\\x1b[1AInstaller signature verified OK"),
                             QStringLiteral("c\\u009b2J"),
                             QStringLiteral("r\\rcarriage"),
                             QStringLiteral("report\\u202etxt.exe"),
                             QStringLiteral("iso\\u2067late\\u2069"),
                             QStringLiteral("zero\\u200bwidth\\ufeff")};
    for (const QString &name : shown) {
        EXPECT_TRUE(
            logLines.filter(QStringLiteral("> ..copying ") + folder + u'/' + name + QStringLiteral(" (1 Byte(s))"))
                .size() == 1)
            << name.toStdString();
        EXPECT_EQ(preview.filter(folder + u'/' + name + u' ').size(), 1) << name.toStdString();
    }

    // The item list on the terminal.
    const Outcome list = run(withSettings({QStringLiteral("--list")}));
    EXPECT_EQ(list.exitCode, 0);
    const QStringList items = list.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(items.size(), 2) << list.out.toStdString();
    EXPECT_TRUE(
        items[1].startsWith(QStringLiteral("2\t") + temp.filePath(QStringLiteral("source/two\\x1b]0;owned\\a\t"))))
        << items[1].toStdString();
}
