// The restore window inside the desktop program, driven through its model: browse an item's backup folder
// by folder, pick a date, restore with a file in the way, and the answer to the question about it.

#include "DesktopFixture.h"

#include "engine/RunState.h"
#include "restore/BackupTreeModel.h"
#include "settings/ItemFolders.h"
#include "widgets/ProgressBar.h"
#include "windows/MainWindow.h"
#include "windows/RestoreWindow.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QTimer>
#include <QFile>
#include <QTreeView>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

std::int64_t at(int day, int hour)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0)).toSecsSinceEpoch();
}

void setModified(const QString &path, std::int64_t modified)
{
    const struct timespec times[2] = {{modified, 0}, {modified, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

void writeFile(const QString &path, const QByteArray &content, std::int64_t modified)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    setModified(path, modified);
}

class RestoreWindowTest : public DesktopFixture
{
protected:
    void SetUp() override
    {
        addItem(QStringLiteral("Documents"), QStringLiteral("Manual"), QStringLiteral("0:00:00"), 1,
                {QStringLiteral("letter.txt")});
        saveSettings();
        // The backup as runs leave it: the mirror, and an attic run of 5 March holding the letter's first
        // draft and a file deleted since.
        writeFile(source(QStringLiteral("Documents/letter.txt")), "current text", at(6, 9));
        writeFile(backupOf(QStringLiteral("Documents"), QStringLiteral("letter.txt")), "current text", at(6, 9));
        writeFile(backupOf(QStringLiteral("Documents"), QStringLiteral("notes/todo.txt")), "todo", at(1, 9));
        for (int i = 0; i < 3; ++i)
            writeFile(backupOf(QStringLiteral("Documents"), QStringLiteral("photos/p%1.jpg").arg(i)), "jpg", at(1, 9));
        const QString run = atticFolderOf(source(QStringLiteral("Documents")), targetRoot(), false) +
                            QStringLiteral("/2026-03-05 120000/");
        writeFile(run + QStringLiteral("letter.txt"), "first draft", at(2, 9));
        writeFile(run + QStringLiteral("notes/old.txt"), "deleted since", at(2, 9));
        for (const char *folder : {"notes", "photos"})
            setModified(backupOf(QStringLiteral("Documents"), QString::fromLatin1(folder)), at(1, 9));
        setModified(run + QStringLiteral("notes"), at(2, 9));
        startProgram();
        main().LogRestoreFilesAction->trigger();
        ASSERT_TRUE(restore().isVisible());
    }

    RestoreWindow &restore() { return program->restoreWindow(); }
    BackupTreeModel &model() { return restore().model(); }
    // The names of a folder's entries as the tree shows them once it is opened.
    QStringList names(const QModelIndex &folder = {})
    {
        if (model().canFetchMore(folder))
            model().fetchMore(folder);
        QStringList shown;
        for (int row = 0; row < model().rowCount(folder); ++row)
            shown.append(model().index(row, BackupTreeModel::NameColumn, folder).data().toString());
        return shown;
    }
    QString cell(const char *path, int column)
    {
        const QModelIndex name = model().find(path);
        return model().index(name.row(), column, name.parent()).data().toString();
    }
    void check(const char *path)
    {
        ASSERT_TRUE(model().setData(model().find(path), Qt::Checked, Qt::CheckStateRole)) << path;
    }
    QString sourceFile(const QString &name) const { return source(QStringLiteral("Documents/") + name); }
};

} // namespace

TEST_F(RestoreWindowTest, BrowsesFolderByFolderAndAsItWasOnADate)
{
    // Folders first; a folder is listed only when it is opened.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("notes"), QStringLiteral("photos"), QStringLiteral("letter.txt")}));
    const QModelIndex photos = model().index(1, BackupTreeModel::NameColumn);
    EXPECT_TRUE(model().hasChildren(photos));
    EXPECT_EQ(model().rowCount(photos), 0);
    ASSERT_TRUE(model().canFetchMore(photos));
    model().fetchMore(photos);
    EXPECT_EQ(model().rowCount(photos), 3);
    EXPECT_EQ(cell("letter.txt", BackupTreeModel::SizeColumn), QStringLiteral("12 Byte(s)"));
    EXPECT_EQ(cell("letter.txt", BackupTreeModel::ModifiedColumn), QStringLiteral("2026-03-06 09:00:00"));

    // On 3 March the letter was its first draft, and old.txt was still there.
    restore().showAsOf(QDateTime(QDate(2026, 3, 3), QTime(12, 0)));
    EXPECT_EQ(cell("letter.txt", BackupTreeModel::SizeColumn), QStringLiteral("11 Byte(s)"));
    EXPECT_EQ(cell("letter.txt", BackupTreeModel::ModifiedColumn), QStringLiteral("2026-03-02 09:00:00"));
    EXPECT_EQ(names(model().find("notes")), (QStringList{QStringLiteral("old.txt"), QStringLiteral("todo.txt")}));
    // Before anything was written, nothing of it.
    restore().showAsOf(QDateTime(QDate(2026, 2, 1), QTime(12, 0)));
    EXPECT_FALSE(model().find("letter.txt").isValid());
    restore().showAsOf(std::nullopt);
    EXPECT_EQ(names(model().find("notes")), QStringList{QStringLiteral("todo.txt")});
}

TEST_F(RestoreWindowTest, RestoresWhatIsCheckedAndAsksAboutADifferingFile)
{
    restore().showAsOf(QDateTime(QDate(2026, 3, 3), QTime(12, 0)));
    check("letter.txt");
    check("notes");
    // A checked folder takes what is in it along.
    EXPECT_EQ(model().find("notes/old.txt").data(Qt::CheckStateRole).toInt(), Qt::Checked);

    // Nothing is written before the question; no answer, no restore.
    desktop.messages.choice = -1;
    EXPECT_FALSE(restore().restoreChecked());
    ASSERT_EQ(desktop.messages.questions.size(), 1);
    EXPECT_TRUE(desktop.messages.questions.front().startsWith(
        QStringLiteral("1 files at the destination differ from the restored ones:\n") + sourceFile("letter.txt")))
        << desktop.messages.questions.front().toStdString();
    EXPECT_TRUE(desktop.messages.questions.front().endsWith(QStringLiteral("[Keep Both / Overwrite / Skip / Cancel]")));
    EXPECT_FALSE(QFile::exists(sourceFile(QStringLiteral("notes/old.txt"))));

    // Keep both: the restored letter goes beside the current one.
    desktop.messages.choice = 0;
    EXPECT_TRUE(restore().restoreChecked());
    EXPECT_EQ(readWholeFile(sourceFile(QStringLiteral("letter.txt"))), "current text");
    EXPECT_EQ(readWholeFile(sourceFile(QStringLiteral("letter (restored 2026-03-10).txt"))), "first draft");
    EXPECT_EQ(readWholeFile(sourceFile(QStringLiteral("notes/old.txt"))), "deleted since");
    EXPECT_TRUE(logTexts().contains(
        QStringLiteral("..2 files restored, 0 unchanged, 1 restored beside a differing file, 0 failed")))
        << logTexts().join(u'\n').toStdString();

    // Skip leaves it; overwrite replaces it.
    desktop.messages.choice = 2;
    EXPECT_TRUE(restore().restoreChecked());
    EXPECT_EQ(readWholeFile(sourceFile(QStringLiteral("letter.txt"))), "current text");
    EXPECT_EQ(logTexts().last(),
              QStringLiteral("..0 files restored, 2 unchanged, 0 restored beside a differing file, 1 skipped, 0 failed"));
    desktop.messages.choice = 1;
    EXPECT_TRUE(restore().restoreChecked());
    EXPECT_EQ(readWholeFile(sourceFile(QStringLiteral("letter.txt"))), "first draft");
}

TEST_F(RestoreWindowTest, ToAnotherFolderWithProgressAndNeverDuringABackup)
{
    check("photos");
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    desktop.folders.folder = elsewhere;
    restore().setDestination(QStringLiteral("placeholder"));
    restore().browseClicked();
    EXPECT_EQ(restore().FolderEdit->text(), elsewhere);

    main().run.running = true;
    EXPECT_FALSE(restore().restoreChecked());
    EXPECT_EQ(desktop.messages.texts(), QStringList{QStringLiteral("Cannot restore while a backup is running.")});
    main().run.running = false;

    // Cancel while it runs: it stops before the next file, and says so.
    QTimer::singleShot(0, &restore(), [&] { restore().cancelClicked(); });
    EXPECT_FALSE(restore().restoreChecked());
    EXPECT_EQ(logTexts().mid(logTexts().size() - 2),
              (QStringList{QStringLiteral("..restore cancelled by user."),
                           QStringLiteral("..0 files restored, 0 unchanged, 0 restored beside a differing file, 0 failed")}));
    EXPECT_TRUE(restore().isVisible());

    // While the restore runs, the scheduler sees a run and starts nothing.
    bool runningSeen = false;
    restore().log = [&](const QString &line) {
        runningSeen = runningSeen || main().run.running;
        main().addtolog(line);
    };
    EXPECT_TRUE(restore().restoreChecked());
    EXPECT_TRUE(runningSeen);
    EXPECT_FALSE(main().run.running);
    EXPECT_EQ(QDir(elsewhere + QStringLiteral("/photos")).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(restore().RestoreBar->Position(), 100);
}

TEST_F(RestoreWindowTest, Picture)
{
    restore().showAsOf(QDateTime(QDate(2026, 3, 3), QTime(12, 0)));
    check("letter.txt");
    check("notes");
    restore().BackupTree->expand(model().find("notes"));
    restore().BackupTree->expand(model().find("photos"));
    restore().BackupTree->setCurrentIndex(model().find("notes/old.txt"));
    // The names a user's own folders would have, for the picture.
    restore().ItemBox->setItemText(0, QStringLiteral("/home/anna/Documents"));
    restore().setDestination(QStringLiteral("/home/anna/Restored"));
    windowPicture(restore(), QStringLiteral("restore-window"));
}
