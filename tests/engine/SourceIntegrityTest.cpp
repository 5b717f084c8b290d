// A run backs up the source it started with, all of it and nothing else: not a folder swapped in while it
// runs, not the backup itself reached through a link, not one of two names the backup cannot tell apart.

#include "platform/FolderIdentity.h"
#include "engine/CaseInsensitiveNames.h"
#include "support/ExfatImage.h"

#include "EngineTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

class SourceIntegrityTest : public EngineTest
{
protected:
    void SetUp() override
    {
        settings.options.synchronize = true;
        settings.options.showactions = true;
    }

    QString sourceChangedLine() const
    {
        return QStringLiteral("..source folder [") + m_source +
               QStringLiteral("] is no longer the folder the backup started with (unmounted or replaced)");
    }

    // The source root is taken away and something else put at its path.
    void replaceSource(bool withLink)
    {
        ASSERT_TRUE(QDir().rename(m_source, m_source + QStringLiteral(".before")));
        if (withLink)
            makeLink(temp.makeDir(QStringLiteral("empty mount point")), m_source);
        else
            temp.makeDir(QStringLiteral("source"));
    }
};

// ---- The source root's identity ----------------------------------------------------------------------

TEST_F(SourceIntegrityTest, SourceReplacedBeforeItIsListedFailsTheItemAndDeletesNothing)
{
    for (const bool withLink : {true, false}) {
        SCOPED_TRACE(withLink ? "a link in its place" : "another folder in its place");
        for (int i = 0; i < 20; ++i)
            temp.writeFile(QStringLiteral("source/f%1.txt").arg(i), "x");
        ASSERT_TRUE(backup());
        log.messages.clear();
        log.onMessage = [&](const QString &message) {
            if (message.startsWith(QStringLiteral("Generating source file list")))
                replaceSource(withLink);
        };

        EXPECT_FALSE(backup());
        log.onMessage = nullptr;
        EXPECT_TRUE(engine.lastRunFailed());
        EXPECT_TRUE(log.messages.contains(sourceChangedLine())) << log.messages.join(u'\n').toStdString();
        EXPECT_TRUE(host.massDeletionQuestions.isEmpty());
        EXPECT_EQ(filesBelow(itemFolder()).size(), 20);

        // Back to the real source for the next case.
        ASSERT_TRUE(QFile::remove(m_source) || QDir(m_source).removeRecursively());
        ASSERT_TRUE(QDir().rename(m_source + QStringLiteral(".before"), m_source));
    }
}

TEST_F(SourceIntegrityTest, SourceUnmountedWhileFilesAreCopiedFailsTheItemAndDeletesNothing)
{
    for (int i = 0; i < 120; ++i)
        temp.writeFile(QStringLiteral("source/f%1.txt").arg(i, 3, 10, QChar(u'0')), "x");
    writeAt(targetFile(QStringLiteral("stray.txt")), "only the backup has it");
    bool replaced = false;
    host.onProcessEvents = [&] {
        if (!replaced && host.captions[RecordingHost::index(RunHost::Bar::Overall)].startsWith(
                             QStringLiteral("Checking for changed files (50/"))) {
            replaced = true;
            replaceSource(true);
        }
    };

    EXPECT_TRUE(backup());
    ASSERT_TRUE(replaced);
    EXPECT_TRUE(engine.lastRunFailed());
    EXPECT_TRUE(log.messages.contains(sourceChangedLine())) << log.messages.join(u'\n').toStdString();
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("stray.txt"))), QByteArray("only the backup has it"));
}

// ---- Loops through the backup ------------------------------------------------------------------------

TEST_F(SourceIntegrityTest, LinkFromTheSourceIntoTheBackupIsSkippedNotNestedEveryRun)
{
    temp.writeFile(QStringLiteral("source/a.txt"), "a");
    QDir().mkpath(itemFolder());
    const struct
    {
        const char *name;
        QString target;
    } links[] = {
        {"to-backup", itemFolder()},
        {"to-target", m_target},
        {"to-above", temp.path()}, // holds the target (and the source, which the walk never re-enters anyway)
    };
    for (const auto &link : links)
        makeLink(link.target, sourceFile(QString::fromLatin1(link.name)));

    for (int run = 0; run < 3; ++run) {
        log.messages.clear();
        ASSERT_TRUE(backup());
        EXPECT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();
        for (const auto &link : links) {
            EXPECT_TRUE(log.messages.contains(QStringLiteral("..skipped folder ") +
                                              sourceFile(QString::fromLatin1(link.name)) +
                                              QStringLiteral(": it is the backup folder or holds it")))
                << link.name << " in run " << run;
            EXPECT_FALSE(QFileInfo::exists(targetFile(QString::fromLatin1(link.name)))) << link.name;
        }
    }
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("a.txt"))), QByteArray("a"));
}

// ---- Names the backup cannot tell apart --------------------------------------------------------------

TEST(CaseInsensitiveNames, FoldsLettersOfEveryScriptAndKeepsOtherBytes)
{
    const struct
    {
        std::string path;
        std::string folded;
    } cases[] = {
        {"Docs/Report.TXT", "docs/report.txt"},
        {"Grüße/ÄRGER", "grüße/ärger"},
        {"ДОКУМЕНТЫ/Файл", "документы/файл"},
        {"raw\xff/NAME\xfe", "raw\xff/name\xfe"}, // not UTF-8: ASCII letters only, the bytes kept
        {"1_2-3/.~tmp", "1_2-3/.~tmp"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(foldedPath(c.path), c.folded) << c.path;
}

TEST_F(SourceIntegrityTest, NamesThatCollideOnACaseInsensitiveBackupAreReportedAndNeitherIsTouched)
{
    // This file system tells case apart; the run is told its backup folder does not, as on exFAT.
    engine.setNameCaseProbe([](const QByteArray &) { return NameCase::Insensitive; });
    temp.writeFile(QStringLiteral("source/Report.txt"), "upper");
    temp.writeFile(QStringLiteral("source/report.txt"), "lower");
    temp.writeFile(QStringLiteral("source/Docs/a.txt"), "a");
    temp.writeFile(QStringLiteral("source/docs/a.txt"), "other a");
    temp.writeFile(QStringLiteral("source/plain.txt"), "p");
    // What the backup held from before, under the names as they were then.
    writeAt(targetFile(QStringLiteral("REPORT.TXT")), "earlier");
    writeAt(targetFile(QStringLiteral("docs/a.txt")), "earlier a");

    EXPECT_TRUE(backup());
    EXPECT_TRUE(engine.lastRunFailed());
    const QStringList lines = messagesStartingWith(QStringLiteral("..not backed up: "));
    ASSERT_EQ(lines.size(), 2) << log.messages.join(u'\n').toStdString();
    const auto line = [&](const QString &a, const QString &b) {
        return QStringLiteral("..not backed up: ") + sourceFile(a) + QStringLiteral(" and ") + sourceFile(b) +
               QStringLiteral(" differ only in letter case, which the backup folder does not tell apart");
    };
    for (const QString &name : {QStringLiteral("Report.txt"), QStringLiteral("Docs")}) {
        const QString other = name.toLower();
        EXPECT_TRUE(lines.contains(line(name, other)) || lines.contains(line(other, name))) << name.toStdString();
    }
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("REPORT.TXT"))), QByteArray("earlier"));
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("docs/a.txt"))), QByteArray("earlier a"));
    for (const char *name : {"Report.txt", "report.txt", "Docs"})
        EXPECT_FALSE(QFileInfo::exists(targetFile(QString::fromLatin1(name)))) << name;
    EXPECT_EQ(readWholeFile(targetFile(QStringLiteral("plain.txt"))), QByteArray("p"));
}

TEST_F(SourceIntegrityTest, OnARealExfatBackupOneFileIsNeverOverwrittenByAnotherOrDeleted)
{
    const ExfatImage exfat(temp.makeDir(QStringLiteral("disk")));
    if (!exfat.mounted())
        GTEST_SKIP() << "no exFAT folder here: " << exfat.reason().toStdString();
    // The mount point's own name says nothing about the disk mounted there.
    EXPECT_EQ(folderNameCase(QFile::encodeName(exfat.root())), NameCase::Insensitive);
    settings.items.clear();
    m_target = exfat.root();
    addItem(m_source, m_target);

    // Each name the backup folder lists, with its content read through that name (FUSE keeps what it knows
    // of a file per spelling).
    const auto backedUp = [&] {
        QStringList found;
        for (const QString &name : QDir(itemFolder()).entryList(QDir::Files | QDir::Hidden))
            found << name << QString::fromUtf8(readWholeFile(targetFile(name)));
        return found;
    };
    temp.writeFile(QStringLiteral("source/report.txt"), "first");
    ASSERT_TRUE(backup());
    ASSERT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();

    // Renamed to other letter case and changed: copied over the old name, which is then not deleted.
    ASSERT_TRUE(QFile::remove(sourceFile(QStringLiteral("report.txt"))));
    temp.writeFile(QStringLiteral("source/Report.txt"), "second");
    log.messages.clear();
    ASSERT_TRUE(backup());
    EXPECT_FALSE(engine.lastRunFailed()) << log.messages.join(u'\n').toStdString();
    EXPECT_EQ(backedUp(), (QStringList{QStringLiteral("Report.txt"), QStringLiteral("second")}));

    // Two names for one entry of the backup: neither replaces the other.
    temp.writeFile(QStringLiteral("source/report.txt"), "third!");
    for (int run = 0; run < 2; ++run) {
        log.messages.clear();
        EXPECT_TRUE(backup());
        EXPECT_TRUE(engine.lastRunFailed());
        EXPECT_EQ(messagesStartingWith(QStringLiteral("..not backed up: ")).size(), 1)
            << log.messages.join(u'\n').toStdString();
        EXPECT_EQ(backedUp(), (QStringList{QStringLiteral("Report.txt"), QStringLiteral("second")}));
    }
}
