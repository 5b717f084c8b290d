// The settings window's handlers: each takes the controls' texts, lets the model's rules decide and
// shows the outcome.

#include "windows/SettingsWindow.h"

#include "platform/FileRoutines.h"
#include "log/LogFileActions.h"
#include "settings/BackupItems.h"
#include "settings/ItemFolders.h"
#include "settings/SettingsWindowActions.h"
#include "widgets/CheckBox.h"
#include "widgets/NumericEdit.h"
#include "widgets/ListBox.h"
#include "widgets/Memo.h"

#include <QComboBox>

// Gathers the item editor's controls in the order source, target, type and interval. The type is
// the combo's current text, so a type typed by hand is passed on exactly as typed.
BackupItemFields SettingsWindow::editorFields() const
{
    return {Edit_SourceFolder->text(), Edit_TargetFolder->text(), ComboBox_backup_type->currentText(),
            Edit_time->text()};
}

void SettingsWindow::setEditorFields(const BackupItemFields &fields)
{
    Edit_SourceFolder->setText(fields.source);
    Edit_TargetFolder->setText(fields.target);
    // The combo is editable, so it has both a current index and a text. A known type is selected
    // first so the index matches. setCurrentText then writes the text as well, so a type that
    // findText cannot find (it returns -1) still shows as it was given.
    const int known = ComboBox_backup_type->findText(fields.type);
    if (known >= 0)
        ComboBox_backup_type->setCurrentIndex(known);
    ComboBox_backup_type->setCurrentText(fields.type);
    Edit_time->setText(fields.interval);
}

void SettingsWindow::itemListClicked()
{
    BackupItemFields fields;
    // The editor is overwritten only when selectedItemFields reports a selected item; with nothing
    // selected, the user's typing stays.
    if (selectedItemFields(m_settings.items, fields))
        setEditorFields(fields);
}

void SettingsWindow::addItemClicked()
{
    // addBackupItem decides from the editor's text and shows its own messages; the editor is left
    // filled either way.
    addBackupItem(m_settings.items, editorFields(), m_settings.options, m_services.messages, m_clock);
}

void SettingsWindow::modifyItemClicked()
{
    modifyBackupItem(m_settings.items, editorFields(), m_settings.options, m_services.messages);
}

void SettingsWindow::removeItemClicked()
{
    // The editor takes whatever removeBackupItem returns, and the focus goes back to the source
    // field for the next entry.
    setEditorFields(removeBackupItem(m_settings.items));
    Edit_SourceFolder->setFocus();
}

void SettingsWindow::moveUpClicked()
{
    // Only the model is moved: the item list draws the model's items, so it needs no update here.
    m_settings.items.moveItemUp(m_settings.items.selectedRow());
}

void SettingsWindow::moveDownClicked()
{
    m_settings.items.moveItemDown(m_settings.items.selectedRow());
}

void SettingsWindow::browseInto(NumericEdit *field, const QString &title)
{
    const QString chosen =
        m_services.folders.chooseFolder(title, browseStartFolder(field->text(), m_location.DataFolder), true);
    // An empty choice, such as a cancelled dialog, leaves the field as it was.
    if (chosen.isEmpty())
        return;
    field->setText(universalName(chosen));
    field->setFocus();
}

void SettingsWindow::browseSourceClicked()
{
    browseInto(Edit_SourceFolder, QStringLiteral("Select Source Folder.."));
}

void SettingsWindow::browseTargetClicked()
{
    browseInto(Edit_TargetFolder, QStringLiteral("Select Target Folder.."));
}

void SettingsWindow::browseArchiveFolderClicked()
{
    browseInto(ArchiveFolderEdit, QStringLiteral("Select Archive Target Folder"));
    // The chosen folder is judged at once, by the same check that runs when the field finishes
    // editing.
    archiveFolderAccepted();
}

void SettingsWindow::archiveFolderAccepted()
{
    // The copy differs from the live options only in the archive folder, so optionsChangeConflict
    // judges that one change. For example, accepted "D:/a" and now "D:/b" gives
    // before.autoarchivefolder "D:/a" with every other option as it is now.
    SettingsOptions before = m_settings.options;
    before.autoarchivefolder = m_acceptedArchiveFolder;
    const QString conflict = optionsChangeConflict(before, m_settings.options, m_settings.items);
    // An empty text means no conflict: the new folder becomes the one to fall back to next time.
    if (conflict.isEmpty()) {
        m_acceptedArchiveFolder = m_settings.options.autoarchivefolder;
        return;
    }
    ArchiveFolderEdit->setText(m_acceptedArchiveFolder);
    m_services.messages.showMessage(MessageHost::Kind::Error, conflict);
}

void SettingsWindow::addFilterClicked()
{
    // A mask that addFileMask refuses stays in the field so it can be corrected; only an added one
    // clears it.
    if (!addFileMask(m_settings.masks, FilterEdit->text()))
        return;
    FilterEdit->clear();
    FilterEdit->setFocus();
}

void SettingsWindow::removeFilterClicked()
{
    removeFileMask(m_settings.masks);
    FilterEdit->clear();
    FilterEdit->setFocus();
}

void SettingsWindow::filterListClicked()
{
    // A negative row means no selection, and the field then keeps its text.
    const int row = m_settings.masks.selectedRow();
    if (row >= 0)
        FilterEdit->setText(m_settings.masks.line(row));
}

void SettingsWindow::startWithLoginClicked(bool checked)
{
    const StartWithLoginResult result = setStartWithLogin(m_settings, checked, m_programFile);
    // The box shows the entry as it is, not as it was asked for.
    StartWithLoginBox->setChecked(result.exists);
    if (!result.error.isEmpty())
        m_services.messages.showMessage(MessageHost::Kind::Error, result.error);
}

void SettingsWindow::dontCreateFolderClicked(bool checked)
{
    // dontCreateDirNote is given the item count; a warning appears only when it returns text.
    const QString note = dontCreateDirNote(checked, m_settings.items.count());
    if (!note.isEmpty())
        m_services.messages.showMessage(MessageHost::Kind::Warning, note);
}

void SettingsWindow::clearLogButtonClicked()
{
    // clearLogFile gives the new view text or nothing; with nothing, the memo keeps its text. This
    // path scrolls to the bottom, the menu's path does not.
    if (const std::optional<QString> view = clearLogFile(logFilePath(), m_services.messages)) {
        LogMemo->setPlainText(*view);
        LogMemo->ScrollToBottom();
    }
}

void SettingsWindow::clearLogMenuClicked()
{
    if (const std::optional<QString> view = clearLog(logFilePath(), m_services.messages))
        LogMemo->setPlainText(*view);
}
