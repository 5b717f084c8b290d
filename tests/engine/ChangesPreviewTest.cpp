// The preview's summary and its view of the report: grouped by what will happen, sorted by path, a new
// folder's files under it, every report line as it was found.

#include "engine/ChangesPreview.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

QString missingFile(const QString &path)
{
    return QStringLiteral("File ") + path + QStringLiteral(" does not exist on target (read time or size failed)");
}
QString missingFolder(const QString &path)
{
    return QStringLiteral("Directory ") + path + QStringLiteral(" missing from target");
}
QString onlyInBackup(const QString &path)
{
    return QStringLiteral("File ") + path + QStringLiteral(" does not exist on source");
}

// A report in the order a comparison finds it: source entries as listed, then the backup's.
ChangesPreview foundInListingOrder(bool deletes)
{
    ChangesPreview preview(deletes);
    preview.addFileToCopy(missingFile("/src/zeta.txt"), "/src/zeta.txt", 1024 * 1024);
    preview.addFolderToCreate(missingFolder("/src/new"), "/src/new");
    preview.addFileInNewFolder("/src/new/b.txt", 512 * 1024);
    preview.addFolderToCreate(missingFolder("/src/new/inner"), "/src/new/inner");
    preview.addFileInNewFolder("/src/new/inner/c.txt", 0);
    preview.addFileInNewFolder("/src/new/a.txt", 512 * 1024);
    preview.addFileToCopy("Size /src/a-b.txt changed from 1 Byte(s) to 2 Byte(s)", "/src/a-b.txt", 2);
    preview.addFileToCopy(missingFile("/src/a/x.txt"), "/src/a/x.txt", 1024 * 1024 - 2);
    preview.addOnlyInBackup(onlyInBackup("/bk/src/old.txt"), "/bk/src/old.txt");
    preview.addOnlyInBackup(onlyInBackup("/bk/src/gone/f"), "/bk/src/gone/f");
    preview.addOnlyInBackup("Directory /bk/src/gone does not exist on source", "/bk/src/gone");
    return preview;
}

} // namespace

TEST(ChangesPreview, SummaryCountsWhatTheRunWillDo)
{
    const ChangesPreview preview = foundInListingOrder(true);
    // Six files (two of them into the new folder, one into its inner folder) of 3 MB together.
    EXPECT_EQ(preview.summary(),
              QStringLiteral("6 files to copy (3,00 MB), 3 to delete from the backup, 2 folders to create"));
    EXPECT_EQ(foundInListingOrder(false).summary(),
              QStringLiteral("6 files to copy (3,00 MB), 3 only in the backup, kept (synchronisation is off), "
                             "2 folders to create"));

    ChangesPreview one;
    one.addFolderToCreate(missingFolder("/src"), "/src");
    EXPECT_EQ(one.summary(), QStringLiteral("0 files to copy (0 Byte(s)), 0 to delete from the backup, "
                                            "1 folder to create"));
}

TEST(ChangesPreview, LinesAreGroupedSortedAndKeptAsFound)
{
    const ChangesPreview preview = foundInListingOrder(true);
    EXPECT_EQ(preview.arrangedLines(), (QStringList{
                                           "Folders to create:",
                                           missingFolder("/src/new"),
                                           "    /src/new/a.txt",
                                           "    /src/new/b.txt",
                                           missingFolder("/src/new/inner"),
                                           "    /src/new/inner/c.txt",
                                           "",
                                           "Files to copy:",
                                           missingFile("/src/a/x.txt"),
                                           "Size /src/a-b.txt changed from 1 Byte(s) to 2 Byte(s)",
                                           missingFile("/src/zeta.txt"),
                                           "",
                                           "To delete from the backup:",
                                           "Directory /bk/src/gone does not exist on source",
                                           onlyInBackup("/bk/src/gone/f"),
                                           onlyInBackup("/bk/src/old.txt"),
                                       }));
    // The report itself is what the comparison found, in its order; files in new folders have no line of it.
    EXPECT_EQ(preview.reportLines(),
              (QStringList{missingFile("/src/zeta.txt"), missingFolder("/src/new"), missingFolder("/src/new/inner"),
                           "Size /src/a-b.txt changed from 1 Byte(s) to 2 Byte(s)", missingFile("/src/a/x.txt"),
                           onlyInBackup("/bk/src/old.txt"), onlyInBackup("/bk/src/gone/f"),
                           "Directory /bk/src/gone does not exist on source"}));
}

TEST(ChangesPreview, AGroupWithNothingInItIsLeftOutAndKeptFilesAreNamedSo)
{
    ChangesPreview kept(false);
    kept.addOnlyInBackup(onlyInBackup("/bk/b"), "/bk/b");
    kept.addOnlyInBackup(onlyInBackup("/bk/a"), "/bk/a");
    EXPECT_EQ(kept.arrangedLines(), (QStringList{"Only in the backup, kept (synchronisation is off):",
                                                 onlyInBackup("/bk/a"), onlyInBackup("/bk/b")}));

    // A file whose folder has no line of its own is still listed, with the copies.
    ChangesPreview orphan;
    orphan.addFileToCopy(missingFile("/src/b"), "/src/b", 1);
    orphan.addFileInNewFolder("/src/masked/a", 1);
    EXPECT_EQ(orphan.arrangedLines(), (QStringList{"Files to copy:", missingFile("/src/b"), "    /src/masked/a"}));
    EXPECT_TRUE(ChangesPreview().isEmpty());
    EXPECT_TRUE(ChangesPreview().arrangedLines().isEmpty());
}
