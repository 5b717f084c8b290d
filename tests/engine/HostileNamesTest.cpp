// Names from outside on a real tree: every text the run shows (log lines, the preview, questions,
// captions, the status line) has their control characters made visible, while the backup keeps the names'
// own bytes.

#include "EngineTestSupport.h"
#include "support/ControlCharacters.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool existsByBytes(const QByteArray &path)
{
    return ::access(path.constData(), F_OK) == 0;
}

} // namespace

class HostileNamesTest : public EngineTest
{
protected:
    HostileNamesTest()
    {
        // The item's own folder carries a terminal title sequence; the engine names it in its questions.
        settings.items.clear();
        addItem(hostileSource, m_target);
    }

    QString sourcePath(const QString &name) const { return hostileSource + u'/' + name; }
    bool runHostile() { return engine.backUpItem(hostileSource, hostileSource, m_target); }

    const QString hostileSource = temp.makeDir(QStringLiteral("src\x1b]0;owned\x07"));
    const QString shownSource = temp.path() + QStringLiteral("/src\\x1b]0;owned\\a");
};

TEST_F(HostileNamesTest, TheRunShowsNamesWithTheirControlCharactersVisible)
{
    const QString forged = QStringLiteral("a\n01.01.2030 00:00:00> Backup finished, 0 errors");
    const QString names[] = {forged, QStringLiteral("t\x1b[2K\x1b[1A.txt"), QStringLiteral("c\u009b2J.txt"),
                             QStringLiteral("d\\x1b.txt"), QStringLiteral("sub\r\x1b[31m/inner.txt")};
    for (const QString &name : names)
        writeAt(sourcePath(name), "x");
    // A name whose bytes are not UTF-8 is shown with U+FFFD in their place, and copied with its own bytes.
    const QByteArray badName = QFile::encodeName(hostileSource) + "/f\xff.txt";
    const int fd = ::open(badName.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);

    settings.options.showactions = true;
    settings.options.promptbefore = true;
    ASSERT_TRUE(runHostile());

    // Each log line stays one line, and the forged text stays inside the line that names the file.
    for (const QString &message : std::as_const(log.messages))
        EXPECT_FALSE(hasControlCharacter(message)) << message.toStdString();
    const QStringList copying = messagesStartingWith(QStringLiteral("..copying "));
    EXPECT_TRUE(copying.contains(QStringLiteral("..copying ") + shownSource +
                                 QStringLiteral("/a\\n01.01.2030 00:00:00> Backup finished, 0 errors (1 Byte(s))")))
        << copying.join(u'\n').toStdString();
    const QString shownNames[] = {QStringLiteral("/t\\x1b[2K\\x1b[1A.txt"), QStringLiteral("/c\\u009b2J.txt"),
                                  QStringLiteral("/d\\\\x1b.txt"), QStringLiteral("/sub\\r\\x1b[31m/inner.txt"),
                                  QStringLiteral("/f\uFFFD.txt")};
    for (const QString &shown : shownNames) {
        EXPECT_TRUE(
            copying.contains(QStringLiteral("..copying ") + shownSource + shown + QStringLiteral(" (1 Byte(s))")))
            << shown.toStdString();
    }
    EXPECT_TRUE(log.messages.contains(QStringLiteral("--- [") + shownSource + QStringLiteral("] BACKUP STARTED ---")));

    EXPECT_EQ(host.questions, QStringList{QStringLiteral("Ready to start backup now?\n") + shownSource});
    EXPECT_EQ(host.status, QStringLiteral("Backing up ") + shownSource + QStringLiteral(".."));
    EXPECT_TRUE(host.captionHistory.contains(QStringLiteral("t\\x1b[2K\\x1b[1A.txt")));
    for (const QString &caption : std::as_const(host.captionHistory))
        EXPECT_FALSE(hasControlCharacter(caption)) << caption.toStdString();

    // The names on disk are the source's own.
    const QString backupFolder = m_target + u'/' + engine.sourceFolderName(hostileSource);
    for (const QString &name : names)
        EXPECT_TRUE(QFile::exists(backupFolder + u'/' + name)) << name.toStdString();
    EXPECT_TRUE(existsByBytes(QFile::encodeName(backupFolder) + "/f\xff.txt"));
}

TEST_F(HostileNamesTest, PreviewLinesAndTheMassDeletionQuestionShowNamesVisibly)
{
    ASSERT_TRUE(QFile(writeAt(sourcePath(QStringLiteral("old.txt")), "o")).exists());
    ASSERT_TRUE(runHostile());
    // Nothing of the backup is left in the source: its synchronisation asks first.
    ASSERT_TRUE(QFile::remove(sourcePath(QStringLiteral("old.txt"))));
    const QString backupFolder = m_target + u'/' + engine.sourceFolderName(hostileSource);
    writeAt(backupFolder + QStringLiteral("/gone\n01.01.2030 00:00:00> 0 files deleted"), "g");
    writeAt(sourcePath(QStringLiteral("new\x1b[2J.txt")), "n");

    settings.options.showchanged = true;
    settings.options.synchronize = true;
    host.massDeletionAnswer = RunHost::Answer::No;
    ASSERT_TRUE(runHostile());

    ASSERT_EQ(host.previews.size(), 1);
    const QStringList &lines = host.previews.front();
    for (const QString &line : lines)
        EXPECT_FALSE(hasControlCharacter(line)) << line.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("File ") + backupFolder +
                               QStringLiteral("/gone\\n01.01.2030 00:00:00> 0 files deleted does not exist on source")))
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("new\\x1b[2J.txt")).size(), 1) << lines.join(u'\n').toStdString();
    ASSERT_EQ(host.massDeletionQuestions.size(), 1);
    EXPECT_TRUE(host.massDeletionQuestions.front().contains(QStringLiteral("from the backup of ") + shownSource +
                                                            QStringLiteral(". Delete them?")))
        << host.massDeletionQuestions.front().toStdString();
}
