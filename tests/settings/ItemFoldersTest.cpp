// The rule that keeps backup items apart, on real folders: one folder under two names (a link, a bind
// mount, letter case on a target that ignores it), items backing up into each other's sources, the
// archive folder among the items' trees, and archive names two items would share.

#include "settings/ItemFolders.h"

#include "widgetmodels/ListBoxLines.h"
#include "settings/SettingsModel.h"
#include "support/ChildProcess.h"
#include "support/ExfatImage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

// Bundles the two settings these cases vary, the flag for no folder of the item's own and the
// archive folder, so that a case can give them as a brace list: {} for the defaults, {true} for no
// own folder, and {false, path} for an archive folder at path.
struct Layout
{
    Layout(bool dontCreateDir = false, const QString &archive = {})
        : dontcreatedir(dontCreateDir), archiveFolder(archive)
    {
    }

    bool dontcreatedir;
    QString archiveFolder;

    // Starts from a default SettingsOptions, so every option other than these two fields keeps its
    // default value in each case.
    SettingsOptions options() const
    {
        SettingsOptions options;
        options.dontcreatedir = dontcreatedir;
        options.autoarchivefolder = archiveFolder;
        return options;
    }
};

// Item lines from "source||target" pairs.
ListBoxLines itemLines(const QStringList &items)
{
    // The fixed tail completes each line to the form a stored item has: item("/a", "/t") becomes
    // "/a||/t||Manual||0:00:00||||". Only source and target differ between cases.
    ListBoxLines lines;
    for (const QString &item : items)
        lines.append(item + QStringLiteral("||Manual||0:00:00||||"));
    return lines;
}

// The rule for the first item, the others being stored.
QString firstItemConflict(const QStringList &items, const Layout &layout)
{
    // Row 0's source and target are read back out of the list itself. The whole list goes along
    // with the row index, so the first item is weighed against every other stored line. An empty
    // result means the item is accepted.
    const ListBoxLines lines = itemLines(items);
    return itemFolderConflict(lines.getColValue(0, 0), lines.getColValue(0, 1), layout.options(), lines, 0);
}

// Gives only the first two fields; itemLines adds the rest.
QString item(const QString &source, const QString &target)
{
    return source + QStringLiteral("||") + target;
}

// Each test gets a fresh TempDir, so the folders made here exist on disk and are gone afterwards.
class ItemFoldersTest : public ::testing::Test
{
protected:
    // Builds a path in the temporary folder without creating anything there, for names such as the
    // link that the test creates itself.
    QString at(const QString &relative) const { return dir.path() + u'/' + relative; }
    QString makeDir(const QString &relative) const { return dir.makeDir(relative); }

    TempDir dir;
};

} // namespace

TEST_F(ItemFoldersTest, ItemsThatWouldShareNestOrLoopAreRefused)
{
    // The table's expected messages embed these paths, so the folders are made before it is built.
    const QString t = makeDir("t");
    const QString other = makeDir("other");
    const QString a = makeDir("a");
    const QString b = makeDir("b");
    const QString c = makeDir("c");
    // t-link is a second name for t, and the link cases expect the rule to see through it, so the
    // test stops if the link cannot be made.
    ASSERT_EQ(::symlink(QFile::encodeName(t).constData(), QFile::encodeName(at("t-link")).constData()), 0);
    // As the expected messages show, an item's backup folder is named after its source with the
    // slashes dropped: /data/y goes to t/datay. That is why /data/ab and /data/a/b clash in one
    // target, why t/datay as another item's target nests inside that backup, and why /data backed
    // up into / lands on /data itself.
    const struct
    {
        const char *name;
        // The later items are only compared against; a single item is still checked against its
        // own source and against the archive folder.
        QStringList items; // the first is the one checked
        // With {true} the backup goes straight into the target, so two different sources that
        // share t clash there. A path in the second place also brings the archive folder's
        // position and the archive names into the check.
        Layout layout;
        // Compared word for word, so any change to a message's wording fails its case; an empty
        // string means the item is accepted.
        QString conflict;
    } cases[] = {
        {"names that keep only ASCII collide no more",
         {item("/home/иван/Документы", t), item("/home/иван/Музыка", t)},
         {},
         {}},
        {"two sources with one name",
         {item("/data/ab", t), item("/data/a/b", t)},
         {},
         "The backup of /data/ab in " + t + " would be the same folder as the backup of /data/a/b in " + t + "."},
        {"the same folder spelled through a link",
         {item("/data/ab", at("t-link")), item("/data/a/b", t)},
         {},
         "The backup of /data/ab in " + at("t-link") + " would be the same folder as the backup of /data/a/b in " + t +
             "."},
        {"a target that is its source through a link",
         {item(t, at("t-link"))},
         {true},
         "The target folder " + at("t-link") + " and the source folder " + t + " lie inside one another."},
        {"a source without a letter or digit",
         {item("/", t)},
         {},
         "The source folder / has no letter or digit to name its backup folder after."},
        {"a target above the source that gives its folder the source's own name",
         {item("/data", "/")},
         {},
         "The backup of /data in / and its source folder lie inside one another."},
        {"shared targets without own folders",
         {item("/data/x", t), item("/data/y", t)},
         {true},
         "The backup of /data/x in " + t + " would be the same folder as the backup of /data/y in " + t + "."},
        {"one backup folder inside another item's",
         {item("/data/x", t + "/datay"), item("/data/y", t)},
         {},
         "The backup of /data/x in " + t + "/datay and the backup of /data/y in " + t + " lie inside one another."},
        {"the same source twice may share", {item("/data/x", t), item("/data/x", t)}, {}, {}},
        {"different targets", {item("/data/ab", t), item("/data/a/b", other)}, {}, {}},

        {"two items backing up into each other's sources",
         {item(a, b + "/from-a"), item(b, a + "/from-b")},
         {},
         "The items " + a + " and " + b + " back up into each other's source folders."},
        {"three items in a ring",
         {item(a, b + "/from-a"), item(c, a + "/from-c"), item(b, c + "/from-b")},
         {},
         "The items " + a + ", " + b + " and " + c + " back up into one another's source folders."},
        {"a backup of another item's backup folder, backed up into the first source",
         {item(a, t), item(t + "/" + folderNameToken(a), a + "/from-t")},
         {},
         "The items " + a + " and " + t + "/" + folderNameToken(a) + " back up into each other's source folders."},
        {"one item backing up into another's source, not back", {item(a, b + "/from-a"), item(b, t)}, {}, {}},
        {"part of a backup copied back into a folder of its source",
         {item(a, t), item(t + "/" + folderNameToken(a) + "/letters", a + "/restored")},
         {},
         {}},

        {"the archive folder is the source",
         {item(a, t)},
         {false, a},
         "The archive folder " + a + " and the source folder " + a + " lie inside one another."},
        {"the archive folder inside the source",
         {item(a, t)},
         {false, a + "/zips"},
         "The archive folder " + a + "/zips and the source folder " + a + " lie inside one another."},
        {"the archive folder holding the source",
         {item(a, t)},
         {false, dir.path()},
         "The archive folder " + dir.path() + " and the source folder " + a + " lie inside one another."},
        {"the archive folder is the backup folder",
         {item(a, t)},
         {true, t},
         "The archive folder " + t + " and the backup of " + a + " in " + t + " lie inside one another."},
        {"the archive folder inside the backup folder",
         {item(a, t)},
         {false, t + "/" + folderNameToken(a) + "/zips"},
         "The archive folder " + t + "/" + folderNameToken(a) + "/zips and the backup of " + a + " in " + t +
             " lie inside one another."},
        {"the archive folder holding the backup folder",
         {item(a, t)},
         {false, t},
         "The archive folder " + t + " and the backup of " + a + " in " + t + " lie inside one another."},
        {"an archive folder of its own", {item(a, t), item(b, t)}, {false, other}, {}},

        {"a backup folder inside another item's attic",
         {item("/data/x", t + "/datay.attic"), item("/data/y", t)},
         {},
         "The backup of /data/x in " + t + "/datay.attic and the backup of /data/y in " + t +
             " lie inside one another."},
        {"the archive folder inside the attic",
         {item(a, t)},
         {false, t + "/" + folderNameToken(a) + ".attic/zips"},
         "The archive folder " + t + "/" + folderNameToken(a) + ".attic/zips and the backup of " + a + " in " + t +
             " lie inside one another."},
        {"an attic backed up into the first source",
         {item(a, t), item(t + "/" + folderNameToken(a) + ".attic", a + "/from-attic")},
         {},
         "The items " + a + " and " + t + "/" + folderNameToken(a) +
             ".attic back up into each other's source folders."},

        {"archive names that collide",
         {item("/s/x", t + "/ta"), item("/sx", t + "/t-a")},
         {false, other},
         "The backup of /s/x in " + t + "/ta would be archived under the same name as the backup of /sx in " + t +
             "/t-a."},
        {"the same names without archives", {item("/s/x", t + "/ta"), item("/sx", t + "/t-a")}, {}, {}},
        {"archives named after the archive folder alone",
         {item(a, t + "/one"), item(b, t + "/two")},
         {true, other},
         "The backup of " + a + " in " + t + "/one would be archived under the same name as the backup of " + b +
             " in " + t + "/two."},
        {"archive names on a file system that tells case apart",
         {item("/data/Photos", t), item("/data/photos", t)},
         {false, other},
         {}},
    };
    // In the ring case a backs up into b, c into a and b into c, so following the targets from a
    // comes back to a after three items, and the message names them in that order. With a into b
    // but b into t there is no way back, and the item passes.
    for (const auto &c : cases) {
        // In the archive cases, /s/x in t/ta and /sx in t/t-a get one archive name once an archive
        // folder is set, and pass without one. With {true, other}, a in t/one and b in t/two clash
        // as well.
        SCOPED_TRACE(c.name);
        // An attic counts with its backup folder: t/<token>.attic used as a target or as the
        // archive folder nests in the backup, and backing it up into a source closes a loop.
        // Copying only t/<token>/letters back into a is accepted.
        EXPECT_EQ(firstItemConflict(c.items, c.layout).toStdString(), c.conflict.toStdString());
    }
}

TEST_F(ItemFoldersTest, ATargetThatIsTheSourceThroughABindMountIsRefused)
{
    const QString source = makeDir("home/docs");
    // The file gives the mirror something to show, so the check below can confirm that both paths
    // reach one folder before the cases rely on it.
    dir.writeFile("home/docs/letter.txt", "precious");
    const QString mirror = makeDir("mnt/disk");
    const QString t = makeDir("t");
    runWithBindMount(source, mirror, [&] {
        ASSERT_TRUE(QFile::exists(mirror + "/letter.txt"));
        // The two paths share no prefix and neither is a link, yet each case expects them to be
        // found to be one folder: in either order, and also when one of them is another item's
        // target.
        const struct
        {
            const char *name;
            QStringList items;
            bool dontcreatedir;
            QString conflict;
        } cases[] = {
            {"the source itself, without a folder of the item's own",
             {item(source, mirror)},
             true,
             "The target folder " + mirror + " and the source folder " + source + " lie inside one another."},
            {"a folder inside the source",
             {item(source, mirror + "/backup")},
             false,
             "The target folder " + mirror + "/backup and the source folder " + source + " lie inside one another."},
            {"the source reached the other way round",
             {item(mirror, source)},
             true,
             "The target folder " + source + " and the source folder " + mirror + " lie inside one another."},
            {"another item's backup folder under its other name",
             {item("/data/x", mirror), item("/data/y", source)},
             true,
             "The backup of /data/x in " + mirror + " would be the same folder as the backup of /data/y in " + source +
                 "."},
            {"a folder beside it", {item(source, t)}, true, {}},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            // {c.dontcreatedir} builds a Layout without an archive folder. With true the backup
            // goes into the target itself, so item(source, mirror) would write into its own
            // source.
            EXPECT_EQ(firstItemConflict(c.items, {c.dontcreatedir}).toStdString(), c.conflict.toStdString());
        }
    });
}

TEST_F(ItemFoldersTest, OnATargetThatIgnoresCaseTwoItemsCannotShareAFolderByCase)
{
    // The image is mounted under the disk folder. Where that cannot be done the test is skipped
    // with the reason the image reports, and does not fail.
    const ExfatImage exfat(makeDir("disk"));
    if (!exfat.mounted())
        GTEST_SKIP() << exfat.reason().toStdString();
    // Both sources lie on the local file system, which keeps the two names apart. Their backup
    // folders on the exFAT root differ only by letter case, which exFAT ignores.
    const QString upper = makeDir("pictures/Photos");
    const QString lower = makeDir("pictures/photos");
    const QString usb = exfat.root();
    const QString local = makeDir("t");
    // lower is first in the list and is the item checked, so the message names its backup first.
    const QString clash =
        "The backup of " + lower + " in " + usb + " would be the same folder as the backup of " + upper + " in " + usb + ".";
    const QStringList items{item(lower, usb), item(upper, usb)};

    // Before either backup folder is made, and once the first one is.
    EXPECT_EQ(firstItemConflict(items, {}).toStdString(), clash.toStdString());
    // An existing folder for upper, with a subfolder inside it, must still count as the folder
    // lower's backup would use.
    ASSERT_TRUE(QDir().mkpath(usb + "/" + folderNameToken(upper) + "/2024"));
    EXPECT_EQ(firstItemConflict(items, {}).toStdString(), clash.toStdString());
    // The same pair on a target that tells case apart.
    EXPECT_EQ(firstItemConflict({item(lower, local), item(upper, local)}, {}), QString());

    // Archives of the two are written side by side into the archive folder: there too, case decides.
    const QStringList apart{item(lower, local), item(upper, local)};
    // Here the backups stay on local t but the archive folder is on the image. Two archive names
    // that differ only by case would be one file there, so the clash is reported as an archive
    // name.
    EXPECT_EQ(firstItemConflict(apart, {false, usb + "/zips"}).toStdString(),
              ("The backup of " + lower + " in " + local + " would be archived under the same name as the backup of " +
               upper + " in " + local + ".")
                  .toStdString());
    EXPECT_EQ(firstItemConflict(apart, {false, makeDir("zips")}), QString());
    // The probes that learnt the case rule are gone.
    EXPECT_EQ(QDir(usb).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{folderNameToken(upper)});
}

TEST_F(ItemFoldersTest, ANewArchiveFolderOrLayoutIsCheckedAgainstEveryItem)
{
    const QString a = makeDir("a");
    const QString b = makeDir("b");
    const QString t = makeDir("t");
    // Under the default layout a and b can share t, because their backup folders are t/<token of
    // a> and t/<token of b>. Every change below is judged against both items.
    const ListBoxLines items = itemLines({item(a, t), item(b, t)});
    // b's backup folder, named the way the rule names it.
    const QString second = t + "/" + folderNameToken(b);
    const struct
    {
        const char *name;
        Layout after;
        QString conflict;
    } cases[] = {
        {"the second item's source",
         {false, b},
         "The archive folder " + b + " and the source folder " + b + " lie inside one another."},
        {"inside the second item's backup folder",
         {false, second + "/zips"},
         "The archive folder " + second + "/zips and the backup of " + b + " in " + t + " lie inside one another."},
        {"a folder of its own", {false, makeDir("zips")}, {}},
        {"no archive folder", {false, {}}, {}},
        {"one folder for both items",
         {true, {}},
         "The backup of " + a + " in " + t + " would be the same folder as the backup of " + b + " in " + t + "."},
    };
    // Every case starts from the default layout, so only the move to c.after decides. The first
    // two messages name b, which shows that the check reaches past the first item.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(optionsChangeConflict(Layout{}.options(), c.after.options(), items).toStdString(),
                  c.conflict.toStdString());
    }
    // An option the rule does not read changes nothing, whatever the items are.
    SettingsOptions showing = Layout{true}.options();
    showing.showactions = true;
    EXPECT_EQ(optionsChangeConflict(Layout{true}.options(), showing, items), QString());
}
