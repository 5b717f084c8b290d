// The item editor on the "General Settings" tab, through its controls: each case fills the fields as a
// user would, presses a button and checks the item list, the messages and the questions.

#include "SettingsWindowFixture.h"

#include "platform/Conventions.h"
#include "settings/BackupItems.h"
#include "widgets/NumericEdit.h"
#include "widgets/GradientButton.h"
#include "widgets/ListBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

namespace {

using Kind = MessageHost::Kind;
using Shown = RecordingMessageHost::Shown;

// The settings window is opened before each case; every case fills the fields itself.
class ItemEditor : public SettingsWindowFixture
{
protected:
    void SetUp() override { openWindow(); }

    // Creates the named folder under the test directory and returns its path, so checks for
    // existing folders pass.
    QString folder(const QString &name) const { return dir.makeDir(name); }
    void fill(const QString &source, const QString &target, const QString &type, const QString &interval)
    {
        drive::type(*window, QStringLiteral("Edit_SourceFolder"), source);
        drive::type(*window, QStringLiteral("Edit_TargetFolder"), target);
        // The drop-down is editable: a type typed by hand stands as typed.
        auto *box = drive::find<QComboBox>(*window, QStringLiteral("ComboBox_backup_type"));
        // findText gives -1 for a type not in the list, as with "Weekly", which is then typed as
        // edit text.
        if (box->findText(type) >= 0)
            drive::choose(*window, QStringLiteral("ComboBox_backup_type"), type);
        else
            box->setEditText(type);
        drive::type(*window, QStringLiteral("Edit_time"), interval);
    }
    // Field order: source, target, type, interval.
    BackupItemFields shownFields() const
    {
        return {window->Edit_SourceFolder->text(), window->Edit_TargetFolder->text(),
                window->ComboBox_backup_type->currentText(), window->Edit_time->text()};
    }
    QStringList items() const { return settings->items.lines(); }
    // The Last Backup text a new item is given, from the fixture's clock.
    QString now() const { return dateTimeToText(clock.nowDays()); }
};

// One row of the Add table: the fields to fill, the answer to give, and what must follow.
struct AddCase
{
    const char *name;
    // For example, "src" makes the folder sources/src under the test directory.
    const char *source; // empty: the field stays empty
    bool targetExists;
    const char *type;
    const char *interval;
    // Given to every question in the case, whether about the source or the target.
    bool answer; // to the question about a missing folder
    bool added;
    // The exact messages expected, in order; empty when none.
    QList<Shown> shown;
    bool asked; // about a missing target
    // Only the two "missing source" cases set this false, and their source path is never created.
    bool sourceExists = true;
};

TEST_F(ItemEditor, AddFollowsTheItemRules)
{
    const QString invalid = QStringLiteral("Invalid interval or time setting.");
    const QString belowADay = invalid + QStringLiteral(" The interval must be at least 24:00:00.");
    // For example, "1:30" has one separator and is refused as invalid, and "23:59:59" under
    // Defined Interval gets the extra sentence about 24:00:00, while Modify accepts 18:00:00 under
    // Time of the Day.
    const QList<AddCase> cases{
        {"empty source says so",
         "",
         true,
         "Defined Interval",
         "168:00:00",
         true,
         false,
         {{Kind::Error, QStringLiteral("Enter or choose a source folder first.")}},
         false},
        {"one separator is no interval",
         "src",
         true,
         "Defined Interval",
         "1:30",
         true,
         false,
         {{Kind::Error, invalid}},
         false},
        {"a defined interval under a day",
         "src",
         true,
         "Defined Interval",
         "23:59:59",
         true,
         false,
         {{Kind::Error, belowADay}},
         false},
        {"a day", "src", true, "Defined Interval", "24:00:00", true, true, {}, false},
        {"time of the day 18:00:00", "src", true, "Time of the Day", "18:00:00", true, true, {}, false},
        {"time of the day 0:00:00",
         "src",
         true,
         "Time of the Day",
         "0:00:00",
         true,
         false,
         {{Kind::Error, invalid + QStringLiteral(" A time of the day must be after 0:00:00.")}},
         false},
        {"manual 0:0:0", "src", true, "Manual", "0:0:0", true, true, {}, false},
        {"a type typed by hand", "src", true, "Weekly", "168:00:00", true, true, {}, false},
        {"missing target, No", "src", false, "Manual", "1:00:00", false, false, {}, true},
        {"missing target, Yes", "src", false, "Manual", "1:00:00", true, true, {}, true},
        {"missing source, No", "unplugged", true, "Manual", "1:00:00", false, false, {}, false, false},
        {"missing source, Yes", "unplugged", true, "Manual", "1:00:00", true, true, {}, false, false},
    };
    for (const AddCase &c : cases) {
        SCOPED_TRACE(c.name);
        // State from the previous case is cleared, so each case starts with no items, messages or
        // questions.
        settings->items.clear();
        desktop.messages.shown.clear();
        desktop.messages.questions.clear();
        desktop.messages.answer = c.answer;
        const QString sourceName = QStringLiteral("sources/") + QString::fromLatin1(c.source);
        // An empty c.source leaves the field empty; a missing source gets a path that is never
        // created.
        const QString source = !*c.source        ? QString()
                               : c.sourceExists ? folder(sourceName)
                                                : dir.filePath(sourceName);
        const QString target =
            c.targetExists ? folder(QStringLiteral("target")) : dir.filePath(QStringLiteral("no-such-target"));
        fill(source, target, QString::fromLatin1(c.type), QString::fromLatin1(c.interval));

        // Kel_grbutton20 is the button whose press each case checks.
        drive::click(*window, QStringLiteral("Kel_grbutton20"));

        EXPECT_EQ(desktop.messages.shown, c.shown);
        QStringList questions;
        // When both questions would be asked, the source one comes first; no case here asks both.
        if (!c.sourceExists)
            questions << source + QStringLiteral(" does not exist now (a disk that is not connected?). Add it anyway?");
        if (c.asked)
            questions << QStringLiteral("Target folder doesn't exist,\rContinue anyway?");
        EXPECT_EQ(desktop.messages.questions, questions);
        if (c.added) {
            // The added line is stamped with the clock's time as its Last Backup.
            EXPECT_EQ(items(), QStringList{itemLine(source, target, QString::fromLatin1(c.type),
                                                    QString::fromLatin1(c.interval), now())});
            // The new item is selected.
            EXPECT_EQ(window->ItemList->Items().selectedRow(), 0);
        } else {
            EXPECT_TRUE(items().isEmpty());
        }
        // The fields are not cleared after Add.
        EXPECT_EQ(window->Edit_SourceFolder->text(), source);
    }
}

TEST_F(ItemEditor, ModifyKeepsLastBackupAndRefusesABadInterval)
{
    const QString source = folder(QStringLiteral("src"));
    const QString target = folder(QStringLiteral("target"));
    fill(source, target, ItemType::DefinedInterval, QStringLiteral("24:00:00"));
    drive::click(*window, QStringLiteral("Kel_grbutton20"));
    // Captured before the clock moves two days, so a restamp by Modify would show up as a
    // different line.
    const QString stamped = now();
    clock.advanceDays(2);

    // Another item, then back to the first: a click on a row loads its fields.
    fill(folder(QStringLiteral("other")), target, ItemType::Manual, QStringLiteral("0:00:00"));
    drive::click(*window, QStringLiteral("Kel_grbutton20"));
    // Clicking row 0 loads the first item's fields back into the editor.
    drive::clickRow(*window, QStringLiteral("Kel_listbox1"), 0);
    EXPECT_EQ(shownFields(), (BackupItemFields{source, target, ItemType::DefinedInterval, QStringLiteral("24:00:00")}));

    // A time of the day under a day is fine for Modify, and the Last Backup stays.
    const QString newTarget = folder(QStringLiteral("target2"));
    fill(source, newTarget, ItemType::TimeOfTheDay, QStringLiteral("18:00:00"));
    // Kel_grbutton21 changes the selected row in place.
    drive::click(*window, QStringLiteral("Kel_grbutton21"));
    // The target and type changed, while the Last Backup is still the first stamp, not the current
    // time.
    EXPECT_EQ(items().at(0), itemLine(source, newTarget, ItemType::TimeOfTheDay, QStringLiteral("18:00:00"), stamped));
    EXPECT_EQ(settings->items.selectedRow(), 0);

    drive::type(*window, QStringLiteral("Edit_time"), QStringLiteral("soon"));
    drive::click(*window, QStringLiteral("Kel_grbutton21"));
    // The message differs from Add's: it reads "Invalid interval setting." with no "or time".
    EXPECT_EQ(desktop.messages.shown, (QList<Shown>{{Kind::Error, QStringLiteral("Invalid interval setting.")}}));
    // The refused change leaves the row as it was.
    EXPECT_EQ(items().at(0), itemLine(source, newTarget, ItemType::TimeOfTheDay, QStringLiteral("18:00:00"), stamped));
}

TEST_F(ItemEditor, RemoveWithoutASelectionOnlyResetsTheFields)
{
    const QString target = folder(QStringLiteral("target"));
    fill(folder(QStringLiteral("a")), target, ItemType::Manual, QStringLiteral("0:00:00"));
    drive::click(*window, QStringLiteral("Kel_grbutton20"));
    fill(folder(QStringLiteral("b")), target, ItemType::Manual, QStringLiteral("0:00:00"));
    drive::click(*window, QStringLiteral("Kel_grbutton20"));
    const QStringList both = items();

    // With no row selected, Kel_grbutton22 removes nothing.
    settings->items.setSelectedRow(-1);
    drive::click(*window, QStringLiteral("Kel_grbutton22"));
    EXPECT_EQ(items(), both);
    EXPECT_EQ(shownFields(), BackupItemFields{}); // empty, "Defined Interval", "168:00:00"

    // Once a row is selected, the same button removes only that row and clears the fields again.
    drive::clickRow(*window, QStringLiteral("Kel_listbox1"), 0);
    drive::click(*window, QStringLiteral("Kel_grbutton22"));
    EXPECT_EQ(items(), QStringList{both.at(1)});
    EXPECT_EQ(shownFields(), BackupItemFields{});
    EXPECT_TRUE(desktop.messages.shown.isEmpty());
}

TEST_F(ItemEditor, CancelAndEscapePutBackWhatTheWindowOpenedWithAndNothingOfItReachesTheFile)
{
    const QString target = folder(QStringLiteral("target"));
    fill(folder(QStringLiteral("a")), target, ItemType::Manual, QStringLiteral("0:00:00"));
    drive::click(*window, QStringLiteral("Kel_grbutton20"));
    fill(folder(QStringLiteral("b")), target, ItemType::Manual, QStringLiteral("0:00:00"));
    drive::click(*window, QStringLiteral("Kel_grbutton20"));
    drive::type(*window, QStringLiteral("Edit9"), QStringLiteral("*.log"));
    drive::click(*window, QStringLiteral("Kel_grbutton27"));
    // What was applied here is what Cancel and Escape must bring back.
    drive::click(*window, QStringLiteral("button_apply"));
    const QStringList applied = items();
    const QStringList appliedMasks = settings->masks.lines();
    const SettingsOptions appliedOptions = settings->options;
    // The settings file as Apply wrote it, compared byte for byte below.
    const QByteArray file = readWholeFile(settingsFile());

    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        // Both exits hide the window, so it is shown again for each round.
        window->show();
        drive::clickRow(*window, QStringLiteral("Kel_listbox1"), 0);
        // Removes an item, adds another, changes the masks and a check box, so items, masks and
        // options all differ from what was applied.
        drive::click(*window, QStringLiteral("Kel_grbutton22"));
        fill(folder(QStringLiteral("c")), target, ItemType::Manual, QStringLiteral("0:00:00"));
        drive::click(*window, QStringLiteral("Kel_grbutton20"));
        drive::clickRow(*window, QStringLiteral("Kel_listbox3"), 0);
        drive::click(*window, QStringLiteral("Kel_grbutton28"));
        drive::click(*window, QStringLiteral("Checkbox13"));
        // Guards that the edits took hold, or the comparisons after closing would prove nothing.
        ASSERT_NE(items(), applied);
        ASSERT_NE(settings->masks.lines(), appliedMasks);

        if (escape)
            QTest::keyClick(window->Edit_SourceFolder, Qt::Key_Escape);
        else
            drive::click(*window, QStringLiteral("button_cancel"));
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(items(), applied);
        EXPECT_EQ(settings->masks.lines(), appliedMasks);
        EXPECT_EQ(settings->options, appliedOptions);
        // Closing without Apply writes nothing to the file.
        EXPECT_EQ(readWholeFile(settingsFile()), file);
    }
    // The next save of the backup times (a run's start) writes the items as they were applied.
    settings->saveBackupTimes();
    // Reloads from the file, so only what was written counts.
    restart();
    EXPECT_EQ(items(), applied);
    EXPECT_EQ(settings->masks.lines(), appliedMasks);
}

TEST_F(ItemEditor, EnterInAFieldPressesNoButtonButPressesTheButtonThatHasTheFocus)
{
    const QString target = folder(QStringLiteral("target"));
    drive::type(*window, QStringLiteral("Edit9"), QStringLiteral("*.log"));
    fill(folder(QStringLiteral("a")), target, ItemType::Manual, QStringLiteral("0:00:00"));
    const QStringList masks = settings->masks.lines();
    desktop.folders.folder = folder(QStringLiteral("chosen"));
    // Each field with the tab it sits on; Edit9 is on the second tab.
    const std::pair<const char *, int> fields[] = {
        {"Edit_SourceFolder", 0}, {"Edit_TargetFolder", 0}, {"ComboBox_backup_type", 0}, {"Edit_time", 0}, {"Edit9", 1},
    };
    for (const auto &[name, tab] : fields) {
        SCOPED_TRACE(name);
        // The tab is chosen first, since a field on a hidden tab is not visible and the check
        // below needs it visible.
        window->Pages->setCurrentIndex(tab);
        QWidget *field = drive::find<QWidget>(*window, QString::fromLatin1(name));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->isVisible());
        field->setFocus();
        // Both the main Return key and the keypad Enter are tried on each field.
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_TRUE(window->isVisible());
    }
    // No folder dialog, item, mask change, message or question came from Enter in a field.
    EXPECT_TRUE(desktop.folders.asked.isEmpty());
    EXPECT_TRUE(items().isEmpty());
    EXPECT_EQ(settings->masks.lines(), masks);
    EXPECT_TRUE(desktop.messages.shown.isEmpty());
    EXPECT_TRUE(desktop.messages.questions.isEmpty());

    // A button reached with Tab is pressed with Enter, as with Space.
    window->Pages->setCurrentIndex(0);
    // With the focus on the button, Return presses it and adds one item.
    window->AddItemButton->setFocus();
    QTest::keyClick(window->AddItemButton, Qt::Key_Return);
    EXPECT_EQ(items().size(), 1);
    window->BrowseTargetButton->setFocus();
    QTest::keyClick(window->BrowseTargetButton, Qt::Key_Enter, Qt::KeypadModifier);
    // Keypad Enter on the browse button opens exactly one folder question.
    EXPECT_EQ(desktop.folders.asked.size(), 1);
}

TEST_F(ItemEditor, MoveUpAndDownStopAtTheEndsAndTheSelectionFollows)
{
    const QString target = folder(QStringLiteral("target"));
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
        fill(folder(name), target, ItemType::Manual, QStringLiteral("0:00:00"));
        drive::click(*window, QStringLiteral("Kel_grbutton20"));
    }
    const QStringList start = items();
    const QString up = QStringLiteral("Kel_grbutton1");
    const QString down = QStringLiteral("Kel_grbutton2");

    drive::clickRow(*window, QStringLiteral("Kel_listbox1"), 0);
    // At the top, up leaves the order as it was.
    drive::click(*window, up);
    EXPECT_EQ(items(), start);
    drive::click(*window, down);
    // Down swaps the first two and the selection moves with the item to row 1.
    EXPECT_EQ(items(), (QStringList{start[1], start[0], start[2]}));
    EXPECT_EQ(settings->items.selectedRow(), 1);

    drive::clickRow(*window, QStringLiteral("Kel_listbox1"), 2);
    // At the bottom, down changes nothing; up then moves the last item to row 1.
    drive::click(*window, down);
    EXPECT_EQ(items(), (QStringList{start[1], start[0], start[2]}));
    drive::click(*window, up);
    EXPECT_EQ(items(), (QStringList{start[1], start[2], start[0]}));
    EXPECT_EQ(settings->items.selectedRow(), 1);

    // With no selection, both buttons leave the list as it is.
    settings->items.setSelectedRow(-1);
    drive::click(*window, up);
    drive::click(*window, down);
    EXPECT_EQ(items(), (QStringList{start[1], start[2], start[0]}));
}

TEST_F(ItemEditor, AnItemWhoseBackupFolderClashesIsRefused)
{
    const QString data = folder(QStringLiteral("data"));
    const QString photos = folder(QStringLiteral("photos"));
    const QString target = folder(QStringLiteral("target"));

    // Backed up into a folder inside itself.
    fill(data, data, ItemType::Manual, QStringLiteral("0:00:00"));
    drive::click(*window, QStringLiteral("Kel_grbutton20"));
    EXPECT_EQ(desktop.messages.shown,
              (QList<Shown>{{Kind::Error, QStringLiteral("The target folder ") + data +
                                              QStringLiteral(" and the source folder ") + data +
                                              QStringLiteral(" lie inside one another.")}}));
    EXPECT_TRUE(items().isEmpty());

    // Without a folder per source, two sources with one target would share one backup folder.
    drive::click(*window, QStringLiteral("Checkbox10"));
    ASSERT_TRUE(settings->options.dontcreatedir);
    fill(data, target, ItemType::Manual, QStringLiteral("0:00:00"));
    drive::click(*window, QStringLiteral("Kel_grbutton20"));
    fill(photos, target, ItemType::Manual, QStringLiteral("0:00:00"));
    desktop.messages.shown.clear();
    drive::click(*window, QStringLiteral("Kel_grbutton20"));
    // The message names the folders as chosen, for both items.
    const QString shared = QStringLiteral("The backup of ") + photos + QStringLiteral(" in ") + target +
                           QStringLiteral(" would be the same folder as the backup of ") + data +
                           QStringLiteral(" in ") + target + u'.';
    EXPECT_EQ(desktop.messages.shown, (QList<Shown>{{Kind::Error, shared}}));
    // Only data's item was added.
    ASSERT_EQ(items().size(), 1);

    // Modify refuses the same clash and leaves the row as it was.
    const QString other = folder(QStringLiteral("other"));
    // photos is added with another target, then its row is pointed at the shared target to test
    // Modify.
    fill(photos, other, ItemType::Manual, QStringLiteral("0:00:00"));
    drive::click(*window, QStringLiteral("Kel_grbutton20"));
    const QStringList before = items();
    ASSERT_EQ(before.size(), 2);
    drive::clickRow(*window, QStringLiteral("Kel_listbox1"), 1);
    drive::type(*window, QStringLiteral("Edit_TargetFolder"), target);
    desktop.messages.shown.clear();
    drive::click(*window, QStringLiteral("Kel_grbutton21"));
    // Modify shows the same message as Add, and the list stays as it was before the attempt.
    EXPECT_EQ(desktop.messages.shown, (QList<Shown>{{Kind::Error, shared}}));
    EXPECT_EQ(items(), before);
}

} // namespace
