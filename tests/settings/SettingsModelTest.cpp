/*
 * Tests SettingsModel against its ini settings file: the options, the item list kept as
 * source_count and sourceN, the masks kept as mask_count and maskN, the window geometry, the
 * column widths and the start-with-system entry. Loading leaves the file as it is. When an item or
 * mask list cannot be read as it is, the model lists it in loadProblems and every save method
 * tried here refuses, keeping the bytes unchanged until the file is fixed and loaded again. The
 * partial saves rewrite only their own keys in place, keeping comments, other sections and the
 * spelling of keys. The SettingsOptionKeys tests cover the table that names each option and reads
 * its text.
 */
#include "settings/SettingsModel.h"
#include "platform/Conventions.h"
#include "platform/LoginStartEntry.h"
#include "settings/IniDocument.h"
#include "settings/SettingsOptionKeys.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/resource.h>

namespace {

// What savesettings writes for a model that has loaded no file: every option at its default in the
// key table's order, no items and the three default masks, each line ending in CRLF. It is
// compared byte for byte, so adding or reordering an option changes this constant.
const QByteArray DefaultFile = "[settings]\r\n"
                               "promptbefore=0\r\n"
                               "promptspace=0\r\n"
                               "spacelimit=0\r\n"
                               "synchronize=1\r\n"
                               "showactions=0\r\n"
                               "savelog=0\r\n"
                               "logfile_size_limit=1\r\n"
                               "logfile_size_limkb=1024\r\n"
                               "ignoreclosebackup=1\r\n"
                               "dontcreatedir=0\r\n"
                               "skipexceptions=1\r\n"
                               "showchanged=0\r\n"
                               "disableupdatecheck=0\r\n"
                               "prioritydrop=1\r\n"
                               "autoarchivefolder=\r\n"
                               "adddtmtoarchive=1\r\n"
                               "dateformatting=1\r\n"
                               "autoarchive=0\r\n"
                               "addtimestamp=0\r\n"
                               "removeold=0\r\n"
                               "remove_older_than=30\r\n"
                               "maxdeletepercent=50\r\n"
                               "verifyaftercopy=0\r\n"
                               "staledays=7\r\n"
                               "retryminutes=60\r\n"
                               "attic=1\r\n"
                               "atticdays=30\r\n"
                               "source_count=0\r\n"
                               "enable_filter=1\r\n"
                               "mask_count=3\r\n"
                               "mask0=*.bak\r\n"
                               "mask1=*.~*\r\n"
                               "mask2=*.tmp\r\n";

// The masks a model falls back to, the same as mask0 to mask2 above.
const QStringList DefaultMasks{"*.bak", "*.~*", "*.tmp"};

// A model whose start-up entry is looked for in the test's own folder, never the user's.
struct ModelFixture
{
    TempDir dir;
    // The settings file lies in the fixture's own TempDir, so each fixture starts without one.
    SettingsModel model{dir.filePath(QStringLiteral("Quillstow.ini"))};

    // Set in the constructor so that it is in place before any test calls loadsettings, which is
    // where the start-up entry is looked for.
    ModelFixture() { model.autostartFolder = dir.makeDir(QStringLiteral("autostart")); }

    // Writes raw bytes, so tests can plant malformed or hand-edited files.
    void writeSettings(const QByteArray &content) const { dir.writeFile(QStringLiteral("Quillstow.ini"), content); }
    QByteArray settingsBytes() const { return readWholeFile(model.settingsFile); }
};

} // namespace

TEST(SettingsModel, DefaultsLoadWithoutAFileAndSaveInTableOrder)
{
    ModelFixture f;
    // With no file, loading gives the defaults and creates nothing.
    f.model.loadsettings();
    EXPECT_EQ(f.model.options, SettingsOptions{});
    EXPECT_EQ(f.model.items.count(), 0);
    EXPECT_EQ(f.model.masks.lines(), DefaultMasks);
    EXPECT_FALSE(f.model.startWithSystem);
    EXPECT_FALSE(QFile::exists(f.model.settingsFile)); // nothing is written at start

    // The first save creates the file exactly as DefaultFile.
    ASSERT_TRUE(f.model.savesettings());
    EXPECT_EQ(f.settingsBytes(), DefaultFile);
}

TEST(SettingsModel, SaveAndLoadRoundTrip)
{
    ModelFixture f;
    // Every option is set away from its default, so a field that save or load dropped would show
    // as a mismatch.
    SettingsOptions &o = f.model.options;
    o.promptbefore = true;
    o.promptspace = true;
    o.spacelimit = QStringLiteral("2048");
    o.synchronize = false;
    o.showactions = true;
    o.savelog = true;
    o.logfile_size_limit = false;
    o.logfile_size_limkb = 77;
    o.ignoreclosebackup = false;
    o.dontcreatedir = true;
    o.skipexceptions = false;
    o.showchanged = true;
    o.disableupdatecheck = true;
    o.prioritydrop = false;
    // A non-ASCII path must come back intact through the file's UTF-8.
    o.autoarchivefolder = QString::fromUtf8("/srv/Archiv f\xC3\xBCr Sicherungen");
    o.adddtmtoarchive = false;
    o.dateformatting = false;
    o.autoarchive = true;
    o.addtimestamp = true;
    o.removeold = true;
    o.remove_older_than = QStringLiteral("7 days");
    o.enable_filter = false;
    o.maxdeletepercent = 0;
    o.verifyaftercopy = true;
    o.staledays = 0;
    o.retryminutes = 15;
    o.attic = false;
    o.atticdays = 0;
    // The items come back exactly as written, including the short interval 1:2:3, so load does not
    // rewrite an item's fields.
    const QStringList items{QStringLiteral("/home/a||/mnt/b||Defined Interval||168:00:00||1 Jan 2026 12:00:00||"),
                            QStringLiteral("/home/c d||/mnt/e||Weekly||1:2:3||||")};
    f.model.items.setLines(items);
    f.model.masks.setLines({QStringLiteral("*.log")});
    ASSERT_TRUE(f.model.savesettings());

    SettingsModel loaded(f.model.settingsFile);
    // The same folder as the fixture, so this model too never reads the user's own start-up entry.
    loaded.autostartFolder = f.model.autostartFolder;
    loaded.loadsettings();
    EXPECT_EQ(loaded.options, o);
    EXPECT_EQ(loaded.items.lines(), items);
    EXPECT_EQ(loaded.masks.lines(), QStringList{"*.log"});
}

TEST(SettingsModel, LoadHandlesMissingAndMalformedKeys)
{
    // mask_count=0 with a mask0 gives the default masks. The counts bound what is read, so mask1
    // and source1 past their counts are ignored. 0x400, 2k and yes are refused, leaving 1024 and
    // false. Section and key names match regardless of case, spaces around a value are dropped,
    // and -1 counts as set.
    const struct
    {
        const char *file;
        QStringList items;
        QStringList masks;
        std::int64_t limkb;
        bool savelog;
    } cases[] = {
        {"[settings]\r\nmask_count=0\r\nmask0=*.log\r\n", {}, DefaultMasks, 1024, false},
        {"[settings]\r\nmask_count=1\r\nmask0=*.log\r\nmask1=*.old\r\n", {}, {"*.log"}, 1024, false},
        {"[settings]\r\nsource_count=1\r\nsource0=/a||/b||Manual||0:0:0||||\r\nsource1=/c||/d||Manual||0:0:0||||\r\n",
         {"/a||/b||Manual||0:0:0||||"},
         DefaultMasks,
         1024,
         false},
        {"[settings]\r\nlogfile_size_limkb=0x400\r\nsavelog=yes\r\n", {}, DefaultMasks, 1024, false},
        {"[settings]\r\nlogfile_size_limkb=2k\r\nsavelog=1\r\n", {}, DefaultMasks, 1024, true},
        {"[SETTINGS]\r\nLogFile_Size_LimKB = 512 \r\nSaveLog=-1\r\n", {}, DefaultMasks, 512, true},
    };
    // A fresh fixture for each case, so no case inherits another's file or values.
    for (const auto &c : cases) {
        ModelFixture f;
        f.writeSettings(c.file);
        f.model.loadsettings();
        EXPECT_EQ(f.model.items.lines(), c.items) << c.file;
        EXPECT_EQ(f.model.masks.lines(), c.masks) << c.file;
        EXPECT_EQ(f.model.options.logfile_size_limkb, c.limkb) << c.file;
        EXPECT_EQ(f.model.options.savelog, c.savelog) << c.file;
        // A file from before the attic existed keeps what synchronisation removes.
        EXPECT_TRUE(f.model.options.attic) << c.file;
        EXPECT_EQ(f.model.options.atticdays, 30) << c.file;
        // None of these faulty values counts as a load problem.
        EXPECT_EQ(f.model.loadProblems, QStringList()) << c.file;
        EXPECT_EQ(f.settingsBytes(), QByteArray(c.file)) << "loading wrote the file";
    }
}

// With source_count=2x the list read as empty and the next save overwrote source0; a count above the items
// gave empty phantom items; a line holding a folder with "||" was read with its fields shifted. Each is now
// reported by its key, an item that is not one is left out, and nothing is written over the file.
TEST(SettingsModel, AnItemListThatCannotBeReadAsItIsIsReportedAndNeverWrittenOver)
{
    // A well-formed item that fills the cases and repairs the file afterwards.
    const QString a = QStringLiteral("/a||/b||Manual||0:0:0||||");
    // With source_count=5 and only source0 present, the message names source1 and counts the other
    // missing keys, source2 to source4, as 3 more. The first source0 in the bad-field case has an
    // extra leading field, and an empty source2 is no item either.
    const struct
    {
        QByteArray keys;
        QStringList items;
        QStringList problems;
    } cases[] = {
        {"source_count=2x\r\nsource0=" + a.toUtf8() + "\r\nsource1=" + a.toUtf8() + "\r\n",
         {},
         {"source_count is \"2x\", which is not a number of entries."}},
        {"source_count=-1\r\nsource0=" + a.toUtf8() + "\r\n",
         {},
         {"source_count is \"-1\", which is not a number of entries."}},
        {"source0=" + a.toUtf8() + "\r\n", {}, {"source_count is missing, while source0 is there."}},
        {"source_count=2\r\nsource0=" + a.toUtf8() + "\r\n", {a}, {"source1 is missing (source_count is 2)."}},
        {"source_count=5\r\nsource0=" + a.toUtf8() + "\r\n",
         {a},
         {"source1 and 3 more of the keys up to source_count=5 are missing."}},
        {"source_count=3\r\nsource0=x||/home/me/Documents||/stick||Manual||0:0:0||||\r\nsource1=" + a.toUtf8() +
             "\r\nsource2=\r\n",
         {a},
         {"source0 is left out: it is not one item of five fields, Source||Target||Type||Interval||Last Backup||.",
          "source2 is left out: it is not one item of five fields, Source||Target||Type||Interval||Last Backup||."}},
        {"source_count=1\r\nsource0=/a" + QByteArray(1, '\0') + "||/b||Manual||0:0:0||||\r\n",
         {},
         {"source0 is left out: it holds a NUL character."}},
        {"mask_count=x\r\nmask0=*.log\r\n", {}, {"mask_count is \"x\", which is not a number of entries."}},
        {"mask_count=2\r\nmask0=*.log\r\n", {}, {"mask1 is missing (mask_count is 2)."}},
    };
    for (const auto &c : cases) {
        ModelFixture f;
        // Every file ends with a [changes] section, so the byte comparison below also covers
        // content outside [settings].
        const QByteArray file = "[settings]\r\n" + c.keys + "[changes]\r\ntop=3\r\n";
        f.writeSettings(file);
        f.model.loadsettings();
        EXPECT_EQ(f.model.items.lines(), c.items) << c.keys.toStdString();
        EXPECT_EQ(f.model.loadProblems, c.problems) << c.keys.toStdString();
        // The report opens with a heading that names the file and says it stays unwritten until
        // fixed; the problems follow after the newline.
        EXPECT_TRUE(f.model.loadProblemText().startsWith(
            QStringLiteral("The settings file \"%1\" cannot be used as it is, so nothing is written to it until it is "
                           "fixed:\n")
                .arg(f.model.settingsFile)));

        // Even with a changed list in memory, every save below refuses, from a full save down to a
        // single timestamp.
        f.model.items.append(a);
        EXPECT_FALSE(f.model.savesettings());
        EXPECT_FALSE(f.model.saveBackupTimes());
        EXPECT_FALSE(f.model.saveItems());
        EXPECT_FALSE(f.model.saveOption(*findOptionKey(QStringLiteral("savelog"))));
        EXPECT_FALSE(f.model.writeGeometry(WindowGeometry::ChangesWindow, QRect(1, 2, 3, 4)));
        EXPECT_FALSE(f.model.writeColumnWidths({1, 2, 3, 4, 5}));
        EXPECT_FALSE(f.model.writeLastBackupTime(1.0));
        EXPECT_EQ(f.settingsBytes(), file);

        // Fixed in the file, it is read and written again.
        f.writeSettings("[settings]\r\nsource_count=1\r\nsource0=" + a.toUtf8() + "\r\n");
        f.model.loadsettings();
        EXPECT_EQ(f.model.loadProblems, QStringList());
        EXPECT_TRUE(f.model.saveBackupTimes());
    }
}

TEST(SettingsModel, AFileThatCannotBeReadIsReportedAndKeptAsItIs)
{
    ModelFixture f;
    const QByteArray original = "[settings]\r\nsource_count=1\r\nsource0=/a||/b||Manual||0:0:0||||\r\n";
    f.writeSettings(original);
    // Clears every permission bit, the owner's included.
    QFile::setPermissions(f.model.settingsFile, QFileDevice::Permissions());
    // Permission bits do not stop a privileged process, so the load runs unprivileged for the read
    // to be refused.
    runUnprivileged(f.dir.path(), [&] {
        f.model.loadsettings();
        // The reason is the system's text for EACCES, the error the refused open gives.
        EXPECT_EQ(f.model.loadProblems,
                  QStringList{QStringLiteral("The file cannot be read: %1.").arg(std::strerror(EACCES))});
        EXPECT_EQ(f.model.items.count(), 0);
        // With the file unread, even a single timestamp write is refused.
        EXPECT_FALSE(f.model.writeLastBackupTime(1.0));
    });
    // Owner read and write are restored so the test can read the bytes back.
    QFile::setPermissions(f.model.settingsFile, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(f.settingsBytes(), original);
}

// Keys the file lacks keep the values the model already had: synchronize stays false and
// remove_older_than stays 90. promptbefore and promptspace are cleared whatever they held, and
// savelog comes from the file.
TEST(SettingsModel, LoadStartsFromTheCurrentValuesExceptThePrompts)
{
    ModelFixture f;
    f.writeSettings("[settings]\r\nsavelog=1\r\n");
    f.model.options.promptbefore = true;
    f.model.options.promptspace = true;
    f.model.options.synchronize = false;
    f.model.options.remove_older_than = QStringLiteral("90");
    f.model.loadsettings();
    EXPECT_FALSE(f.model.options.promptbefore);
    EXPECT_FALSE(f.model.options.promptspace);
    EXPECT_FALSE(f.model.options.synchronize);
    EXPECT_EQ(f.model.options.remove_older_than, QStringLiteral("90"));
    EXPECT_TRUE(f.model.options.savelog);
}

TEST(SettingsModel, AHugeCountCannotExhaustMemory)
{
    ModelFixture f;
    // 9000000000000 is beyond a 32-bit count and 2147483647 is the largest one. Loading still
    // reads source0, falls back to the default masks and reports two problems, without trying to
    // hold that many entries.
    f.writeSettings("[settings]\r\nsource_count=9000000000000\r\nsource0=/a||/b||Manual||0:0:0||||\r\n"
                    "mask_count=2147483647\r\n");
    f.model.loadsettings();
    EXPECT_EQ(f.model.items.lines(), QStringList{"/a||/b||Manual||0:0:0||||"});
    EXPECT_EQ(f.model.masks.lines(), DefaultMasks);
    EXPECT_EQ(f.model.loadProblems.size(), 2);
}

TEST(SettingsModel, ALongItemSurvivesLoadAndSave)
{
    // An item whose source lies deep in a tree easily passes 2047 characters.
    QString deep = QStringLiteral("/home/user");
    // Each pass adds a 25-character segment, so the path passes 3000 characters after 120 passes.
    while (deep.size() < 3000)
        deep += QString::fromUtf8("/Unterordner f\xC3\xBCr Projekte");
    const QString item = deep + QStringLiteral("||/mnt/backup||Manual||0:00:00||||");
    ModelFixture f;
    f.writeSettings("[settings]\r\nsource_count=2\r\nsource0=" + item.toUtf8() +
                    "\r\nsource1=/short||/b||Manual||0:0:0||||\r\n");
    f.model.loadsettings();
    EXPECT_EQ(f.model.items.lines(), (QStringList{item, "/short||/b||Manual||0:0:0||||"}));

    // Both the full save and the items-only save write the long item, and the reload reads it
    // after both.
    ASSERT_TRUE(f.model.savesettings());
    ASSERT_TRUE(f.model.saveBackupTimes());
    SettingsModel loaded(f.model.settingsFile);
    loaded.autostartFolder = f.model.autostartFolder;
    loaded.loadsettings();
    EXPECT_EQ(loaded.items.lines(), (QStringList{item, "/short||/b||Manual||0:0:0||||"}));
}

TEST(SettingsModel, AShrunkenListLeavesItsOldKeysUnread)
{
    ModelFixture f;
    f.writeSettings("[settings]\r\nsource_count=3\r\nsource0=/a||/t||Manual||0:0:0||||\r\n"
                    "source1=/b||/t||Manual||0:0:0||||\r\nsource2=/c||/t||Manual||0:0:0||||\r\n"
                    "mask_count=2\r\nmask0=*.x\r\nmask1=*.y\r\n");
    f.model.loadsettings();
    // Deleting row 0 leaves /b and /c, and the masks shrink from two to one.
    f.model.items.setSelectedRow(0);
    f.model.items.deleteSelected();
    f.model.masks.setLines({QStringLiteral("*.z")});
    ASSERT_TRUE(f.model.savesettings());

    // The counts are rewritten to 2 and 1, but the old source2 and mask1 keys stay in the file
    // with their old values.
    const IniDocument saved(QString::fromUtf8(f.settingsBytes()));
    EXPECT_EQ(saved.readString(QStringLiteral("settings"), QStringLiteral("source_count")), QStringLiteral("2"));
    EXPECT_EQ(saved.readString(QStringLiteral("settings"), QStringLiteral("source2")),
              QStringLiteral("/c||/t||Manual||0:0:0||||"));
    EXPECT_EQ(saved.readString(QStringLiteral("settings"), QStringLiteral("mask1")), QStringLiteral("*.y"));

    SettingsModel loaded(f.model.settingsFile);
    loaded.autostartFolder = f.model.autostartFolder;
    loaded.loadsettings();
    // source1 now holds /c, and the leftover source2 lies past source_count=2, so /c is read only
    // once.
    EXPECT_EQ(loaded.items.lines(), QStringList({"/b||/t||Manual||0:0:0||||", "/c||/t||Manual||0:0:0||||"}));
    EXPECT_EQ(loaded.masks.lines(), QStringList{"*.z"});
}

TEST(SettingsModel, SaveBackupTimesWritesOnlyTheItems)
{
    ModelFixture f;
    f.writeSettings("; kept\r\n[settings]\r\nsavelog=1\r\nsource_count=3\r\nsource0=/0||/t||Manual||0:0:0||||\r\n"
                    "source1=/1||/t||Manual||0:0:0||||\r\nsource2=/2||/t||Manual||0:0:0||||\r\nmask_count=1\r\n"
                    "mask0=*.log\r\n[changes]\r\ntop=3\r\n");
    f.model.loadsettings();
    f.model.options.savelog = false; // changed in the window, not applied
    // Two items replace the three loaded, the first with stamped as its last-backup field.
    f.model.items.setLines(
        {QStringLiteral("a||b||Manual||0:0:0||stamped||"), QStringLiteral("c||d||Manual||0:0:0||||")});
    int refreshed = 0;
    // The callback runs once per call, and, as the second model shows, even when the write fails.
    f.model.onBackupTimesSaved = [&] { ++refreshed; };

    // Only source_count and the sourceN keys are written: the comment line, savelog=1 and
    // [changes] stay as they were, and the old source2 is left in place.
    EXPECT_TRUE(f.model.saveBackupTimes());
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(f.settingsBytes(), QByteArray("; kept\r\n[settings]\r\nsavelog=1\r\nsource_count=2\r\n"
                                            "source0=a||b||Manual||0:0:0||stamped||\r\n"
                                            "source1=c||d||Manual||0:0:0||||\r\nsource2=/2||/t||Manual||0:0:0||||\r\n"
                                            "mask_count=1\r\nmask0=*.log\r\n[changes]\r\ntop=3\r\n"));

    // A file that cannot be written is not an error the run reports, but the caller learns of it.
    SettingsModel unwritable(f.dir.filePath(QStringLiteral("missing/Quillstow.ini")));
    unwritable.onBackupTimesSaved = [&] { ++refreshed; };
    EXPECT_FALSE(unwritable.saveBackupTimes());
    EXPECT_EQ(refreshed, 2);
}

TEST(SettingsModel, AGarbageFileLoadsDefaultsAndStaysUntilSaved)
{
    ModelFixture f;
    QByteArray garbage;
    // 7919 is odd, so (i * 7919 + 13) % 256 passes through all 256 byte values, NUL among them, 16
    // times each over the 4096 bytes. A broken header and broken key lines follow.
    for (int i = 0; i < 4096; ++i)
        garbage += char((i * 7919 + 13) % 256);
    garbage += "\x00[settings\x00]=\xFF\xFE\r\n==\r\n[]\r\n";
    f.writeSettings(garbage);

    f.model.loadsettings();
    EXPECT_EQ(f.model.options, SettingsOptions{});
    EXPECT_EQ(f.model.items.count(), 0);
    EXPECT_EQ(f.model.masks.lines(), DefaultMasks);
    // Loading left the unreadable file exactly as it was.
    EXPECT_EQ(f.settingsBytes(), garbage);

    // Only an explicit save replaces it with the defaults.
    ASSERT_TRUE(f.model.savesettings());
    SettingsModel loaded(f.model.settingsFile);
    loaded.autostartFolder = f.model.autostartFolder;
    // The second model starts with synchronize false, so matching the defaults shows that the
    // saved file, which holds synchronize=1, supplied the value.
    loaded.options.synchronize = false;
    loaded.loadsettings();
    EXPECT_EQ(loaded.options, SettingsOptions{});
}

TEST(SettingsModel, LoadReadsTheStartupEntryAndLowersPriority)
{
    ModelFixture f;
    f.model.loadsettings();
    EXPECT_FALSE(f.model.startWithSystem);
    const QString program = f.dir.writeFile(QStringLiteral("bin/quillstow"), "#!/bin/sh\n");
    // Writes an entry for a small script into the fixture's autostart folder, where loadsettings
    // then finds it.
    ASSERT_TRUE(setLoginStartEntry(QStringLiteral("Quillstow"), program, f.model.autostartFolder));
    f.writeSettings("[settings]\r\nprioritydrop=1\r\n");
    f.model.loadsettings();
    EXPECT_TRUE(f.model.startWithSystem);
    // With prioritydrop=1, loading lowers this test process's own priority. getpriority returns
    // the nice value, expected at 10 or more.
    EXPECT_GE(getpriority(PRIO_PROCESS, 0), 10);
    // Neither load wrote to the file.
    EXPECT_EQ(f.settingsBytes(), QByteArray("[settings]\r\nprioritydrop=1\r\n"));
}

TEST(SettingsModel, GeometryKeysArePlainValues)
{
    ModelFixture f;
    // The rectangle readGeometry returns for a window whose keys are absent.
    const QRect designed(100, 100, 640, 480);
    for (const WindowGeometry window : {WindowGeometry::MainWindow, WindowGeometry::SettingsWindow,
                                        WindowGeometry::SelectBackupWindow, WindowGeometry::ChangesWindow})
        EXPECT_EQ(f.model.readGeometry(window, designed), designed);
    // The widths used when no hc1sN keys exist.
    EXPECT_EQ(f.model.readColumnWidths(), QList<int>({170, 170, 125, 75, 125}));
    const QLocale locale(QLocale::German, QLocale::Germany);
    // -1 comes back because no lastbackuptime key exists yet.
    EXPECT_EQ(f.model.readLastBackupTime(-1, locale), -1);

    ASSERT_TRUE(f.model.writeGeometry(WindowGeometry::MainWindow, QRect(1, 2, 3, 4)));
    ASSERT_TRUE(f.model.writeGeometry(WindowGeometry::SettingsWindow, QRect(5, 6, 7, 8)));
    ASSERT_TRUE(f.model.writeGeometry(WindowGeometry::SelectBackupWindow, QRect(9, 10, 11, 12)));
    ASSERT_TRUE(f.model.writeGeometry(WindowGeometry::ChangesWindow, QRect(13, 14, 15, 16)));
    ASSERT_TRUE(f.model.writeColumnWidths({200, 150, 100, 80, 90}));
    // Day 0 is written as a date in the German locale's form, and read back with the same locale
    // further down.
    ASSERT_TRUE(f.model.writeLastBackupTime(0, locale));

    const IniDocument saved(QString::fromUtf8(f.settingsBytes()));
    // The main window's left, top, width and height keys sit in [settings], the settings window's
    // have an s in front of the same names, and the other two windows have sections of their own.
    // Column widths are hc1s0 to hc1s4.
    const struct
    {
        const char *section;
        const char *key;
        const char *value;
    } keys[] = {
        {"settings", "left", "1"},
        {"settings", "height", "4"},
        {"settings", "sleft", "5"},
        {"settings", "sheight", "8"},
        {"select_backup", "top", "10"},
        {"select_backup", "width", "11"},
        {"changes", "left", "13"},
        {"changes", "height", "16"},
        {"settings", "hc1s0", "200"},
        {"settings", "hc1s4", "90"},
        {"settings", "lastbackuptime", "30.12.1899"},
    };
    for (const auto &k : keys)
        EXPECT_EQ(saved.readString(QString::fromUtf8(k.section), QString::fromUtf8(k.key)), QString::fromUtf8(k.value))
            << k.section << "/" << k.key;

    EXPECT_EQ(f.model.readGeometry(WindowGeometry::SettingsWindow, designed), QRect(5, 6, 7, 8));
    EXPECT_EQ(f.model.readGeometry(WindowGeometry::ChangesWindow, designed), QRect(13, 14, 15, 16));
    EXPECT_EQ(f.model.readColumnWidths(), QList<int>({200, 150, 100, 80, 90}));
    // Read back with the same locale, the stored date gives day 0 again.
    EXPECT_EQ(f.model.readLastBackupTime(-1, locale), 0);
}

TEST(SettingsOptionKeys, EveryOptionOfTheFileIsOneKeyOfTheTable)
{
    // The saved file's option keys, in the table's order: nothing is written that the table does not name.
    ModelFixture f;
    ASSERT_TRUE(f.model.savesettings());
    // A save with no items writes no sourceN keys, so every key line is an option, a count or a
    // mask.
    const QStringList lines = QString::fromUtf8(f.settingsBytes()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QStringList written;
    for (const QString &line : lines) {
        const QString key = line.section(u'=', 0, 0);
        // The section header has no '=' and is skipped. The two counts and the maskN keys belong
        // to lists, not to options; the mask prefix also catches mask_count.
        if (line.contains(u'=') && key != u"source_count" && key != u"mask_count" && !key.startsWith(u"mask"))
            written.append(key);
    }
    EXPECT_EQ(written, settingsOptionNames());

    // The lookup ignores case and a leading space.
    ASSERT_NE(findOptionKey(QStringLiteral(" LogFile_Size_LimKB")), nullptr);
    EXPECT_EQ(findOptionKey(QStringLiteral("LogFile_Size_LimKB"))->name(), QStringLiteral("logfile_size_limkb"));
    // List keys, window keys, column keys and the empty name are not options and give nullptr.
    for (const char *notAnOption : {"source_count", "source0", "mask_count", "lastbackuptime", "left", "hc1s0", ""})
        EXPECT_EQ(findOptionKey(QString::fromUtf8(notAnOption)), nullptr) << notAnOption;
}

TEST(SettingsOptionKeys, ValuesAreTakenAsTheirControlsTakeThem)
{
    // Flags take exactly 0 or 1. Whole numbers take a sign, but no hex, prefix, unit, fraction or
    // value too large to hold. spacelimit and remove_older_than must be numbers, yet they are kept
    // as the typed text, so +500 stays +500 while a trailing space is refused. A folder takes any
    // text, empty included.
    const struct
    {
        const char *key;
        const char *text;
        bool accepted;
        const char *stored; // the value as the file then holds it
    } cases[] = {
        {"savelog", "1", true, "1"},
        {"synchronize", "0", true, "0"},
        {"savelog", "yes", false, ""},
        {"savelog", "2", false, ""},
        {"savelog", "", false, ""},
        {"savelog", " 1", false, ""},
        {"logfile_size_limkb", "2048", true, "2048"},
        {"logfile_size_limkb", "-5", true, "-5"},
        {"logfile_size_limkb", "0x400", false, ""},
        {"logfile_size_limkb", "$1F", false, ""},
        {"logfile_size_limkb", "12abc", false, ""},
        {"logfile_size_limkb", "1-2", false, ""},
        {"logfile_size_limkb", "99999999999999999999", false, ""},
        {"logfile_size_limkb", "", false, ""},
        {"maxdeletepercent", "0", true, "0"},
        {"maxdeletepercent", "25.5", false, ""},
        {"attic", "0", true, "0"},
        {"atticdays", "0", true, "0"},
        {"atticdays", "7d", false, ""},
        {"spacelimit", "+500", true, "+500"}, // a number field's text is kept as typed
        {"spacelimit", "500 ", false, ""},
        {"remove_older_than", "7 days", false, ""},
        {"remove_older_than", "7", true, "7"},
        {"autoarchivefolder", "/srv/archive folder", true, "/srv/archive folder"},
        {"autoarchivefolder", "", true, ""},
    };
    for (const auto &c : cases) {
        const OptionKey *key = findOptionKey(QString::fromUtf8(c.key));
        ASSERT_NE(key, nullptr) << c.key;
        SettingsOptions options;
        QString reason;
        const bool accepted = setOptionFromText(options, *key, QString::fromUtf8(c.text), reason);
        EXPECT_EQ(accepted, c.accepted) << c.key << "=" << c.text;
        // When a value is accepted, optionValueText gives the text the file will then hold.
        if (accepted) {
            EXPECT_EQ(optionValueText(options, *key), QString::fromUtf8(c.stored)) << c.key << "=" << c.text;
        } else {
            // A refused value leaves the options at their defaults, and the reason starts with the
            // key's name and a space.
            EXPECT_EQ(options, SettingsOptions{}) << c.key << "=" << c.text;
            EXPECT_TRUE(reason.startsWith(key->name() + u' ')) << reason.toStdString();
        }
    }
}

TEST(SettingsModel, SaveOptionAndSaveItemsWriteOnlyTheirKeys)
{
    ModelFixture f;
    const QByteArray original =
        "; kept\r\n[settings]\r\nsavelog=yes\r\nsource_count=1\r\nsource0=/o||/t||Manual||0:0:0||||\r\n"
        "LogFile_Size_LimKB=0x400\r\n[changes]\r\ntop=3\r\n";
    f.writeSettings(original);
    f.model.loadsettings();
    // maxdeletepercent changes only in memory; saveOption below writes just the key it is given.
    f.model.options.maxdeletepercent = 10;
    f.model.options.logfile_size_limkb = 77;
    // The value is replaced where it stands, under the file's own spelling LogFile_Size_LimKB. The
    // comment and savelog=yes stay untouched.
    ASSERT_TRUE(f.model.saveOption(*findOptionKey(QStringLiteral("logfile_size_limkb"))));
    EXPECT_EQ(
        f.settingsBytes(),
        QByteArray("; kept\r\n[settings]\r\nsavelog=yes\r\nsource_count=1\r\nsource0=/o||/t||Manual||0:0:0||||\r\n"
                   "LogFile_Size_LimKB=77\r\n[changes]\r\ntop=3\r\n"));

    // The lines are written as given, even with fewer fields.
    f.model.items.setLines({QStringLiteral("a||b||"), QStringLiteral("c||d||")});
    ASSERT_TRUE(f.model.saveItems());
    // source_count and source0 are rewritten in place. The new source1 goes after the last key of
    // [settings] and before [changes].
    EXPECT_EQ(f.settingsBytes(),
              QByteArray("; kept\r\n[settings]\r\nsavelog=yes\r\nsource_count=2\r\nsource0=a||b||\r\n"
                         "LogFile_Size_LimKB=77\r\nsource1=c||d||\r\n[changes]\r\ntop=3\r\n"));
}
