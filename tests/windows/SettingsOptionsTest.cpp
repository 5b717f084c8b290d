// Every option control of the settings window against the settings model and the settings file, and
// the window's other actions: the don't-create-directory note, the folder choosers, the masks and the
// data folder.

#include "SettingsWindowFixture.h"

#include "settings/IniDocument.h"
#include "settings/IniFile.h"
#include "settings/SettingsOptionKeys.h"
#include "settings/SettingsWindowActions.h"
#include "widgets/CheckBox.h"
#include "widgets/NumericEdit.h"
#include "widgets/ListBox.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <functional>

namespace {

using Kind = MessageHost::Kind;
using Shown = RecordingMessageHost::Shown;

// One row per option: its settings key, the control's object name, the text typed into an edit or
// nullptr for a check box, the change mirrored onto a model, and the value written to the file.
struct OptionRow
{
    const char *key;
    const char *control;
    const char *typed; // nullptr: a check box, clicked once
    // Applies to an expected model the change the control makes. For a check box this is the
    // opposite of the default, since one click flips it: synchronize starts on, so its effect sets
    // it false.
    std::function<void(SettingsOptions &)> effect;
    const char *written; // what "Apply Settings" writes
};

// Built once as a function-local static; its order must match settingsOptionNames(), because the
// test below compares the key lists in order.
const QList<OptionRow> &optionRows()
{
    static const QList<OptionRow> rows{
        {"promptbefore", "Checkbox1", nullptr, [](SettingsOptions &o) { o.promptbefore = true; }, "1"},
        {"promptspace", "Checkbox2", nullptr, [](SettingsOptions &o) { o.promptspace = true; }, "1"},
        {"spacelimit", "Kel_edit3", "250", [](SettingsOptions &o) { o.spacelimit = QStringLiteral("250"); }, "250"},
        {"synchronize", "checkbox3", nullptr, [](SettingsOptions &o) { o.synchronize = false; }, "0"},
        {"showactions", "Checkbox6", nullptr, [](SettingsOptions &o) { o.showactions = true; }, "1"},
        {"savelog", "Checkbox7", nullptr, [](SettingsOptions &o) { o.savelog = true; }, "1"},
        {"logfile_size_limit", "Kel_checkbox7", nullptr, [](SettingsOptions &o) { o.logfile_size_limit = false; }, "0"},
        {"logfile_size_limkb", "Kel_edit1", "2048", [](SettingsOptions &o) { o.logfile_size_limkb = 2048; }, "2048"},
        {"ignoreclosebackup", "Checkbox9", nullptr, [](SettingsOptions &o) { o.ignoreclosebackup = false; }, "0"},
        {"dontcreatedir", "Checkbox10", nullptr, [](SettingsOptions &o) { o.dontcreatedir = true; }, "1"},
        {"skipexceptions", "Checkbox12", nullptr, [](SettingsOptions &o) { o.skipexceptions = false; }, "0"},
        {"showchanged", "Checkbox13", nullptr, [](SettingsOptions &o) { o.showchanged = true; }, "1"},
        {"disableupdatecheck", "Checkbox14", nullptr, [](SettingsOptions &o) { o.disableupdatecheck = true; }, "1"},
        {"prioritydrop", "Kel_checkbox1", nullptr, [](SettingsOptions &o) { o.prioritydrop = false; }, "0"},
        {"autoarchivefolder", "Edit4", "/srv/archives",
         [](SettingsOptions &o) { o.autoarchivefolder = QStringLiteral("/srv/archives"); }, "/srv/archives"},
        {"adddtmtoarchive", "Kel_checkbox2", nullptr, [](SettingsOptions &o) { o.adddtmtoarchive = false; }, "0"},
        {"dateformatting", "Kel_checkbox3", nullptr, [](SettingsOptions &o) { o.dateformatting = false; }, "0"},
        {"autoarchive", "Kel_checkbox4", nullptr, [](SettingsOptions &o) { o.autoarchive = true; }, "1"},
        {"addtimestamp", "Kel_checkbox5", nullptr, [](SettingsOptions &o) { o.addtimestamp = true; }, "1"},
        {"removeold", "Kel_checkbox6", nullptr, [](SettingsOptions &o) { o.removeold = true; }, "1"},
        {"remove_older_than", "Edit1", "14", [](SettingsOptions &o) { o.remove_older_than = QStringLiteral("14"); },
         "14"},
        {"maxdeletepercent", "Kel_edit_maxdeletepercent", "20", [](SettingsOptions &o) { o.maxdeletepercent = 20; },
         "20"},
        {"verifyaftercopy", "Kel_checkbox_verifyaftercopy", nullptr,
         [](SettingsOptions &o) { o.verifyaftercopy = true; }, "1"},
        {"staledays", "Kel_edit_staledays", "3", [](SettingsOptions &o) { o.staledays = 3; }, "3"},
        {"retryminutes", "Kel_edit_retryminutes", "15", [](SettingsOptions &o) { o.retryminutes = 15; }, "15"},
        {"attic", "Kel_checkbox_attic", nullptr, [](SettingsOptions &o) { o.attic = false; }, "0"},
        {"atticdays", "Kel_edit_atticdays", "90", [](SettingsOptions &o) { o.atticdays = 90; }, "90"},
        {"enable_filter", "Kel_checkbox_enableFiltering", nullptr, [](SettingsOptions &o) { o.enable_filter = false; },
         "0"},
    };
    return rows;
}

class SettingsOptions_ : public SettingsWindowFixture
{
protected:
    // Edits get the row's text typed in; check boxes get one click.
    void change(const OptionRow &row)
    {
        if (row.typed)
            drive::type(*window, QString::fromLatin1(row.control), QString::fromLatin1(row.typed));
        else
            drive::click(*window, QString::fromLatin1(row.control));
    }
    // The control shows the value the row set.
    void expectShown(const OptionRow &row) const
    {
        // A check box must show checked exactly when the row writes "1"; an edit must show the
        // typed text.
        const QString name = QString::fromLatin1(row.control);
        if (row.typed)
            EXPECT_EQ(drive::find<QLineEdit>(*window, name)->text(), QString::fromLatin1(row.typed));
        else
            EXPECT_EQ(drive::find<CheckBox>(*window, name)->Checked(), QString::fromLatin1(row.written) == u"1");
    }
};

// An option key added without a row here, or a row out of order, makes the two lists differ.
TEST_F(SettingsOptions_, EveryOptionKeyHasARowInTheBindingTable)
{
    QStringList rows;
    for (const OptionRow &row : optionRows())
        rows.append(QString::fromLatin1(row.key));
    EXPECT_EQ(rows, settingsOptionNames());
}

// Each control changes the model as soon as it is used, Cancel brings back the values the window
// opened with, Apply writes every key, and a restart shows the written values again.
TEST_F(SettingsOptions_, EachControlChangesTheModelAtOnceCancelUndoesItApplyWritesItARestartShowsIt)
{
    openWindow();
    // A default-built model is what a first start with no settings file loads, as the ASSERT below
    // checks.
    SettingsOptions expected; // the defaults, as a first start shows them
    ASSERT_EQ(settings->options, expected);
    // Rows are changed one after another, so the expected model gathers every change and is
    // compared in full after each one.
    for (const OptionRow &row : optionRows()) {
        SCOPED_TRACE(row.key);
        change(row);
        row.effect(expected);
        EXPECT_EQ(settings->options, expected);
    }
    // dontcreatedir was switched on here, but with no items there is no note to show.
    EXPECT_TRUE(desktop.messages.shown.isEmpty()); // no items: no note for dontcreatedir
    // Changing controls alone writes nothing; the file appears only on Apply.
    EXPECT_FALSE(QFileInfo::exists(settingsFile()));

    // Cancel puts the options back as the window found them; nothing is written.
    drive::click(*window, QStringLiteral("button_cancel"));
    EXPECT_FALSE(window->isVisible());
    // The model is back at its defaults, so the second round below flips the same boxes to the
    // same values as the first.
    EXPECT_EQ(settings->options, SettingsOptions());
    EXPECT_FALSE(QFileInfo::exists(settingsFile()));

    // The same window is shown again; its controls show the defaults restored by Cancel.
    window->show();
    for (const OptionRow &row : optionRows()) {
        SCOPED_TRACE(row.key);
        change(row);
        expectShown(row);
    }
    // Apply writes the file and closes the window.
    drive::click(*window, QStringLiteral("button_apply"));
    EXPECT_FALSE(window->isVisible());
    // Each key is read from the "settings" section of the file Apply wrote.
    const IniDocument ini = IniFile(settingsFile()).read();
    for (const OptionRow &row : optionRows()) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(ini.value(QStringLiteral("settings"), QString::fromLatin1(row.key)),
                  QString::fromLatin1(row.written));
    }

    // A restart builds a new model and window from the file; the model must equal the accumulated
    // expected values and every control must show them.
    restart();
    EXPECT_EQ(settings->options, expected);
    for (const OptionRow &row : optionRows()) {
        SCOPED_TRACE(row.key);
        expectShown(row);
    }
}

TEST_F(SettingsOptions_, ASettingsFileThatCannotBeWrittenKeepsTheWindowOpenWithTheError)
{
    // A default model is saved first so that a settings file exists and can be made read-only.
    SettingsModel seed(settingsFile());
    ASSERT_TRUE(seed.savesettings());
    // With only read permission for the owner, writing the file fails.
    ASSERT_TRUE(QFile::setPermissions(settingsFile(), QFile::ReadOwner));
    const QByteArray before = readWholeFile(settingsFile());
    openWindow();

    drive::click(*window, QStringLiteral("Checkbox1"));
    // The failed Apply keeps the window open and shows one error whose lines are split by "\r".
    drive::click(*window, QStringLiteral("button_apply"));

    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(desktop.messages.shown,
              (QList<Shown>{{Kind::Error, QStringLiteral("Failed to write settings file \"") + settingsFile() +
                                              QStringLiteral("\".\rThe settings stay in effect until the program "
                                                             "ends.")}}));
    // The file is left as it was, while the model keeps the change made by the click.
    EXPECT_EQ(readWholeFile(settingsFile()), before);
    EXPECT_TRUE(settings->options.promptbefore);

    // Once the file can be written again, Apply saves and closes.
    ASSERT_TRUE(QFile::setPermissions(settingsFile(), QFile::ReadOwner | QFile::WriteOwner));
    // Once the file can be written again, the same Apply succeeds and closes the window.
    drive::click(*window, QStringLiteral("button_apply"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(IniFile(settingsFile()).readString(QStringLiteral("settings"), QStringLiteral("promptbefore")),
              QStringLiteral("1"));
}

// The note appears only when the box is switched on while there are two or more items; loading the
// option and switching it off say nothing.
TEST_F(SettingsOptions_, TheDontCreateDirectoryNoteShowsOnlyWithSeveralItemsAndNotWhenLoading)
{
    const QString note = QStringLiteral("Important note:\rWhen using multiple sources, not using\rwhole source folder "
                                        "as first folder name might cause\rfolders with same name overwritten.");
    // Builds a manual item line with the given source and the target "/t".
    const auto item = [](const char *source) {
        return itemLine(QString::fromLatin1(source), QStringLiteral("/t"), QStringLiteral("Manual"),
                        QStringLiteral("0:00:00"), {});
    };
    // Loading the option on with two items sets the box without its handler: no note.
    settings->items.setLines({item("/a"), item("/b")});
    // Saved on, so the window opens with the box already checked.
    settings->options.dontcreatedir = true;
    ASSERT_TRUE(settings->savesettings());
    openWindow();
    EXPECT_TRUE(window->DontCreateDirBox->Checked());
    // This click switches the option off, which shows no note.
    drive::click(*window, QStringLiteral("Checkbox10")); // off: nothing to say
    EXPECT_TRUE(desktop.messages.shown.isEmpty());

    // The item count is read at each click, so changing the items while the window is open counts.
    settings->items.setLines({item("/a")});
    drive::click(*window, QStringLiteral("Checkbox10")); // on, one item
    drive::click(*window, QStringLiteral("Checkbox10")); // off
    EXPECT_TRUE(desktop.messages.shown.isEmpty());

    // With a second item appended, the next click that switches the box on shows the warning.
    settings->items.append(item("/b"));
    drive::click(*window, QStringLiteral("Checkbox10")); // on, two items
    EXPECT_EQ(desktop.messages.shown, (QList<Shown>{{Kind::Warning, note}}));
    // The warning does not undo the choice: the option stays on.
    EXPECT_TRUE(settings->options.dontcreatedir); // the box stays checked
}

// Each chooser starts in the folder from its field, or in the data folder when the field is empty,
// and puts the chosen folder into its field.
TEST_F(SettingsOptions_, BrowseStartsAtTheFieldOrTheDataFolderAndTakesTheChosenFolder)
{
    openWindow();
    // One chooser: its button, the field it fills, and the title of its dialog.
    struct Browse
    {
        const char *button;
        const char *field;
        const char *title;
    };
    const Browse browses[] = {
        {"browse_source_folder", "Edit_SourceFolder", "Select Source Folder.."},
        {"browse_target_folder", "Edit_TargetFolder", "Select Target Folder.."},
        {"Kel_grbutton9", "Edit4", "Select Archive Target Folder"},
    };
    const QString chosen = dir.makeDir(QStringLiteral("chosen"));
    const QString typed = dir.makeDir(QStringLiteral("typed"));
    for (const Browse &b : browses) {
        SCOPED_TRACE(b.button);
        const QString button = QString::fromLatin1(b.button);
        const QString title = QString::fromLatin1(b.title);
        auto *field = drive::find<QLineEdit>(*window, QString::fromLatin1(b.field));
        // Cleared for each chooser, so the two entries checked below belong to this button alone.
        desktop.folders.asked.clear();

        // Cancelled with an empty field: asked in the data folder, nothing changes.
        desktop.folders.folder.clear();
        // An empty chosen folder stands for a cancelled dialog, which leaves the field empty.
        drive::click(*window, button);
        EXPECT_EQ(field->text(), QString());
        // Chosen with the field's folder as the start.
        drive::type(*window, QString::fromLatin1(b.field), typed);
        // Now the dialog returns the "chosen" folder.
        desktop.folders.folder = chosen;
        drive::click(*window, button);
        EXPECT_EQ(field->text(), chosen);
        // After a choice, focus goes back to the field.
        EXPECT_TRUE(field->hasFocus());

        // Each request is recorded as "title | start folder": the first, from an empty field,
        // started in the data folder, and the second in the typed folder.
        EXPECT_EQ(desktop.folders.asked, (QStringList{title + QStringLiteral(" | ") + location.DataFolder,
                                                      title + QStringLiteral(" | ") + typed}));
    }
    // The archive folder is an option: the choice is in the model at once.
    EXPECT_EQ(settings->options.autoarchivefolder, chosen);
}

TEST_F(SettingsOptions_, MasksAreAddedRemovedAndPickedFromTheList)
{
    openWindow();
    // The three masks a new settings model holds.
    const QStringList defaults{QStringLiteral("*.bak"), QStringLiteral("*.~*"), QStringLiteral("*.tmp")};
    EXPECT_EQ(window->FilterList->Items().lines(), defaults);

    // The add button with an empty field adds nothing.
    drive::click(*window, QStringLiteral("Kel_grbutton27")); // an empty field adds nothing
    drive::type(*window, QStringLiteral("Edit9"), QStringLiteral("*.log"));
    drive::click(*window, QStringLiteral("Kel_grbutton27"));
    drive::type(*window, QStringLiteral("Edit9"), QStringLiteral("*.log"));
    drive::click(*window, QStringLiteral("Kel_grbutton27")); // duplicates are allowed
    // Additions reach the model's masks at once, before Apply, with "*.log" in it twice.
    EXPECT_EQ(settings->masks.lines(), defaults + QStringList({QStringLiteral("*.log"), QStringLiteral("*.log")}));
    // Adding clears the field.
    EXPECT_EQ(window->FilterEdit->text(), QString());

    // Clicking row 1 puts "*.~*" into the field, and the remove button then takes that mask out.
    drive::clickRow(*window, QStringLiteral("Kel_listbox3"), 1);
    EXPECT_EQ(window->FilterEdit->text(), QStringLiteral("*.~*"));
    drive::click(*window, QStringLiteral("Kel_grbutton28"));
    EXPECT_EQ(settings->masks.lines(), (QStringList{QStringLiteral("*.bak"), QStringLiteral("*.tmp"),
                                                    QStringLiteral("*.log"), QStringLiteral("*.log")}));
    EXPECT_EQ(window->FilterEdit->text(), QString());

    drive::click(*window, QStringLiteral("button_apply"));
    const IniFile ini(settingsFile());
    // mask1 holds "*.tmp", which is the second of "*.bak", "*.tmp", "*.log", "*.log", so the mask
    // keys count from 0.
    EXPECT_EQ(ini.readString(QStringLiteral("settings"), QStringLiteral("mask_count")), QStringLiteral("4"));
    EXPECT_EQ(ini.readString(QStringLiteral("settings"), QStringLiteral("mask1")), QStringLiteral("*.tmp"));
}

// The data folder is handed to the desktop opener; when the opener refuses, an error is shown and
// the window stays open.
TEST_F(SettingsOptions_, DataFolderOpensTheDataFolderOrSaysItFailed)
{
    openWindow();
    drive::click(*window, QStringLiteral("button_data_folder"));
    EXPECT_EQ(desktop.opener.folders, QStringList{location.DataFolder});
    EXPECT_TRUE(desktop.messages.shown.isEmpty());

    // Makes the recording opener report failure on the next request.
    desktop.opener.accepted = false;
    drive::click(*window, QStringLiteral("button_data_folder"));
    EXPECT_EQ(desktop.messages.shown, (QList<Shown>{{Kind::Error, QStringLiteral("Failed to open datafolder.")}}));
    EXPECT_TRUE(window->isVisible());
}

// An archive folder inside an item's source, or containing it, is refused whether chosen, typed or
// still being typed at Apply, and the last accepted folder is kept.
TEST_F(SettingsOptions_, AnArchiveFolderAmongTheItemsTreesIsRefusedAndTheFieldGoesBack)
{
    const QString source = dir.makeDir(QStringLiteral("docs"));
    const QString target = dir.makeDir(QStringLiteral("backup"));
    const QString zips = dir.makeDir(QStringLiteral("zips"));
    // One item with its own source and target is saved, so the window checks the archive folder
    // against it.
    settings->items.setLines({itemLine(source, target, QStringLiteral("Manual"), QStringLiteral("0:00:00"), {})});
    ASSERT_TRUE(settings->savesettings());
    openWindow();
    auto *field = drive::find<QLineEdit>(*window, QStringLiteral("Edit4"));
    // The error names the archive folder and the source folder; here both are the same path.
    const QString inSource = QStringLiteral("The archive folder ") + source +
                             QStringLiteral(" and the source folder ") + source +
                             QStringLiteral(" lie inside one another.");

    // Chosen: refused at once, the field and the option stay empty.
    desktop.folders.folder = source;
    // Choosing the source folder itself is refused at once, so neither the field nor the option
    // takes it.
    drive::click(*window, QStringLiteral("Kel_grbutton9"));
    EXPECT_EQ(desktop.messages.shown, (QList<Shown>{{Kind::Error, inSource}}));
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(settings->options.autoarchivefolder, QString());

    // Typed: refused when the typing ends; a folder of its own is taken.
    drive::type(*window, QStringLiteral("Edit4"), zips);
    // Return ends the typing: "zips" overlaps no item, so it is taken into the option.
    QTest::keyClick(field, Qt::Key_Return);
    drive::type(*window, QStringLiteral("Edit4"), source);
    desktop.messages.shown.clear();
    // Typing the source and pressing Return is refused, and the field goes back to "zips".
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(desktop.messages.shown, (QList<Shown>{{Kind::Error, inSource}}));
    EXPECT_EQ(field->text(), zips);
    EXPECT_EQ(settings->options.autoarchivefolder, zips);

    // Still being typed when "Apply Settings" is pressed: refused all the same, the accepted one is saved.
    drive::type(*window, QStringLiteral("Edit4"), source + QStringLiteral("/archives"));
    desktop.messages.shown.clear();
    // Apply checks the text still being typed: source + "/archives" lies inside the source and is
    // refused, while the file gets the accepted "zips".
    drive::click(*window, QStringLiteral("button_apply"));
    EXPECT_EQ(desktop.messages.shown,
              (QList<Shown>{{Kind::Error, QStringLiteral("The archive folder ") + source +
                                              QStringLiteral("/archives and the source folder ") + source +
                                              QStringLiteral(" lie inside one another.")}}));
    EXPECT_EQ(settings->options.autoarchivefolder, zips);
    EXPECT_EQ(IniFile(settingsFile()).readString(QStringLiteral("settings"), QStringLiteral("autoarchivefolder")),
              zips);
}

} // namespace
