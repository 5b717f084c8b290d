// The five tabs of the settings window: their controls, where they sit, and what each is tied to.

#include "windows/SettingsWindow.h"

#include "settings/BackupItems.h"
#include "widgets/CheckBox.h"
#include "widgets/NumericEdit.h"
#include "widgets/GradientButton.h"
#include "widgets/Label.h"
#include "widgets/ListBox.h"
#include "widgets/Memo.h"
#include "windows/SettingsPage.h"
#include "windows/WindowLooks.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>

#include <algorithm>
#include <tuple>

namespace {

// All sizes and the literal y positions in the layouts below are in pixels of the page.
constexpr int Margin = 8;
constexpr int Row = 21;        // from one check box to the next
constexpr int BoxHeight = 18;  // a check box
constexpr int EditHeight = 21; // a one-line field
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int Gap = 6;           // between neighbouring controls
constexpr int HeaderHeight = 20; // the item list's column header

// Names the widget and hands back the same pointer with its own type, so creating, naming and
// storing a control fit in one expression.
template <class W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

CheckBox *box(QWidget *page, const char *name, const QString &caption)
{
    // Boxes start unchecked; their states come from the bindings when the window shows the model.
    return named(WindowLooks::checkbox(page, caption, {}, false), name);
}

// A one-line field; an option's field takes the option key's kind when it is bound.
NumericEdit *edit(QWidget *page, const char *name)
{
    auto *field = named(new NumericEdit(page), name);
    field->setFont(makeComponentFont(WindowLooks::fontFamily(), WindowLooks::TahomaPixels, clWindowText));
    return field;
}

// The default face colour is for neutral buttons; callers pass LightGreen for adding and LightRed
// for removing.
GradientButton *button(QWidget *page, const char *name, const QString &caption, ColorValue color = clBtnFace)
{
    return named(WindowLooks::button(page, caption, {}, color), name);
}

ListBox *list(QWidget *page, const char *name)
{
    auto *listbox = named(new ListBox(page), name);
    listbox->setFont(makeComponentFont(WindowLooks::fontFamily(), WindowLooks::TahomaPixels, clWindowText));
    return listbox;
}

// A check box as wide as its mark and caption, for one that a field follows on the same line.
int captionWidth(const CheckBox *box)
{
    // The mark's width comes from the check height: 3/2 of it plus 1/3 of it, each in whole
    // numbers. For a check height of 13 that is 19 + 4 = 23, then the caption's width in the box's
    // font and one Gap follow.
    const int mark = box->checkHeight() * 3 / 2 + box->checkHeight() / 3;
    return mark + QFontMetrics(box->Font().font).horizontalAdvance(box->Caption()) + Gap;
}

// A check box at the start of a line with a field and a unit after it: "caption [field] unit".
void lineWithField(CheckBox *box, int x, int y, NumericEdit *field, int fieldWidth, Label *unit)
{
    const int width = captionWidth(box);
    box->setGeometry(x, y, width, BoxHeight);
    // The field is 3 pixels taller than the box (21 against 18), so it starts 2 higher: a box at y
    // 8 spans 8 to 25, the field 6 to 26. The unit drops 2 to line up its text.
    field->setGeometry(x + width, y - 2, fieldWidth, EditHeight);
    unit->move(x + width + fieldWidth + Gap, y + 2);
}

} // namespace

void SettingsWindow::buildGeneralPage()
{
    SettingsPage *page = addPage(QStringLiteral("General Settings"));
    // Captions whose place does not depend on the page's width are placed once here; the layout
    // below only moves what stretches or follows the width.
    WindowLooks::label(page, QStringLiteral("Source Folder"), {Margin, 8});
    Edit_SourceFolder = edit(page, "Edit_SourceFolder");
    BrowseSourceButton = button(page, "browse_source_folder", QStringLiteral("Browse"));
    WindowLooks::label(page, QStringLiteral("Target Folder"), {Margin, 52});
    Edit_TargetFolder = edit(page, "Edit_TargetFolder");
    BrowseTargetButton = button(page, "browse_target_folder", QStringLiteral("Browse"));

    Label *typeLabel = WindowLooks::label(page, QStringLiteral("Type:"), {Margin, 102});
    ComboBox_backup_type = named(new QComboBox(page), "ComboBox_backup_type");
    // A type that is not in the list can be typed, but NoInsert keeps typing from adding it to the
    // list.
    ComboBox_backup_type->setEditable(true);
    ComboBox_backup_type->setInsertPolicy(QComboBox::NoInsert);
    ComboBox_backup_type->addItems({ItemType::DefinedInterval, ItemType::TimeOfTheDay, ItemType::Manual});
    // The combo follows the label's real width, so it clears "Type:" in any font.
    const int typeLeft = Margin + typeLabel->width() + Gap;
    ComboBox_backup_type->setGeometry(typeLeft, 98, 150, 22);
    Edit_time = edit(page, "Edit_time");
    // The interval field sits two gaps after the combo's 150 pixels, and its hint sits one gap
    // after the field's 90. With a label 30 wide: typeLeft 44, field at 206, hint at 314.
    Edit_time->setGeometry(typeLeft + 150 + 2 * Gap, 99, 90, EditHeight);
    WindowLooks::label(page, QStringLiteral("[hhhh:mm:ss]"), {typeLeft + 150 + 3 * Gap + 90, 102});
    // The editor starts from empty fields through the same path a list click uses.
    setEditorFields(BackupItemFields{});

    WindowLooks::label(page, QStringLiteral("Backup Item(s):"), {Margin, 138});
    AddItemButton = button(page, "Kel_grbutton20", QStringLiteral("Add"), WindowLooks::LightGreen);
    ModifyItemButton = button(page, "Kel_grbutton21", QStringLiteral("Modify"));
    RemoveItemButton = button(page, "Kel_grbutton22", QStringLiteral("Remove"), WindowLooks::LightRed);
    MoveUpButton = button(page, "Kel_grbutton1", QStringLiteral("Move Up"));
    MoveDownButton = button(page, "Kel_grbutton2", QStringLiteral("Move Down"));

    ItemListHeader = named(WindowLooks::itemListHeader(page), "HeaderControl1");

    // The list draws the model's items themselves: there is no second copy to keep in step.
    ItemList = list(page, "Kel_listbox1");
    ItemList->setItems(&m_settings.items);
    ItemList->connectHeader(ItemListHeader);

    page->setLayOut([this](QSize size) {
        const int w = size.width();
        // The folder fields stretch and leave room for the Browse button. At width 687 the field
        // is 687 - 16 - 75 - 6 = 590 and the button starts at 604.
        const int fieldWidth = w - 2 * Margin - ButtonWidth - Gap;
        Edit_SourceFolder->setGeometry(Margin, 24, fieldWidth, EditHeight);
        BrowseSourceButton->setGeometry(w - Margin - ButtonWidth, 22, ButtonWidth, ButtonHeight);
        Edit_TargetFolder->setGeometry(Margin, 68, fieldWidth, EditHeight);
        BrowseTargetButton->setGeometry(w - Margin - ButtonWidth, 66, ButtonWidth, ButtonHeight);
        // The five buttons are right-aligned: at width 687, x starts at 687 - 8 - 375 - 24 = 280
        // and the last button ends at 679, one margin from the edge.
        int x = w - Margin - 5 * ButtonWidth - 4 * Gap;
        for (GradientButton *b : {AddItemButton, ModifyItemButton, RemoveItemButton, MoveUpButton, MoveDownButton}) {
            b->setGeometry(x, 132, ButtonWidth, ButtonHeight);
            x += ButtonWidth + Gap;
        }
        const int listTop = 164;
        ItemListHeader->setGeometry(Margin, listTop, w - 2 * Margin, HeaderHeight);
        // SettingsPage first lays out with height 0 to measure the page. max keeps the list's
        // height from going negative then, and the list starts at 184. That gives a minimum page
        // height of 184 + 1 + 8 = 193.
        ItemList->setGeometry(Margin, listTop + HeaderHeight, w - 2 * Margin,
                              std::max(0, size.height() - Margin - listTop - HeaderHeight));
    });

    // clicked fires for mouse clicks on an item, so the editor is filled from a click, not from
    // keyboard selection.
    connect(ItemList, &QAbstractItemView::clicked, this, [this] { itemListClicked(); });
    connect(BrowseSourceButton, &GradientButton::onClick, this, [this] { browseSourceClicked(); });
    connect(BrowseTargetButton, &GradientButton::onClick, this, [this] { browseTargetClicked(); });
    connect(AddItemButton, &GradientButton::onClick, this, [this] { addItemClicked(); });
    connect(ModifyItemButton, &GradientButton::onClick, this, [this] { modifyItemClicked(); });
    connect(RemoveItemButton, &GradientButton::onClick, this, [this] { removeItemClicked(); });
    connect(MoveUpButton, &GradientButton::onClick, this, [this] { moveUpClicked(); });
    connect(MoveDownButton, &GradientButton::onClick, this, [this] { moveDownClicked(); });
}

void SettingsWindow::buildFilterPage()
{
    SettingsPage *page = addPage(QStringLiteral("File Filtering"));
    EnableFilterBox = box(page, "Kel_checkbox_enableFiltering", QStringLiteral("Enable filtering source file(s)"));
    WindowLooks::label(page, QStringLiteral("File mask (*.bak):"), {Margin, 36});
    FilterEdit = edit(page, "Edit9");
    AddFilterButton = button(page, "Kel_grbutton27", QStringLiteral("add"), WindowLooks::LightGreen);
    RemoveFilterButton = button(page, "Kel_grbutton28", QStringLiteral("remove"), WindowLooks::LightRed);
    FilterList = list(page, "Kel_listbox3");
    FilterList->setItems(&m_settings.masks);

    page->setLayOut([this](QSize size) {
        constexpr int FieldWidth = 200;
        EnableFilterBox->setGeometry(Margin, Margin, size.width() - 2 * Margin, BoxHeight);
        FilterEdit->setGeometry(Margin, 54, FieldWidth, EditHeight);
        AddFilterButton->setGeometry(Margin + FieldWidth + Gap, 52, ButtonWidth, ButtonHeight);
        RemoveFilterButton->setGeometry(Margin + FieldWidth + 2 * Gap + ButtonWidth, 52, ButtonWidth, ButtonHeight);
        // The list's width is the field plus both buttons and their gaps, so it ends under the
        // right edge of "remove": 8 + 362 = 370 = 295 + 75.
        FilterList->setGeometry(Margin, 86, FieldWidth + 2 * Gap + 2 * ButtonWidth,
                                std::max(0, size.height() - Margin - 86));
        // One mask per line: the one column is the list's width.
        FilterList->setColumns(1);
        // The column width is set again at each layout, so the one column follows the list's width
        // through every resize.
        FilterList->setColWidth(0, FilterList->viewport()->width());
    });

    // Only the on/off state is an option; the masks are the model's list, drawn by FilterList and
    // changed by the handlers.
    m_bindings.bind(EnableFilterBox, QStringLiteral("enable_filter"));
    connect(AddFilterButton, &GradientButton::onClick, this, [this] { addFilterClicked(); });
    connect(RemoveFilterButton, &GradientButton::onClick, this, [this] { removeFilterClicked(); });
    connect(FilterList, &QAbstractItemView::clicked, this, [this] { filterListClicked(); });
}

void SettingsWindow::buildAfterBackupPage()
{
    SettingsPage *page = addPage(QStringLiteral("After Backup"));
    WindowLooks::label(page, QStringLiteral("Actions to do after backup is completed."), {Margin, Margin},
                       WindowLooks::TahomaPixels, true);
    AutoArchiveBox = box(page, "Kel_checkbox4", QStringLiteral("Archive backup folder after backup complete"));
    WindowLooks::label(page, QStringLiteral("Folder to create archive of each backup target folders to:"),
                       {Margin + 16, 56});
    ArchiveFolderEdit = edit(page, "Edit4");
    BrowseArchiveFolderButton = button(page, "Kel_grbutton9", QStringLiteral("Browse"));
    AddDateToArchiveBox = box(page, "Kel_checkbox2", QStringLiteral("Add date to archive file name"));
    DateFormattingBox = box(page, "Kel_checkbox3", QStringLiteral("Use [year, month, day] formatting"));
    AddTimeStampBox = box(page, "Kel_checkbox5", QStringLiteral("Include Time on Filename"));
    RemoveOldBox = box(page, "Kel_checkbox6", QStringLiteral("Remove files older than"));
    RemoveOlderThanEdit = edit(page, "Edit1");
    Label *days = WindowLooks::label(page, QStringLiteral("days"), {});
    Label *note = WindowLooks::label(
        page,
        QStringLiteral("Note! Archiving the mirrored/backup folders might take long time depending of folder size(s)."),
        {});
    note->setWordWrap(true);

    // The labels are this function's locals, so [=] copies their pointers into the layout; it runs
    // at every later resize, after this function has returned.
    page->setLayOut([=, this](QSize size) {
        const int w = size.width();
        AutoArchiveBox->setGeometry(Margin, 32, w - 2 * Margin, BoxHeight);
        // The field and the archive check boxes are indented 16 under the box they belong to.
        ArchiveFolderEdit->setGeometry(Margin + 16, 74, w - 2 * Margin - 16 - ButtonWidth - Gap, EditHeight);
        BrowseArchiveFolderButton->setGeometry(w - Margin - ButtonWidth, 72, ButtonWidth, ButtonHeight);
        AddDateToArchiveBox->setGeometry(Margin + 16, 106, w - 2 * Margin - 16, BoxHeight);
        DateFormattingBox->setGeometry(Margin + 32, 106 + Row, w - 2 * Margin - 32, BoxHeight);
        AddTimeStampBox->setGeometry(Margin + 32, 106 + 2 * Row, w - 2 * Margin - 32, BoxHeight);
        // Eight extra pixels separate the removal line from the date boxes above it; the note sits
        // two rows lower, with room for three lines of text.
        lineWithField(RemoveOldBox, Margin + 16, 106 + 3 * Row + 8, RemoveOlderThanEdit, 40, days);
        note->setGeometry(Margin, 106 + 5 * Row, w - 2 * Margin, 3 * WindowLooks::TahomaPixels);
    });

    m_bindings.bind(AutoArchiveBox, QStringLiteral("autoarchive"));
    // The binding writes each keystroke into the option. Judging the folder against the items
    // waits for editingFinished below.
    m_bindings.bind(ArchiveFolderEdit, QStringLiteral("autoarchivefolder"));
    m_bindings.bind(AddDateToArchiveBox, QStringLiteral("adddtmtoarchive"));
    m_bindings.bind(DateFormattingBox, QStringLiteral("dateformatting"));
    m_bindings.bind(AddTimeStampBox, QStringLiteral("addtimestamp"));
    m_bindings.bind(RemoveOldBox, QStringLiteral("removeold"));
    m_bindings.bind(RemoveOlderThanEdit, QStringLiteral("remove_older_than"));
    connect(BrowseArchiveFolderButton, &GradientButton::onClick, this, [this] { browseArchiveFolderClicked(); });
    // editingFinished fires on Return or when the field loses the focus, for instance to the Apply
    // button, so a typed folder is judged before anything is saved.
    connect(ArchiveFolderEdit, &QLineEdit::editingFinished, this, [this] { archiveFolderAccepted(); });
}

void SettingsWindow::buildLoggingPage()
{
    SettingsPage *page = addPage(QStringLiteral("Logging"));
    SaveLogBox = box(page, "Checkbox7", QStringLiteral("Save log messages to File"));
    LogSizeLimitBox = box(page, "Kel_checkbox7", QStringLiteral("New log file if size exceeds"));
    LogSizeLimitEdit = edit(page, "Kel_edit1");
    Label *kBytes = WindowLooks::label(page, QStringLiteral("kBytes"), {});
    ShowActionsBox = box(page, "Checkbox6", QStringLiteral("Show all actions in Log book"));
    SkipExceptionsBox = box(page, "Checkbox12", QStringLiteral("Continue even on exception, Log problem file allways"));

    LogMemo = named(new Memo(page), "Memo1");
    LogMemo->setReadOnly(true);
    // Without wrapping, each log line keeps to one row and long lines scroll sideways.
    LogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    LogMemo->setFont(makeComponentFont(WindowLooks::fontFamily(), WindowLooks::TahomaPixels, clWindowText));
    LogMemo->setToolTip(QStringLiteral("Right click to open log options menu"));
    // Parented to the memo, the menu is destroyed with it.
    LogMenu = named(new QMenu(LogMemo), "PopupMenu1");
    ClearLogAction = LogMenu->addAction(QStringLiteral("Clear Log"));
    CancelAction = LogMenu->addAction(QStringLiteral("Cancel"));
    ClearLogAction->setObjectName(QStringLiteral("ClearLog1"));
    CancelAction->setObjectName(QStringLiteral("Cancel1"));
    LogMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LogMemo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { LogMenu->popup(LogMemo->viewport()->mapToGlobal(at)); });
    connect(ClearLogAction, &QAction::triggered, this, [this] { clearLogMenuClicked(); });

    page->setLayOut([=, this](QSize size) {
        const int w = size.width();
        SaveLogBox->setGeometry(Margin, Margin, w - 2 * Margin, BoxHeight);
        lineWithField(LogSizeLimitBox, Margin, Margin + Row + 4, LogSizeLimitEdit, 60, kBytes);
        ShowActionsBox->setGeometry(Margin, Margin + 2 * Row + 8, w - 2 * Margin, BoxHeight);
        SkipExceptionsBox->setGeometry(Margin, Margin + 3 * Row + 8, w - 2 * Margin, BoxHeight);
        // The log view starts at 8 + 84 + 14 = 106 and fills the rest of the page's height.
        const int memoTop = Margin + 4 * Row + 14;
        LogMemo->setGeometry(Margin, memoTop, w - 2 * Margin, std::max(0, size.height() - Margin - memoTop));
    });

    m_bindings.bind(SaveLogBox, QStringLiteral("savelog"));
    m_bindings.bind(LogSizeLimitBox, QStringLiteral("logfile_size_limit"));
    m_bindings.bind(LogSizeLimitEdit, QStringLiteral("logfile_size_limkb"));
    m_bindings.bind(ShowActionsBox, QStringLiteral("showactions"));
    m_bindings.bind(SkipExceptionsBox, QStringLiteral("skipexceptions"));
}

void SettingsWindow::buildMiscellaneousPage()
{
    SettingsPage *page = addPage(QStringLiteral("Miscellaneous Settings"));
    PromptBeforeBox = box(page, "Checkbox1", QStringLiteral("Prompt before backing up files"));
    ShowChangedBox = box(page, "Checkbox13", QStringLiteral("Show changed files before doing the backup"));
    checkbox3 =
        box(page, "checkbox3", QStringLiteral("Synchronize backup with master (allow deleting files from backup)"));
    Label *askLabel = WindowLooks::label(page, QStringLiteral("Ask before deleting more than"), {});
    MaxDeletePercentEdit = edit(page, "Kel_edit_maxdeletepercent");
    MaxDeletePercentEdit->setValueRange(true);
    // The percent field gets a maximum of 100.
    MaxDeletePercentEdit->setValueMax(100);
    Label *percent = WindowLooks::label(page, QStringLiteral("% of the backup's files (0: never ask)"), {});
    AtticBox = box(page, "Kel_checkbox_attic", QStringLiteral("Keep removed and replaced files in the attic for"));
    AtticDaysEdit = edit(page, "Kel_edit_atticdays");
    Label *atticDays = WindowLooks::label(page, QStringLiteral("days (0: forever)"), {});
    PromptSpaceBox = box(page, "Checkbox2", QStringLiteral("Warn me if target drive free space goes below"));
    SpaceLimitEdit = edit(page, "Kel_edit3");
    Label *mbytes = WindowLooks::label(page, QStringLiteral("Mbytes"), {});
    DontCreateDirBox = box(page, "Checkbox10",
                           QStringLiteral("Don't create directory from source folder name into the backup folder"));
    IgnoreCloseBackupBox = box(page, "Checkbox9", QStringLiteral("Disable backup on program close"));
    DisableUpdateCheckBox = box(page, "Checkbox14", QStringLiteral("Disable checking updates on program startup"));
    PriorityDropBox = box(page, "Kel_checkbox1", QStringLiteral("Set application priority below normal"));
    VerifyAfterCopyBox = box(page, "Kel_checkbox_verifyaftercopy",
                             QStringLiteral("Verify each copied file by reading it back from the disk"));
    Label *staleLabel =
        WindowLooks::label(page, QStringLiteral("Warn when an item's last successful backup is older than"), {});
    StaleDaysEdit = edit(page, "Kel_edit_staledays");
    Label *staleDays = WindowLooks::label(page, QStringLiteral("days (0: only by its schedule)"), {});
    Label *retryLabel = WindowLooks::label(page, QStringLiteral("Start a failed scheduled backup again after"), {});
    RetryMinutesEdit = edit(page, "Kel_edit_retryminutes");
    Label *retryMinutes = WindowLooks::label(page, QStringLiteral("minutes (0: at its next time)"), {});
    // The desktop starts programs at log-in here, not at the system's start-up.
    StartWithLoginBox = box(page, "Checkbox5", QStringLiteral("Start backup tool on log-in (minimized)"));

    page->setLayOut([=, this](QSize size) {
        const int w = size.width() - 2 * Margin;
        int y = Margin;
        // Each box takes the full width at the running y, and the next one starts a Row lower.
        auto next = [&](CheckBox *b) {
            b->setGeometry(Margin, y, w, BoxHeight);
            y += Row;
        };
        next(PromptBeforeBox);
        next(ShowChangedBox);
        next(checkbox3);
        // The limit belongs to synchronisation: indented under it.
        askLabel->move(Margin + 24, y + 4);
        MaxDeletePercentEdit->setGeometry(askLabel->x() + askLabel->width() + Gap, y, 40, EditHeight);
        percent->move(MaxDeletePercentEdit->geometry().right() + Gap, y + 4);
        // Lines with a field advance Row + 4, more than a plain box, because the field is taller
        // than the box.
        y += Row + 4;
        lineWithField(AtticBox, Margin, y + 2, AtticDaysEdit, 40, atticDays);
        y += Row + 4;
        lineWithField(PromptSpaceBox, Margin, y + 2, SpaceLimitEdit, 60, mbytes);
        y += Row + 6;
        next(DontCreateDirBox);
        next(IgnoreCloseBackupBox);
        next(DisableUpdateCheckBox);
        next(PriorityDropBox);
        next(VerifyAfterCopyBox);
        // The two "label [field] unit" lines share one shape, so a loop over the pairs places
        // them.
        for (const auto &[label, field, unit] : {std::tuple{staleLabel, StaleDaysEdit, staleDays},
                                                 std::tuple{retryLabel, RetryMinutesEdit, retryMinutes}}) {
            label->move(Margin + 2, y + 4);
            field->setGeometry(label->x() + label->width() + Gap, y, 40, EditHeight);
            unit->move(field->geometry().right() + Gap, y + 4);
            y += Row + 4;
        }
        // The box sits at the page's bottom but never closer than half a row under the last line.
        // When the page is measured at height 0, y ends at 303, so the box goes to 313. That makes
        // the page's minimum height 313 + 18 - 1 + 1 + 8 = 339.
        StartWithLoginBox->setGeometry(Margin, std::max(y + Row / 2, size.height() - Margin - BoxHeight), w, BoxHeight);
    });

    m_bindings.bind(PromptBeforeBox, QStringLiteral("promptbefore"));
    m_bindings.bind(ShowChangedBox, QStringLiteral("showchanged"));
    m_bindings.bind(checkbox3, QStringLiteral("synchronize"));
    m_bindings.bind(MaxDeletePercentEdit, QStringLiteral("maxdeletepercent"));
    m_bindings.bind(AtticBox, QStringLiteral("attic"));
    m_bindings.bind(AtticDaysEdit, QStringLiteral("atticdays"));
    m_bindings.bind(PromptSpaceBox, QStringLiteral("promptspace"));
    m_bindings.bind(SpaceLimitEdit, QStringLiteral("spacelimit"));
    // This is the only box with an after-click step: the warning comes after the option has been
    // set.
    m_bindings.bind(DontCreateDirBox, QStringLiteral("dontcreatedir"),
                    [this](bool checked) { dontCreateFolderClicked(checked); });
    m_bindings.bind(IgnoreCloseBackupBox, QStringLiteral("ignoreclosebackup"));
    m_bindings.bind(DisableUpdateCheckBox, QStringLiteral("disableupdatecheck"));
    m_bindings.bind(PriorityDropBox, QStringLiteral("prioritydrop"));
    m_bindings.bind(VerifyAfterCopyBox, QStringLiteral("verifyaftercopy"));
    m_bindings.bind(StaleDaysEdit, QStringLiteral("staledays"));
    m_bindings.bind(RetryMinutesEdit, QStringLiteral("retryminutes"));
    // Not an option of the settings file: the box acts on the autostart entry at once.
    connect(StartWithLoginBox, &CheckBox::onClick, this,
            [this](QObject *, bool checked) { startWithLoginClicked(checked); });
}
