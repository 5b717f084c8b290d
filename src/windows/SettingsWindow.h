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
class CheckBox;
class NumericEdit;
class GradientButton;
class ListBox;
class Memo;
struct BackupItemFields;

class SettingsWindow : public QDialog
{
    Q_OBJECT

public:
    SettingsWindow(SettingsModel &settings, const DataLocation &location, Clock &clock, WindowServices services,
                   QWidget *parent = nullptr);

    // Reads the settings file into the model and shows it; what the window's creation does at start.
    void loadsettings();
    // Shows the window modally. Every showing sets the controls from the model and reads the log file.
    void showModal();
    // While it shows, the scheduler starts nothing.
    bool isShowing() const { return isVisible(); }
    // Writes the window's geometry and column widths unless it is maximised (at exit).
    void writeKeysAtExit();
    // Where the start-with-login entry points (the running program by default).
    void setProgramFile(const QString &programFile) { m_programFile = programFile; }

    QTabWidget *Pages = nullptr;

    // "General Settings": the item editor.
    NumericEdit *Edit_SourceFolder = nullptr;
    NumericEdit *Edit_TargetFolder = nullptr;
    GradientButton *BrowseSourceButton = nullptr;
    GradientButton *BrowseTargetButton = nullptr;
    QComboBox *ComboBox_backup_type = nullptr;
    NumericEdit *Edit_time = nullptr;
    QHeaderView *ItemListHeader = nullptr;
    ListBox *ItemList = nullptr;
    GradientButton *AddItemButton = nullptr;    // "Add"
    GradientButton *ModifyItemButton = nullptr; // "Modify"
    GradientButton *RemoveItemButton = nullptr; // "Remove"
    GradientButton *MoveUpButton = nullptr;     // "Move Up"
    GradientButton *MoveDownButton = nullptr;   // "Move Down"

    // "File Filtering".
    CheckBox *EnableFilterBox = nullptr;
    NumericEdit *FilterEdit = nullptr;
    GradientButton *AddFilterButton = nullptr;    // "add"
    GradientButton *RemoveFilterButton = nullptr; // "remove"
    ListBox *FilterList = nullptr;

    // "After Backup".
    CheckBox *AutoArchiveBox = nullptr;                  // autoarchive
    NumericEdit *ArchiveFolderEdit = nullptr;            // autoarchivefolder
    GradientButton *BrowseArchiveFolderButton = nullptr; // "Browse" for the archive folder
    CheckBox *AddDateToArchiveBox = nullptr;             // adddtmtoarchive
    CheckBox *DateFormattingBox = nullptr;               // dateformatting
    CheckBox *AddTimeStampBox = nullptr;                 // addtimestamp
    CheckBox *RemoveOldBox = nullptr;                    // removeold
    NumericEdit *RemoveOlderThanEdit = nullptr;          // remove_older_than

    // "Logging".
    CheckBox *SaveLogBox = nullptr;          // savelog
    CheckBox *LogSizeLimitBox = nullptr;     // logfile_size_limit
    NumericEdit *LogSizeLimitEdit = nullptr; // logfile_size_limkb
    CheckBox *ShowActionsBox = nullptr;      // showactions
    CheckBox *SkipExceptionsBox = nullptr;   // skipexceptions
    Memo *LogMemo = nullptr;
    QMenu *LogMenu = nullptr;
    QAction *ClearLogAction = nullptr;
    QAction *CancelAction = nullptr;

    // "Miscellaneous Settings".
    CheckBox *PromptBeforeBox = nullptr;         // promptbefore
    CheckBox *ShowChangedBox = nullptr;          // showchanged
    CheckBox *checkbox3 = nullptr;               // synchronize
    NumericEdit *MaxDeletePercentEdit = nullptr; // maxdeletepercent
    CheckBox *AtticBox = nullptr;                // attic
    NumericEdit *AtticDaysEdit = nullptr;        // atticdays
    CheckBox *PromptSpaceBox = nullptr;          // promptspace
    NumericEdit *SpaceLimitEdit = nullptr;       // spacelimit
    CheckBox *DontCreateDirBox = nullptr;        // dontcreatedir
    CheckBox *IgnoreCloseBackupBox = nullptr;    // ignoreclosebackup
    CheckBox *DisableUpdateCheckBox = nullptr;   // disableupdatecheck
    CheckBox *PriorityDropBox = nullptr;         // prioritydrop
    // verifyaftercopy
    CheckBox *VerifyAfterCopyBox = nullptr;
    NumericEdit *StaleDaysEdit = nullptr;    // staledays
    NumericEdit *RetryMinutesEdit = nullptr; // retryminutes
    CheckBox *StartWithLoginBox = nullptr;   // start with log-in (not in the settings file)

    // The row of buttons under the tabs.
    GradientButton *ApplyButton = nullptr;
    GradientButton *ClearLogButton = nullptr;
    GradientButton *DataFolderButton = nullptr;
    GradientButton *CancelButton = nullptr;

    // Handlers.
    void itemListClicked();
    void addItemClicked();
    void modifyItemClicked();
    void removeItemClicked();
    void moveUpClicked();
    void moveDownClicked();
    void browseSourceClicked();
    void browseTargetClicked();
    void browseArchiveFolderClicked();
    void addFilterClicked();
    void removeFilterClicked();
    void filterListClicked();
    void startWithLoginClicked(bool checked);
    void dontCreateFolderClicked(bool checked);
    void clearLogButtonClicked();
    void clearLogMenuClicked();
    void dataFolderButtonClicked();
    void applyClicked();
    void cancelClicked();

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
    void browseInto(NumericEdit *field, const QString &title);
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
