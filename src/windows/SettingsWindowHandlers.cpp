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

BackupItemFields Tf_settings::editorFields() const
{
    return {Edit_SourceFolder->text(), Edit_TargetFolder->text(), ComboBox_backup_type->currentText(),
            Edit_time->text()};
}

void Tf_settings::setEditorFields(const BackupItemFields &fields)
{
    Edit_SourceFolder->setText(fields.source);
    Edit_TargetFolder->setText(fields.target);
    const int known = ComboBox_backup_type->findText(fields.type);
    if (known >= 0)
        ComboBox_backup_type->setCurrentIndex(known);
    ComboBox_backup_type->setCurrentText(fields.type);
    Edit_time->setText(fields.interval);
}

void Tf_settings::Kel_listbox1Click()
{
    BackupItemFields fields;
    if (selectedItemFields(m_settings.items, fields))
        setEditorFields(fields);
}

void Tf_settings::Kel_grbutton20Click()
{
    addBackupItem(m_settings.items, editorFields(), m_settings.options, m_services.messages, m_clock);
}

void Tf_settings::Kel_grbutton21Click()
{
    modifyBackupItem(m_settings.items, editorFields(), m_settings.options, m_services.messages);
}

void Tf_settings::Kel_grbutton22Click()
{
    setEditorFields(removeBackupItem(m_settings.items));
    Edit_SourceFolder->setFocus();
}

void Tf_settings::Kel_grbutton1Click()
{
    m_settings.items.MoveItemUp(m_settings.items.selectedRow());
}

void Tf_settings::Kel_grbutton2Click()
{
    m_settings.items.MoveItemDown(m_settings.items.selectedRow());
}

void Tf_settings::browseInto(TKel_edit *field, const QString &title)
{
    const QString chosen =
        m_services.folders.chooseFolder(title, browseStartFolder(field->text(), m_location.DataFolder), true);
    if (chosen.isEmpty())
        return;
    field->setText(UniversalName(chosen));
    field->setFocus();
}

void Tf_settings::browse_source_folderClick()
{
    browseInto(Edit_SourceFolder, QStringLiteral("Select Source Folder.."));
}

void Tf_settings::browse_target_folderClick()
{
    browseInto(Edit_TargetFolder, QStringLiteral("Select Target Folder.."));
}

void Tf_settings::Kel_grbutton9Click()
{
    browseInto(Edit4, QStringLiteral("Select Archive Target Folder"));
    archiveFolderAccepted();
}

void Tf_settings::archiveFolderAccepted()
{
    SettingsOptions before = m_settings.options;
    before.autoarchivefolder = m_acceptedArchiveFolder;
    const QString conflict = OptionsChangeConflict(before, m_settings.options, m_settings.items);
    if (conflict.isEmpty()) {
        m_acceptedArchiveFolder = m_settings.options.autoarchivefolder;
        return;
    }
    Edit4->setText(m_acceptedArchiveFolder);
    m_services.messages.showMessage(MessageHost::Kind::Error, conflict);
}

void Tf_settings::Kel_grbutton27Click()
{
    if (!addFileMask(m_settings.masks, Edit9->text()))
        return;
    Edit9->clear();
    Edit9->setFocus();
}

void Tf_settings::Kel_grbutton28Click()
{
    removeFileMask(m_settings.masks);
    Edit9->clear();
    Edit9->setFocus();
}

void Tf_settings::Kel_listbox3Click()
{
    const int row = m_settings.masks.selectedRow();
    if (row >= 0)
        Edit9->setText(m_settings.masks.line(row));
}

void Tf_settings::Checkbox5Click(bool checked)
{
    const StartWithLoginResult result = setStartWithLogin(m_settings, checked, m_programFile);
    // The box shows the entry as it is, not as it was asked for.
    Checkbox5->setChecked(result.exists);
    if (!result.error.isEmpty())
        m_services.messages.showMessage(MessageHost::Kind::Error, result.error);
}

void Tf_settings::Checkbox10Click(bool checked)
{
    const QString note = dontCreateDirNote(checked, m_settings.items.count());
    if (!note.isEmpty())
        m_services.messages.showMessage(MessageHost::Kind::Warning, note);
}

void Tf_settings::button_clear_logClick()
{
    if (const std::optional<QString> view = clearLogFile(logFilePath(), m_services.messages)) {
        Memo1->setPlainText(*view);
        Memo1->ScrollToBottom();
    }
}

void Tf_settings::ClearLog1Click()
{
    if (const std::optional<QString> view = clearLog(logFilePath(), m_services.messages))
        Memo1->setPlainText(*view);
}
