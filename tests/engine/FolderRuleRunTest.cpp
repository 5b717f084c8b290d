// The folder rule before every run: an item that breaks it is skipped before anything is listed, copied
// or deleted, with the rule's sentence in the log, and fails the run.

#include "settings/ItemFolders.h"
#include "support/ChildProcess.h"

#include "EngineTestSupport.h"

#include <QDir>
#include <QFile>

class FolderRuleRunTest : public EngineTest
{
protected:
    void SetUp() override
    {
        // Synchronisation is on and draft.bak matches a mask, so a run that wrongly treated the
        // source as its own backup could delete that file; expectRefused checks that it is still
        // there.
        settings.options.synchronize = true;
        settings.options.enable_filter = true;
        settings.masks.append(QStringLiteral("*.bak"));
        writeAt(sourceFile(QStringLiteral("letter.txt")), "precious");
        writeAt(sourceFile(QStringLiteral("draft.bak")), "kept by the user");
    }

    // The run was refused with this sentence and touched nothing.
    void expectRefused(const QString &target, const QString &sentence)
    {
        // The item's source, and the target passed in, are the same folders the refusal sentence
        // names. A false result, a failed run, the sentence followed by " Skipping." and no
        // "Generating" line together show the item was stopped before any listing.
        EXPECT_FALSE(engine.backUpItem(m_source, m_source, target));
        EXPECT_TRUE(engine.lastRunFailed());
        EXPECT_TRUE(log.messages.contains(sentence + QStringLiteral(" Skipping.")))
            << log.messages.join(u'\n').toStdString();
        EXPECT_TRUE(messagesStartingWith(QStringLiteral("Generating")).isEmpty());
        // Both source files must keep their bytes. Neither one being rewritten or deleted is the
        // visible sign that nothing was copied or synchronised.
        EXPECT_EQ(readWholeFile(sourceFile(QStringLiteral("draft.bak"))), QByteArray("kept by the user"));
        EXPECT_EQ(readWholeFile(sourceFile(QStringLiteral("letter.txt"))), QByteArray("precious"));
    }
};

TEST_F(FolderRuleRunTest, ATargetThatIsTheSourceThroughABindMountIsNeverSynchronised)
{
    // Synchronised as a backup of itself, the source would lose its masked files.
    const QString mirror = temp.makeDir(QStringLiteral("mnt/disk"));
    settings.options.dontcreatedir = true;
    settings.items.clear();
    addItem(m_source, mirror);
    // Through the bind mount, mirror shows the source's own contents under a different path. The
    // two strings never match, so the rule has to see that the folders are the same, and the
    // sentence must name both paths.
    runWithBindMount(m_source, mirror, [&] {
        expectRefused(mirror, QStringLiteral("The target folder ") + mirror +
                                  QStringLiteral(" and the source folder ") + m_source +
                                  QStringLiteral(" lie inside one another."));
    });
}

TEST_F(FolderRuleRunTest, ArchiveFoldersAndLoopsAmongItemsAreRefused)
{
    const QString other = temp.makeDir(QStringLiteral("other"));
    const QString intoOther = temp.makeDir(QStringLiteral("other/from-source"));
    // Each case sets an archive folder or adds other items, and gives the exact sentence the
    // refusal must log.
    const struct
    {
        const char *name;
        QString archiveFolder;
        QStringList otherItems; // source||target
        QString sentence;
    } cases[] = {
        {"archives written into the source",
         m_source + QStringLiteral("/zips"),
         {},
         QStringLiteral("The archive folder ") + m_source + QStringLiteral("/zips and the source folder ") + m_source +
             QStringLiteral(" lie inside one another.")},
        {"archives written into the backup folder",
         itemFolder(),
         {},
         QStringLiteral("The archive folder ") + itemFolder() + QStringLiteral(" and the backup of ") + m_source +
             QStringLiteral(" in ") + m_target + QStringLiteral(" lie inside one another.")},
        {"an item that backs up into this source, this one backing up into its source",
         {},
         {other + QStringLiteral("||") + m_source + QStringLiteral("/from-other")},
         QStringLiteral("The items ") + m_source + QStringLiteral(" and ") + other +
             QStringLiteral(" back up into each other's source folders.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases leave lines behind, and a stale sentence would satisfy the contains check,
        // so the log is cleared for each case.
        log.messages.clear();
        settings.options.autoarchive = !c.archiveFolder.isEmpty();
        settings.options.autoarchivefolder = c.archiveFolder;
        settings.items.clear();
        // In the loop case this item backs up into other/from-source, while the added item backs
        // up other into m_source/from-other. Each one writes into the other's source folder.
        addItem(m_source, c.otherItems.isEmpty() ? m_target : intoOther);
        for (const QString &item : c.otherItems)
            settings.items.append(item + QStringLiteral("||Manual||0:00:00||||"));
        // Column 1 of the first item is its target, so the refusal is checked against the target
        // this case actually chose.
        const QString target = settings.items.getColValue(0, 1);
        expectRefused(target, c.sentence);
        // The target must stay empty as well, so the refusal came before the item wrote anything
        // there.
        EXPECT_TRUE(QDir(target).isEmpty());
    }
}
