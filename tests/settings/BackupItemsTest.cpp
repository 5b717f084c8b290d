/*
 * Checks the editor that adds, modifies and removes backup items in a ListBoxLines list, where
 * each item is one line of "||"-separated fields. Every call receives the list, the typed fields,
 * the layout options and a MessageHost. RecordingMessages keeps the errors shown and answers every
 * question the same way, so the tests see both the result code and the exact texts. EditorFixture
 * supplies existing source and target folders, a fixed clock and a German locale, which set the
 * last-backup stamp of added lines. The tests cover interval rules by type, questions about
 * missing folders, texts a line cannot hold, line parsing, clashing backup folders and removal.
 */
#include "settings/BackupItems.h"
#include "platform/Clock.h"
#include "platform/Conventions.h"
#include "platform/MessageHost.h"
#include "settings/ItemFolders.h"
#include "settings/SettingsModel.h"
#include "settings/ItemText.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Records what the editor says and answers its question as told.
class RecordingMessages final : public MessageHost
{
public:
    // The same answer is given to every question asked in a case.
    bool answer = false;
    QStringList errors;
    QStringList questions;

    void showMessage(Kind kind, const QString &text) override
    {
        // The editor is expected to show nothing but errors.
        EXPECT_EQ(kind, Kind::Error);
        errors << text;
    }
    bool confirm(const QString &question) override
    {
        questions << question;
        return answer;
    }
};

SettingsOptions layout(bool dontcreatedir)
{
    // Only dontcreatedir is set, and the clash cases depend on it.
    SettingsOptions options;
    options.dontcreatedir = dontcreatedir;
    return options;
}

struct EditorFixture
{
    TempDir dir;
    // Both folders exist, so adds through add() ask no question about missing folders.
    QString source = dir.makeDir(QStringLiteral("src"));
    QString target = dir.makeDir(QStringLiteral("target"));
    // With the German locale, the fixed time becomes the stamp "03.02.2026 04:05:06" on added
    // lines.
    FakeClock clock{QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6))};
    QLocale locale{QLocale::German, QLocale::Germany};
    RecordingMessages messages;
    ListBoxLines items;

    ItemEditResult add(const QString &type, const QString &interval)
    {
        return addBackupItem(items, {source, target, type, interval}, layout(false), messages, clock, locale);
    }
};

// Each refusal starts with this sentence, and the two below add the reason.
const QString InvalidAdd = QStringLiteral("Invalid interval or time setting.");
const QString BelowADay = InvalidAdd + QStringLiteral(" The interval must be at least 24:00:00.");
const QString AtMidnight = InvalidAdd + QStringLiteral(" A time of the day must be after 0:00:00.");

} // namespace

TEST(BackupItems, AddChecksTheIntervalByTypeAndNamesTheLeastOne)
{
    const struct
    {
        const char *type;
        const char *interval;
        const QString refusal; // empty: accepted
    } cases[] = {
        {"Defined Interval", "168:00:00", {}},
        {"Defined Interval", "24:00:00", {}},
        {"Defined Interval", "23:59:59", BelowADay},
        {"Defined Interval", "18:00:00", BelowADay},
        {"Defined Interval", "1:30", InvalidAdd},
        // Any time of day after midnight is a valid "Time of the Day", 42:00:00 still meaning 18:00.
        {"Time of the Day", "18:00:00", {}},
        {"Time of the Day", "0:00:01", {}},
        {"Time of the Day", "42:00:00", {}},
        {"Time of the Day", "0:00:00", AtMidnight},
        {"Time of the Day", "18:00", InvalidAdd},
        {"Manual", "0:0:0", {}},
        {"Manual", "1:30:00", {}},
        {"Manual", "1:30", InvalidAdd},
        {"Manual", "a:b:c", InvalidAdd},
        // A type typed by hand is kept as typed and needs a day like "Defined Interval".
        {"Weekly", "168:00:00", {}},
        {"Weekly", "1:00:00", BelowADay},
        {"manual", "0:0:0", BelowADay},
    };
    for (const auto &c : cases) {
        // A fresh fixture per case keeps the list empty and the records clear.
        EditorFixture f;
        const ItemEditResult result = f.add(QString::fromUtf8(c.type), QString::fromUtf8(c.interval));
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(result, ItemEditResult::Done) << c.type << " " << c.interval;
            EXPECT_TRUE(f.messages.errors.isEmpty()) << c.type << " " << c.interval;
            EXPECT_EQ(f.items.count(), 1);
            EXPECT_EQ(f.items.getColValue(0, ItemColumn::Type), QString::fromUtf8(c.type));
            EXPECT_EQ(f.items.getColValue(0, ItemColumn::Interval), QString::fromUtf8(c.interval));
        } else {
            EXPECT_EQ(result, ItemEditResult::InvalidInterval) << c.type << " " << c.interval;
            EXPECT_EQ(f.messages.errors, QStringList{c.refusal}) << c.type << " " << c.interval;
            EXPECT_EQ(f.items.count(), 0);
        }
        // Both folders exist, so no question is asked.
        EXPECT_TRUE(f.messages.questions.isEmpty());
    }
}

TEST(BackupItems, AddAppendsTheTextAsTypedStampedWithNow)
{
    EditorFixture f;
    f.messages.answer = true; // the source typed is no folder here
    f.items.append(QStringLiteral("first||"));
    ASSERT_EQ(addBackupItem(f.items,
                            {QStringLiteral(" /home/me/Docs "), f.target, ItemType::Manual, QStringLiteral("1:30:00")},
                            layout(false), f.messages, f.clock, f.locale),
              ItemEditResult::Done);
    // The source is kept with its blanks. Fields are joined by "||", with one after the last, and
    // the stamp is the clock's time.
    EXPECT_EQ(f.items.line(1), " /home/me/Docs ||" + f.target + "||Manual||1:30:00||03.02.2026 04:05:06||");
    EXPECT_EQ(f.items.selectedRow(), 1);

    // textToDuration gives days. 1:30:00 is 1.5 / 24 = 0.0625 days, and 0.0625 × 1440 = 90
    // minutes.
    double interval = 0;
    ASSERT_TRUE(textToDuration(f.items.getColValue(1, ItemColumn::Interval), interval));
    EXPECT_NEAR(interval * 1440, 90, 1e-9);
}

TEST(BackupItems, AddAsksAboutMissingFoldersAndRefusesAnEmptySource)
{
    EditorFixture f;
    const QString missingSource = f.dir.filePath(QStringLiteral("unplugged"));
    const QString sourceQuestion =
        missingSource + QStringLiteral(" does not exist now (a disk that is not connected?). Add it anyway?");
    const QString targetQuestion = QStringLiteral("Target folder doesn't exist,\rContinue anyway?");
    const QString missingTarget = f.dir.filePath(QStringLiteral("not-there"));
    const struct
    {
        const char *name;
        QString source;
        QString target;
        bool answer;
        QStringList questions;
    } cases[] = {
        {"missing target, No", f.source, missingTarget, false, {targetQuestion}},
        {"missing target, Yes", f.source, missingTarget, true, {targetQuestion}},
        {"missing source, No", missingSource, f.target, false, {sourceQuestion}},
        {"missing source, Yes", missingSource, f.target, true, {sourceQuestion}},
        {"both missing, Yes to both", missingSource, missingTarget, true, {sourceQuestion, targetQuestion}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by all cases, so the list and the records are cleared each time.
        f.items.clear();
        f.messages.questions.clear();
        f.messages.answer = c.answer;
        EXPECT_EQ(addBackupItem(f.items, {c.source, c.target, ItemType::Manual, QStringLiteral("0:0:0")},
                                layout(false), f.messages, f.clock, f.locale),
                  c.answer ? ItemEditResult::Done : ItemEditResult::Declined);
        EXPECT_EQ(f.messages.questions, c.questions);
        EXPECT_EQ(f.items.count(), c.answer ? 1 : 0);
        EXPECT_TRUE(f.messages.errors.isEmpty());
    }

    f.items.clear();
    f.messages.questions.clear();
    // An empty source is refused before the interval ("bad") is checked and before any question.
    EXPECT_EQ(addBackupItem(f.items, {QString(), f.target, ItemType::Manual, QStringLiteral("bad")}, layout(false),
                            f.messages, f.clock, f.locale),
              ItemEditResult::NoSource);
    EXPECT_EQ(f.messages.errors, QStringList{QStringLiteral("Enter or choose a source folder first.")});
    EXPECT_TRUE(f.messages.questions.isEmpty());
    EXPECT_EQ(f.items.count(), 0);
}

TEST(BackupItems, ModifyKeepsLastBackupAndChecksOnlyTheIntervalText)
{
    EditorFixture f;
    f.items.setLines({QStringLiteral("/a||/b||Defined Interval||168:00:00||01.01.2026 10:00:00||"),
                      QStringLiteral("/c||/d||Manual||0:0:0||||")});
    const BackupItemFields changed{QStringLiteral("/a2"), f.dir.filePath(QStringLiteral("missing")),
                                   ItemType::TimeOfTheDay, QStringLiteral("18:00:00")};

    // With no row selected the call does nothing and says nothing.
    EXPECT_EQ(modifyBackupItem(f.items, changed, layout(false), f.messages),
              ItemEditResult::Ignored); // nothing selected
    f.items.setSelectedRow(0);
    EXPECT_EQ(modifyBackupItem(f.items, {QString(), f.target, ItemType::Manual, QStringLiteral("1:0:0")}, layout(false),
                               f.messages),
              ItemEditResult::NoSource);
    EXPECT_EQ(f.messages.errors, QStringList{"Enter or choose a source folder first."});
    f.messages.errors.clear();

    BackupItemFields bad = changed;
    bad.interval = QStringLiteral("1:30");
    // Modify words its refusal differently from add: "Invalid interval setting.".
    EXPECT_EQ(modifyBackupItem(f.items, bad, layout(false), f.messages), ItemEditResult::InvalidInterval);
    EXPECT_EQ(f.messages.errors, QStringList{"Invalid interval setting."});

    EXPECT_EQ(modifyBackupItem(f.items, changed, layout(false), f.messages), ItemEditResult::Done);
    // The last backup stamp of the row is kept, the other row is left alone, and the missing
    // target raises no question.
    EXPECT_EQ(f.items.line(0), "/a2||" + changed.target + "||Time of the Day||18:00:00||01.01.2026 10:00:00||");
    EXPECT_EQ(f.items.line(1), QStringLiteral("/c||/d||Manual||0:0:0||||"));
    EXPECT_EQ(f.items.selectedRow(), 0);
    EXPECT_TRUE(f.messages.questions.isEmpty());

    BackupItemFields loaded;
    ASSERT_TRUE(selectedItemFields(f.items, loaded));
    // Reading the selected row back gives exactly the fields written.
    EXPECT_EQ(loaded, changed);
}

// A folder that the item line cannot keep would be read back as other fields: "src||src/inner" made the
// target src/inner, and a stick's folder "x||/home/me/Documents" made Documents the backup folder.
TEST(BackupItems, AddAndModifyRefuseTextsTheItemLineCannotKeep)
{
    const struct
    {
        BackupItemFields fields;
        const char *message;
    } cases[] = {
        {{"/src||/src/inner", "/tgt"},
         "The source folder cannot be kept in a backup item: it holds \"||\", the "
         "separator of an item's fields."},
        {{"/src", "/media/x||/home/me/Documents"},
         "The target folder cannot be kept in a backup item: it holds "
         "\"||\", the separator of an item's fields."},
        {{"/src|", "/tgt"},
         "The source folder cannot be kept in a backup item: it begins or ends with \"|\", which "
         "would run into the separator of an item's fields."},
        {{"/src", "|/tgt"},
         "The target folder cannot be kept in a backup item: it begins or ends with \"|\", which "
         "would run into the separator of an item's fields."},
        {{"/src/new\nline", "/tgt"}, "The source folder cannot be kept in a backup item: it holds a line break."},
        {{"/src", "/tgt/cr\r"}, "The target folder cannot be kept in a backup item: it holds a line break."},
        {{QStringLiteral("/src/nul") + QChar(u'\0'), "/tgt"},
         "The source folder cannot be kept in a backup item: it holds a NUL character."},
        {{"/src", "/tgt", "Weekly||x"},
         "The type cannot be kept in a backup item: it holds \"||\", the separator "
         "of an item's fields."},
    };
    for (const auto &c : cases) {
        BackupItemFields fields = c.fields;
        fields.interval = QStringLiteral("168:00:00");
        EditorFixture f;
        // Questions are answered Yes, so each refusal comes from the text alone.
        f.messages.answer = true;
        EXPECT_EQ(addBackupItem(f.items, fields, layout(false), f.messages, f.clock, f.locale), ItemEditResult::UnstorableText);
        EXPECT_EQ(f.items.count(), 0);

        f.items.setLines({QStringLiteral("/a||/b||Manual||0:0:0||||")});
        f.items.setSelectedRow(0);
        EXPECT_EQ(modifyBackupItem(f.items, fields, layout(false), f.messages), ItemEditResult::UnstorableText);
        EXPECT_EQ(f.items.line(0), QStringLiteral("/a||/b||Manual||0:0:0||||"));
        // The add and the modify each show the same error once.
        EXPECT_EQ(f.messages.errors, QStringList(2, QString::fromUtf8(c.message))) << c.message;
        EXPECT_TRUE(f.messages.questions.isEmpty());
    }

    // A bar inside a name is no separator.
    EditorFixture f;
    f.messages.answer = true;
    // A single bar inside a name is no separator, so the line holds it.
    EXPECT_EQ(
        addBackupItem(f.items, {"/src/a|b", f.target, ItemType::Manual, "0:0:0"}, layout(false), f.messages, f.clock, f.locale),
        ItemEditResult::Done);
    EXPECT_EQ(f.items.getColValue(0, ItemColumn::Source), QStringLiteral("/src/a|b"));
}

// A line is an item only when it splits into exactly five fields, each followed by "||".
TEST(ItemText, AStoredLineIsOneItemOfFiveFieldsOrIsNot)
{
    const struct
    {
        const char *line;
        bool item;
    } cases[] = {
        {"/a||/b||Manual||0:0:0||||", true},
        {"/a||/b||Defined Interval||168:00:00||01.01.2026 10:00:00||", true},
        {"/a|b||/c||Manual||0:0:0||||", true},
        {"x||/home/me/Documents||/b||Manual||0:0:0||||", false}, // six fields: a folder held "||"
        {"/a||/b||Manual||0:0:0||", false},                      // four fields
        {"/a||/b||Manual||0:0:0||||x", false},                   // no closing separator
        {"/a|||/b||Manual||0:0:0||||", false},                   // whose is the third bar?
        {"/a||/b||Manual||0:0:0|||||", false},
        {"", false},
        {"a||b||", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(itemLineProblem(QString::fromUtf8(c.line)).isEmpty(), c.item) << c.line;
    // A NUL anywhere in the line also makes it no item.
    EXPECT_FALSE(
        itemLineProblem(QStringLiteral("/a") + QChar(u'\0') + QStringLiteral("||/b||Manual||0:0:0||||")).isEmpty());
}

TEST(BackupItems, AddAndModifyRefuseItemsWhoseBackupFoldersClash)
{
    EditorFixture f;
    const QString home = f.dir.makeDir(QStringLiteral("home"));
    const QString docs = f.dir.makeDir(QStringLiteral("home/docs"));
    const QString photos = f.dir.makeDir(QStringLiteral("home/photos"));
    TempDir elsewhere;
    const QString music = elsewhere.makeDir(QStringLiteral("music"));
    // A folder named by someone else (a stick, an archive): the message shows its escape sequence.
    const QString stick = f.dir.makeDir(QStringLiteral("st\x1b]0;owned\x07ick"));
    const QString shownStick = f.dir.path() + QStringLiteral("/st\\x1b]0;owned\\aick");
    // The stored item backs up docs into the target folder and has a last backup time.
    f.items.setLines(
        {docs + QStringLiteral("||") + f.target + QStringLiteral("||Manual||0:0:0||01.01.2026 10:00:00||")});
    const struct
    {
        const char *name;
        BackupItemFields fields;
        bool dontcreatedir;
        QString conflict; // empty: added
    } cases[] = {
        {"another source, same target", {photos, f.target, ItemType::Manual, "0:0:0"}, false, {}},
        {"the same source again", {docs, f.target, ItemType::Manual, "0:0:0"}, false, {}},
        {"another source, one folder for both",
         {photos, f.target, ItemType::Manual, "0:0:0"},
         true,
         "The backup of " + photos + " in " + f.target + " would be the same folder as the backup of " + docs +
             " in " + f.target + "."},
        {"inside its own source",
         {home, docs, ItemType::Manual, "0:0:0"},
         false,
         "The target folder " + docs + " and the source folder " + home + " lie inside one another."},
        {"holding another item's folder",
         {music, f.dir.path(), ItemType::Manual, "0:0:0"},
         true,
         "The backup of " + music + " in " + f.dir.path() + " and the backup of " + docs + " in " + f.target +
             " lie inside one another."},
        {"inside its own source, by a hostile name",
         {stick, stick, ItemType::Manual, "0:0:0"},
         false,
         "The target folder " + shownStick + " and the source folder " + shownStick + " lie inside one another."},
        {"no name for the folder",
         {"/", music, ItemType::Manual, "0:0:0"},
         false,
         "The source folder / has no letter or digit to name its backup folder after."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on a copy, so the fixture's list stays as it was.
        ListBoxLines items = f.items;
        f.messages.errors.clear();
        const ItemEditResult added =
            addBackupItem(items, c.fields, layout(c.dontcreatedir), f.messages, f.clock, f.locale);
        if (c.conflict.isEmpty()) {
            EXPECT_EQ(added, ItemEditResult::Done);
            EXPECT_EQ(items.count(), 2);
            EXPECT_TRUE(f.messages.errors.isEmpty()) << f.messages.errors.join(u' ').toStdString();
            continue;
        }
        EXPECT_EQ(added, ItemEditResult::FolderConflict);
        EXPECT_EQ(items.lines(), f.items.lines());
        // The hostile folder name is shown with its escapes, as in shownStick.
        EXPECT_EQ(f.messages.errors.join(u'|').toStdString(), c.conflict.toStdString());

        // Modify gives the same answer for another row, and leaves the list as it was.
        items.append(QStringLiteral("/elsewhere||/other||Manual||0:0:0||||"));
        items.setSelectedRow(1);
        const QStringList before = items.lines();
        f.messages.errors.clear();
        EXPECT_EQ(modifyBackupItem(items, c.fields, layout(c.dontcreatedir), f.messages),
                  ItemEditResult::FolderConflict);
        EXPECT_EQ(items.lines(), before);
        EXPECT_EQ(f.messages.errors.join(u'|').toStdString(), c.conflict.toStdString());
    }
    EXPECT_TRUE(f.messages.questions.isEmpty()); // refused before the target folder is asked about

    // An item is never in its own way: modifying the only item keeps its folder.
    ListBoxLines items = f.items;
    // Modifying row 0 with its own folders and one folder for both is no clash, and its last
    // backup stays.
    items.setSelectedRow(0);
    EXPECT_EQ(
        modifyBackupItem(items, {docs, f.target, ItemType::DefinedInterval, "48:00:00"}, layout(true), f.messages),
        ItemEditResult::Done);
    EXPECT_EQ(items.getColValue(0, ItemColumn::LastBackup), QStringLiteral("01.01.2026 10:00:00"));
}

TEST(BackupItems, RemoveResetsTheFieldsWithOrWithoutASelection)
{
    ListBoxLines items;
    items.setLines({QStringLiteral("/a||/b||"), QStringLiteral("/c||/d||")});
    // After removal, the fields return to a Defined Interval of 168:00:00 with empty folders.
    const BackupItemFields reset{QString(), QString(), QStringLiteral("Defined Interval"), QStringLiteral("168:00:00")};

    // With nothing selected, no line is removed, but the fields are reset all the same.
    EXPECT_EQ(removeBackupItem(items), reset);
    EXPECT_EQ(items.count(), 2);
    BackupItemFields fields;
    EXPECT_FALSE(selectedItemFields(items, fields));

    items.setSelectedRow(1);
    // Removing row 1 leaves only the first line.
    EXPECT_EQ(removeBackupItem(items), reset);
    EXPECT_EQ(items.lines(), QStringList{"/a||/b||"});
}
