#include "EngineTestSupport.h"
#include "ZipEntries.h"

#include "archive/BackupArchiver.h"
#include "components/Kel_files.h"
#include "engine/u_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The run's archive step with the real archiver behind it.
class ArchiveStepTest : public EngineTest
{
protected:
    ArchiveStepTest()
    {
        // Archives get the real time of packing, and old ones are judged against the clock.
        clock.set(QDateTime::currentDateTime());
        settings.options.autoarchive = true;
        settings.options.autoarchivefolder = temp.makeDir(QStringLiteral("archives"));
    }

    QStringList archives() const
    {
        return QDir(settings.options.autoarchivefolder).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
    }

    bool run() { return archiving.Backup(m_source, m_source, m_target); }

    BackupArchiver archiver{settings.options, activityLog, host, state, clock};
    BackupEngine archiving{settings, state, host, activityLog, clock, &archiver};
};

TEST_F(ArchiveStepTest, PacksTheItemFolderWhenTheRunChangedSomething)
{
    settings.options.removeold = true;
    const QString old = temp.writeFile(QStringLiteral("archives/old.zip"), "an archive from long ago");
    const time_t longAgo = static_cast<time_t>(clock.now().toSecsSinceEpoch() - 40 * 86400);
    const timespec times[2] = {{longAgo, 0}, {longAgo, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(old).constData(), times, 0), 0);
    writeAt(sourceFile(QStringLiteral("a.txt")), "first");
    writeAt(sourceFile(QStringLiteral("sub/b.txt")), "second");

    ASSERT_TRUE(run());
    const QString name =
        FolderNameToken(itemFolder()) + u'_' + clock.now().date().toString(QStringLiteral("yyyyMMdd")) + ".zip";
    ASSERT_EQ(archives(), QStringList{name});
    const QString archive = settings.options.autoarchivefolder + u'/' + name;
    const auto entries = readZipEntries(archive);
    EXPECT_EQ(entries.keys(), (QStringList{"a.txt", "sub/b.txt"}));
    EXPECT_EQ(entries.value("sub/b.txt").value("content").toString(), "second");

    const qsizetype ready = messageIndex(messagesStartingWith(QStringLiteral("Backup ready (")).value(0));
    ASSERT_GE(ready, 0);
    EXPECT_EQ(
        log.messages.mid(ready + 1),
        (QStringList{"Creating archive " + archive + "..", "..ready  (" + SizeToText(QFileInfo(archive).size()) + ").",
                     "Checking for old files on " + settings.options.autoarchivefolder + "..", "..1 files removed"}));

    // Nothing copied or deleted: no archive step at all.
    const QByteArray before = readWholeFile(archive);
    log.messages.clear();
    ASSERT_TRUE(run());
    EXPECT_TRUE(messagesStartingWith(QStringLiteral("Creating archive ")).isEmpty());
    EXPECT_EQ(readWholeFile(archive), before);

    // A changed file on the same day updates that day's archive.
    writeAt(sourceFile(QStringLiteral("sub/b.txt")), "second, changed");
    ASSERT_TRUE(run());
    EXPECT_EQ(archives(), QStringList{name});
    EXPECT_EQ(readZipEntries(archive).value("sub/b.txt").value("content").toString(), "second, changed");
}

TEST_F(ArchiveStepTest, NoArchiveAfterAnAbortedRun)
{
    writeAt(sourceFile(QStringLiteral("small.txt")), "copied before the abort");
    writeAt(sourceFile(QStringLiteral("zz-big.bin")), filled(24 << 20, 'b'));
    host.onProcessEvents = [&] {
        if (host.captions[RecordingHost::index(RunHost::Bar::Step)] == QStringLiteral("zz-big.bin"))
            state.abort = true;
    };
    run();
    EXPECT_TRUE(state.abort);
    EXPECT_TRUE(messagesStartingWith(QStringLiteral("Creating archive ")).isEmpty());
    EXPECT_EQ(archives(), QStringList());
}

TEST_F(ArchiveStepTest, MissingArchiveFolderIsReportedAndNothingPacked)
{
    settings.options.autoarchivefolder = temp.filePath(QStringLiteral("nowhere"));
    writeAt(sourceFile(QStringLiteral("a.txt")), "a");
    ASSERT_TRUE(run());
    EXPECT_EQ(log.messages.last(), "Archive folder doesn't exist " + settings.options.autoarchivefolder);
    EXPECT_FALSE(QFileInfo::exists(settings.options.autoarchivefolder));
    EXPECT_TRUE(QDir(temp.path()).entryList({QStringLiteral("*.zip")}, QDir::Files).isEmpty());
}

} // namespace
