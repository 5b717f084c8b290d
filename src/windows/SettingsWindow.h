#pragma once

// The settings window: the backup item editor, the file masks, the archive and log options, the log
// file's view and the remaining options, on five tabs. Its controls are a view of the settings model:
// a change writes the model at once, "Apply Settings" saves the model, "Cancel" (Escape, the title bar's
// close) puts the options, items and masks back as they were when the window opened. Since the scheduler
// starts nothing while it shows, no run sees a change that is then cancelled. Created once at start and
// shown modally by the main window's "Settings".

#include "settings/DataFolder.h"
#include "settings/SettingsModel.h"
#include "windows/SettingsOptionBindings.h"
#include "windows/WindowServices.h"

#include <QDialog>

class Clock;
class QAction;
class QComboBox;
class QHeaderView;
class QMenu;
class QTabWidget;
class QWidget;
class SettingsPage;
class TKel_checkbox;
class TKel_edit;
class TKel_grbutton;
class TKel_listbox;
class TKel_memo;
struct BackupItemFields;

class Tf_settings : public QDialog
{
    Q_OBJECT

public:
    Tf_settings(SettingsModel &settings, const DataLocation &location, Clock &clock, WindowServices services,
                QWidget *parent = nullptr);

    // Reads the settings file into the model and shows it; what the window's creation does at start.
    void loadsettings();
    // Shows the window modally. Every showing sets the controls from the model and reads the log file.
    void ShowModal();
    // While it shows, the scheduler starts nothing.
    bool Showing() const { return isVisible(); }
    // Writes the window's geometry and column widths unless it is maximised (at exit).
    void FormDestroy();
    // Where the start-with-login entry points (the running program by default).
    void setProgramFile(const QString &programFile) { m_programFile = programFile; }

    QTabWidget *PageControl1 = nullptr;

    // "General Settings": the item editor.
    TKel_edit *Edit_SourceFolder = nullptr;
    TKel_edit *Edit_TargetFolder = nullptr;
    TKel_grbutton *browse_source_folder = nullptr;
    TKel_grbutton *browse_target_folder = nullptr;
    QComboBox *ComboBox_backup_type = nullptr;
    TKel_edit *Edit_time = nullptr;
    QHeaderView *HeaderControl1 = nullptr;
    TKel_listbox *Kel_listbox1 = nullptr;
    TKel_grbutton *Kel_grbutton20 = nullptr; // "Add"
    TKel_grbutton *Kel_grbutton21 = nullptr; // "Modify"
    TKel_grbutton *Kel_grbutton22 = nullptr; // "Remove"
    TKel_grbutton *Kel_grbutton1 = nullptr;  // "Move Up"
    TKel_grbutton *Kel_grbutton2 = nullptr;  // "Move Down"

    // "File Filtering".
    TKel_checkbox *Kel_checkbox_enableFiltering = nullptr;
    TKel_edit *Edit9 = nullptr;
    TKel_grbutton *Kel_grbutton27 = nullptr; // "add"
    TKel_grbutton *Kel_grbutton28 = nullptr; // "remove"
    TKel_listbox *Kel_listbox3 = nullptr;

    // "After Backup".
    TKel_checkbox *Kel_checkbox4 = nullptr; // autoarchive
    TKel_edit *Edit4 = nullptr;             // autoarchivefolder
    TKel_grbutton *Kel_grbutton9 = nullptr; // "Browse" for the archive folder
    TKel_checkbox *Kel_checkbox2 = nullptr; // adddtmtoarchive
    TKel_checkbox *Kel_checkbox3 = nullptr; // dateformatting
    TKel_checkbox *Kel_checkbox5 = nullptr; // addtimestamp
    TKel_checkbox *Kel_checkbox6 = nullptr; // removeold
    TKel_edit *Edit1 = nullptr;             // remove_older_than

    // "Logging".
    TKel_checkbox *Checkbox7 = nullptr;     // savelog
    TKel_checkbox *Kel_checkbox7 = nullptr; // logfile_size_limit
    TKel_edit *Kel_edit1 = nullptr;         // logfile_size_limkb
    TKel_checkbox *Checkbox6 = nullptr;     // showactions
    TKel_checkbox *Checkbox12 = nullptr;    // skipexceptions
    TKel_memo *Memo1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *ClearLog1 = nullptr;
    QAction *Cancel1 = nullptr;

    // "Miscellaneous Settings".
    TKel_checkbox *Checkbox1 = nullptr;             // promptbefore
    TKel_checkbox *Checkbox13 = nullptr;            // showchanged
    TKel_checkbox *checkbox3 = nullptr;             // synchronize
    TKel_edit *Kel_edit_maxdeletepercent = nullptr; // maxdeletepercent
    TKel_checkbox *Kel_checkbox_attic = nullptr;    // attic
    TKel_edit *Kel_edit_atticdays = nullptr;        // atticdays
    TKel_checkbox *Checkbox2 = nullptr;             // promptspace
    TKel_edit *Kel_edit3 = nullptr;                 // spacelimit
    TKel_checkbox *Checkbox10 = nullptr;            // dontcreatedir
    TKel_checkbox *Checkbox9 = nullptr;             // ignoreclosebackup
    TKel_checkbox *Checkbox14 = nullptr;            // disableupdatecheck
    TKel_checkbox *Kel_checkbox1 = nullptr;         // prioritydrop
    // verifyaftercopy
    TKel_checkbox *Kel_checkbox_verifyaftercopy = nullptr;
    TKel_edit *Kel_edit_staledays = nullptr;    // staledays
    TKel_edit *Kel_edit_retryminutes = nullptr; // retryminutes
    TKel_checkbox *Checkbox5 = nullptr;         // start with log-in (not in the settings file)

    // The row of buttons under the tabs.
    TKel_grbutton *button_apply = nullptr;
    TKel_grbutton *button_clear_log = nullptr;
    TKel_grbutton *button_data_folder = nullptr;
    TKel_grbutton *button_cancel = nullptr;

    // Handlers.
    void Kel_listbox1Click();
    void Kel_grbutton20Click();
    void Kel_grbutton21Click();
    void Kel_grbutton22Click();
    void Kel_grbutton1Click();
    void Kel_grbutton2Click();
    void browse_source_folderClick();
    void browse_target_folderClick();
    void Kel_grbutton9Click();
    void Kel_grbutton27Click();
    void Kel_grbutton28Click();
    void Kel_listbox3Click();
    void Checkbox5Click(bool checked);
    void Checkbox10Click(bool checked);
    void button_clear_logClick();
    void ClearLog1Click();
    void button_data_folderClick();
    void button_applyClick();
    void button_cancelClick();

    // Every way of closing the window but "Apply Settings".
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    SettingsPage *addPage(const QString &caption);
    void buildGeneralPage();
    void buildFilterPage();
    void buildAfterBackupPage();
    void buildLoggingPage();
    void buildMiscellaneousPage();
    void buildButtonRow();
    void layOut();

    // Sets every control from the model, firing no handler.
    void showModel();
    void reloadLogView();
    QString logFilePath() const;
    BackupItemFields editorFields() const;
    void setEditorFields(const BackupItemFields &fields);
    // Asks for a folder and puts it into the field.
    void browseInto(TKel_edit *field, const QString &title);
    // A changed archive folder is checked against the items once it is typed or chosen: refused, the field
    // (and the option) go back to the last accepted folder, with the reason shown.
    void archiveFolderAccepted();

    SettingsModel &m_settings;
    DataLocation m_location;
    Clock &m_clock;
    WindowServices m_services;
    SettingsOptionBindings m_bindings;
    QString m_programFile;
    QString m_acceptedArchiveFolder;
    // The settings as the window found them when it opened.
    SettingsOptions m_openedOptions;
    QStringList m_openedItems;
    QStringList m_openedMasks;
};
