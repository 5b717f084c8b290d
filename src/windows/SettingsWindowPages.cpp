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

constexpr int Margin = 8;
constexpr int Row = 21;        // from one check box to the next
constexpr int BoxHeight = 18;  // a check box
constexpr int EditHeight = 21; // a one-line field
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int Gap = 6;           // between neighbouring controls
constexpr int HeaderHeight = 20; // the item list's column header

template <class W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

TKel_checkbox *box(QWidget *page, const char *name, const QString &caption)
{
    return named(WindowLooks::checkbox(page, caption, {}, false), name);
}

// A one-line field; an option's field takes the option key's kind when it is bound.
TKel_edit *edit(QWidget *page, const char *name)
{
    auto *field = named(new TKel_edit(page), name);
    field->setFont(makeKelFont(WindowLooks::fontFamily(), WindowLooks::TahomaPixels, clWindowText));
    return field;
}

TKel_grbutton *button(QWidget *page, const char *name, const QString &caption, TColor color = clBtnFace)
{
    return named(WindowLooks::button(page, caption, {}, color), name);
}

TKel_listbox *list(QWidget *page, const char *name)
{
    auto *listbox = named(new TKel_listbox(page), name);
    listbox->setFont(makeKelFont(WindowLooks::fontFamily(), WindowLooks::TahomaPixels, clWindowText));
    return listbox;
}

// A check box as wide as its mark and caption, for one that a field follows on the same line.
int captionWidth(const TKel_checkbox *box)
{
    const int mark = box->CheckHeight() * 3 / 2 + box->CheckHeight() / 3;
    return mark + QFontMetrics(box->Font().font).horizontalAdvance(box->Caption()) + Gap;
}

// A check box at the start of a line with a field and a unit after it: "caption [field] unit".
void lineWithField(TKel_checkbox *box, int x, int y, TKel_edit *field, int fieldWidth, TKel_label *unit)
{
    const int width = captionWidth(box);
    box->setGeometry(x, y, width, BoxHeight);
    field->setGeometry(x + width, y - 2, fieldWidth, EditHeight);
    unit->move(x + width + fieldWidth + Gap, y + 2);
}

} // namespace

void Tf_settings::buildGeneralPage()
{
    SettingsPage *page = addPage(QStringLiteral("General Settings"));
    WindowLooks::label(page, QStringLiteral("Source Folder"), {Margin, 8});
    Edit_SourceFolder = edit(page, "Edit_SourceFolder");
    browse_source_folder = button(page, "browse_source_folder", QStringLiteral("Browse"));
    WindowLooks::label(page, QStringLiteral("Target Folder"), {Margin, 52});
    Edit_TargetFolder = edit(page, "Edit_TargetFolder");
    browse_target_folder = button(page, "browse_target_folder", QStringLiteral("Browse"));

    TKel_label *typeLabel = WindowLooks::label(page, QStringLiteral("Type:"), {Margin, 102});
    ComboBox_backup_type = named(new QComboBox(page), "ComboBox_backup_type");
    ComboBox_backup_type->setEditable(true);
    ComboBox_backup_type->setInsertPolicy(QComboBox::NoInsert);
    ComboBox_backup_type->addItems({ItemType::DefinedInterval, ItemType::TimeOfTheDay, ItemType::Manual});
    const int typeLeft = Margin + typeLabel->width() + Gap;
    ComboBox_backup_type->setGeometry(typeLeft, 98, 150, 22);
    Edit_time = edit(page, "Edit_time");
    Edit_time->setGeometry(typeLeft + 150 + 2 * Gap, 99, 90, EditHeight);
    WindowLooks::label(page, QStringLiteral("[hhhh:mm:ss]"), {typeLeft + 150 + 3 * Gap + 90, 102});
    setEditorFields(BackupItemFields{});

    WindowLooks::label(page, QStringLiteral("Backup Item(s):"), {Margin, 138});
    Kel_grbutton20 = button(page, "Kel_grbutton20", QStringLiteral("Add"), WindowLooks::LightGreen);
    Kel_grbutton21 = button(page, "Kel_grbutton21", QStringLiteral("Modify"));
    Kel_grbutton22 = button(page, "Kel_grbutton22", QStringLiteral("Remove"), WindowLooks::LightRed);
    Kel_grbutton1 = button(page, "Kel_grbutton1", QStringLiteral("Move Up"));
    Kel_grbutton2 = button(page, "Kel_grbutton2", QStringLiteral("Move Down"));

    HeaderControl1 = named(WindowLooks::itemListHeader(page), "HeaderControl1");

    // The list draws the model's items themselves: there is no second copy to keep in step.
    Kel_listbox1 = list(page, "Kel_listbox1");
    Kel_listbox1->setItems(&m_settings.items);
    Kel_listbox1->connectHeader(HeaderControl1);

    page->setLayOut([this](QSize size) {
        const int w = size.width();
        const int fieldWidth = w - 2 * Margin - ButtonWidth - Gap;
        Edit_SourceFolder->setGeometry(Margin, 24, fieldWidth, EditHeight);
        browse_source_folder->setGeometry(w - Margin - ButtonWidth, 22, ButtonWidth, ButtonHeight);
        Edit_TargetFolder->setGeometry(Margin, 68, fieldWidth, EditHeight);
        browse_target_folder->setGeometry(w - Margin - ButtonWidth, 66, ButtonWidth, ButtonHeight);
        int x = w - Margin - 5 * ButtonWidth - 4 * Gap;
        for (TKel_grbutton *b : {Kel_grbutton20, Kel_grbutton21, Kel_grbutton22, Kel_grbutton1, Kel_grbutton2}) {
            b->setGeometry(x, 132, ButtonWidth, ButtonHeight);
            x += ButtonWidth + Gap;
        }
        const int listTop = 164;
        HeaderControl1->setGeometry(Margin, listTop, w - 2 * Margin, HeaderHeight);
        Kel_listbox1->setGeometry(Margin, listTop + HeaderHeight, w - 2 * Margin,
                                  std::max(0, size.height() - Margin - listTop - HeaderHeight));
    });

    connect(Kel_listbox1, &QAbstractItemView::clicked, this, [this] { Kel_listbox1Click(); });
    connect(browse_source_folder, &TKel_grbutton::OnClick, this, [this] { browse_source_folderClick(); });
    connect(browse_target_folder, &TKel_grbutton::OnClick, this, [this] { browse_target_folderClick(); });
    connect(Kel_grbutton20, &TKel_grbutton::OnClick, this, [this] { Kel_grbutton20Click(); });
    connect(Kel_grbutton21, &TKel_grbutton::OnClick, this, [this] { Kel_grbutton21Click(); });
    connect(Kel_grbutton22, &TKel_grbutton::OnClick, this, [this] { Kel_grbutton22Click(); });
    connect(Kel_grbutton1, &TKel_grbutton::OnClick, this, [this] { Kel_grbutton1Click(); });
    connect(Kel_grbutton2, &TKel_grbutton::OnClick, this, [this] { Kel_grbutton2Click(); });
}

void Tf_settings::buildFilterPage()
{
    SettingsPage *page = addPage(QStringLiteral("File Filtering"));
    Kel_checkbox_enableFiltering =
        box(page, "Kel_checkbox_enableFiltering", QStringLiteral("Enable filtering source file(s)"));
    WindowLooks::label(page, QStringLiteral("File mask (*.bak):"), {Margin, 36});
    Edit9 = edit(page, "Edit9");
    Kel_grbutton27 = button(page, "Kel_grbutton27", QStringLiteral("add"), WindowLooks::LightGreen);
    Kel_grbutton28 = button(page, "Kel_grbutton28", QStringLiteral("remove"), WindowLooks::LightRed);
    Kel_listbox3 = list(page, "Kel_listbox3");
    Kel_listbox3->setItems(&m_settings.masks);

    page->setLayOut([this](QSize size) {
        constexpr int FieldWidth = 200;
        Kel_checkbox_enableFiltering->setGeometry(Margin, Margin, size.width() - 2 * Margin, BoxHeight);
        Edit9->setGeometry(Margin, 54, FieldWidth, EditHeight);
        Kel_grbutton27->setGeometry(Margin + FieldWidth + Gap, 52, ButtonWidth, ButtonHeight);
        Kel_grbutton28->setGeometry(Margin + FieldWidth + 2 * Gap + ButtonWidth, 52, ButtonWidth, ButtonHeight);
        Kel_listbox3->setGeometry(Margin, 86, FieldWidth + 2 * Gap + 2 * ButtonWidth,
                                  std::max(0, size.height() - Margin - 86));
        // One mask per line: the one column is the list's width.
        Kel_listbox3->setColumns(1);
        Kel_listbox3->SetColWidth(0, Kel_listbox3->viewport()->width());
    });

    m_bindings.bind(Kel_checkbox_enableFiltering, QStringLiteral("enable_filter"));
    connect(Kel_grbutton27, &TKel_grbutton::OnClick, this, [this] { Kel_grbutton27Click(); });
    connect(Kel_grbutton28, &TKel_grbutton::OnClick, this, [this] { Kel_grbutton28Click(); });
    connect(Kel_listbox3, &QAbstractItemView::clicked, this, [this] { Kel_listbox3Click(); });
}

void Tf_settings::buildAfterBackupPage()
{
    SettingsPage *page = addPage(QStringLiteral("After Backup"));
    WindowLooks::label(page, QStringLiteral("Actions to do after backup is completed."), {Margin, Margin},
                       WindowLooks::TahomaPixels, true);
    Kel_checkbox4 = box(page, "Kel_checkbox4", QStringLiteral("Archive backup folder after backup complete"));
    WindowLooks::label(page, QStringLiteral("Folder to create archive of each backup target folders to:"),
                       {Margin + 16, 56});
    Edit4 = edit(page, "Edit4");
    Kel_grbutton9 = button(page, "Kel_grbutton9", QStringLiteral("Browse"));
    Kel_checkbox2 = box(page, "Kel_checkbox2", QStringLiteral("Add date to archive file name"));
    Kel_checkbox3 = box(page, "Kel_checkbox3", QStringLiteral("Use [year, month, day] formatting"));
    Kel_checkbox5 = box(page, "Kel_checkbox5", QStringLiteral("Include Time on Filename"));
    Kel_checkbox6 = box(page, "Kel_checkbox6", QStringLiteral("Remove files older than"));
    Edit1 = edit(page, "Edit1");
    TKel_label *days = WindowLooks::label(page, QStringLiteral("days"), {});
    TKel_label *note = WindowLooks::label(
        page,
        QStringLiteral("Note! Archiving the mirrored/backup folders might take long time depending of folder size(s)."),
        {});
    note->setWordWrap(true);

    page->setLayOut([=, this](QSize size) {
        const int w = size.width();
        Kel_checkbox4->setGeometry(Margin, 32, w - 2 * Margin, BoxHeight);
        Edit4->setGeometry(Margin + 16, 74, w - 2 * Margin - 16 - ButtonWidth - Gap, EditHeight);
        Kel_grbutton9->setGeometry(w - Margin - ButtonWidth, 72, ButtonWidth, ButtonHeight);
        Kel_checkbox2->setGeometry(Margin + 16, 106, w - 2 * Margin - 16, BoxHeight);
        Kel_checkbox3->setGeometry(Margin + 32, 106 + Row, w - 2 * Margin - 32, BoxHeight);
        Kel_checkbox5->setGeometry(Margin + 32, 106 + 2 * Row, w - 2 * Margin - 32, BoxHeight);
        lineWithField(Kel_checkbox6, Margin + 16, 106 + 3 * Row + 8, Edit1, 40, days);
        note->setGeometry(Margin, 106 + 5 * Row, w - 2 * Margin, 3 * WindowLooks::TahomaPixels);
    });

    m_bindings.bind(Kel_checkbox4, QStringLiteral("autoarchive"));
    m_bindings.bind(Edit4, QStringLiteral("autoarchivefolder"));
    m_bindings.bind(Kel_checkbox2, QStringLiteral("adddtmtoarchive"));
    m_bindings.bind(Kel_checkbox3, QStringLiteral("dateformatting"));
    m_bindings.bind(Kel_checkbox5, QStringLiteral("addtimestamp"));
    m_bindings.bind(Kel_checkbox6, QStringLiteral("removeold"));
    m_bindings.bind(Edit1, QStringLiteral("remove_older_than"));
    connect(Kel_grbutton9, &TKel_grbutton::OnClick, this, [this] { Kel_grbutton9Click(); });
    connect(Edit4, &QLineEdit::editingFinished, this, [this] { archiveFolderAccepted(); });
}

void Tf_settings::buildLoggingPage()
{
    SettingsPage *page = addPage(QStringLiteral("Logging"));
    Checkbox7 = box(page, "Checkbox7", QStringLiteral("Save log messages to File"));
    Kel_checkbox7 = box(page, "Kel_checkbox7", QStringLiteral("New log file if size exceeds"));
    Kel_edit1 = edit(page, "Kel_edit1");
    TKel_label *kBytes = WindowLooks::label(page, QStringLiteral("kBytes"), {});
    Checkbox6 = box(page, "Checkbox6", QStringLiteral("Show all actions in Log book"));
    Checkbox12 = box(page, "Checkbox12", QStringLiteral("Continue even on exception, Log problem file allways"));

    Memo1 = named(new TKel_memo(page), "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setFont(makeKelFont(WindowLooks::fontFamily(), WindowLooks::TahomaPixels, clWindowText));
    Memo1->setToolTip(QStringLiteral("Right click to open log options menu"));
    PopupMenu1 = named(new QMenu(Memo1), "PopupMenu1");
    ClearLog1 = PopupMenu1->addAction(QStringLiteral("Clear Log"));
    Cancel1 = PopupMenu1->addAction(QStringLiteral("Cancel"));
    ClearLog1->setObjectName(QStringLiteral("ClearLog1"));
    Cancel1->setObjectName(QStringLiteral("Cancel1"));
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(Memo1->viewport()->mapToGlobal(at)); });
    connect(ClearLog1, &QAction::triggered, this, [this] { ClearLog1Click(); });

    page->setLayOut([=, this](QSize size) {
        const int w = size.width();
        Checkbox7->setGeometry(Margin, Margin, w - 2 * Margin, BoxHeight);
        lineWithField(Kel_checkbox7, Margin, Margin + Row + 4, Kel_edit1, 60, kBytes);
        Checkbox6->setGeometry(Margin, Margin + 2 * Row + 8, w - 2 * Margin, BoxHeight);
        Checkbox12->setGeometry(Margin, Margin + 3 * Row + 8, w - 2 * Margin, BoxHeight);
        const int memoTop = Margin + 4 * Row + 14;
        Memo1->setGeometry(Margin, memoTop, w - 2 * Margin, std::max(0, size.height() - Margin - memoTop));
    });

    m_bindings.bind(Checkbox7, QStringLiteral("savelog"));
    m_bindings.bind(Kel_checkbox7, QStringLiteral("logfile_size_limit"));
    m_bindings.bind(Kel_edit1, QStringLiteral("logfile_size_limkb"));
    m_bindings.bind(Checkbox6, QStringLiteral("showactions"));
    m_bindings.bind(Checkbox12, QStringLiteral("skipexceptions"));
}

void Tf_settings::buildMiscellaneousPage()
{
    SettingsPage *page = addPage(QStringLiteral("Miscellaneous Settings"));
    Checkbox1 = box(page, "Checkbox1", QStringLiteral("Prompt before backing up files"));
    Checkbox13 = box(page, "Checkbox13", QStringLiteral("Show changed files before doing the backup"));
    checkbox3 =
        box(page, "checkbox3", QStringLiteral("Synchronize backup with master (allow deleting files from backup)"));
    TKel_label *askLabel = WindowLooks::label(page, QStringLiteral("Ask before deleting more than"), {});
    Kel_edit_maxdeletepercent = edit(page, "Kel_edit_maxdeletepercent");
    Kel_edit_maxdeletepercent->setValueRange(true);
    Kel_edit_maxdeletepercent->setValueMax(100);
    TKel_label *percent = WindowLooks::label(page, QStringLiteral("% of the backup's files (0: never ask)"), {});
    Kel_checkbox_attic =
        box(page, "Kel_checkbox_attic", QStringLiteral("Keep removed and replaced files in the attic for"));
    Kel_edit_atticdays = edit(page, "Kel_edit_atticdays");
    TKel_label *atticDays = WindowLooks::label(page, QStringLiteral("days (0: forever)"), {});
    Checkbox2 = box(page, "Checkbox2", QStringLiteral("Warn me if target drive free space goes below"));
    Kel_edit3 = edit(page, "Kel_edit3");
    TKel_label *mbytes = WindowLooks::label(page, QStringLiteral("Mbytes"), {});
    Checkbox10 = box(page, "Checkbox10",
                     QStringLiteral("Don't create directory from source folder name into the backup folder"));
    Checkbox9 = box(page, "Checkbox9", QStringLiteral("Disable backup on program close"));
    Checkbox14 = box(page, "Checkbox14", QStringLiteral("Disable checking updates on program startup"));
    Kel_checkbox1 = box(page, "Kel_checkbox1", QStringLiteral("Set application priority below normal"));
    Kel_checkbox_verifyaftercopy = box(page, "Kel_checkbox_verifyaftercopy",
                                       QStringLiteral("Verify each copied file by reading it back from the disk"));
    TKel_label *staleLabel =
        WindowLooks::label(page, QStringLiteral("Warn when an item's last successful backup is older than"), {});
    Kel_edit_staledays = edit(page, "Kel_edit_staledays");
    TKel_label *staleDays = WindowLooks::label(page, QStringLiteral("days (0: only by its schedule)"), {});
    TKel_label *retryLabel =
        WindowLooks::label(page, QStringLiteral("Start a failed scheduled backup again after"), {});
    Kel_edit_retryminutes = edit(page, "Kel_edit_retryminutes");
    TKel_label *retryMinutes = WindowLooks::label(page, QStringLiteral("minutes (0: at its next time)"), {});
    // The desktop starts programs at log-in here, not at the system's start-up.
    Checkbox5 = box(page, "Checkbox5", QStringLiteral("Start backup tool on log-in (minimized)"));

    page->setLayOut([=, this](QSize size) {
        const int w = size.width() - 2 * Margin;
        int y = Margin;
        auto next = [&](TKel_checkbox *b) {
            b->setGeometry(Margin, y, w, BoxHeight);
            y += Row;
        };
        next(Checkbox1);
        next(Checkbox13);
        next(checkbox3);
        // The limit belongs to synchronisation: indented under it.
        askLabel->move(Margin + 24, y + 4);
        Kel_edit_maxdeletepercent->setGeometry(askLabel->x() + askLabel->width() + Gap, y, 40, EditHeight);
        percent->move(Kel_edit_maxdeletepercent->geometry().right() + Gap, y + 4);
        y += Row + 4;
        lineWithField(Kel_checkbox_attic, Margin, y + 2, Kel_edit_atticdays, 40, atticDays);
        y += Row + 4;
        lineWithField(Checkbox2, Margin, y + 2, Kel_edit3, 60, mbytes);
        y += Row + 6;
        next(Checkbox10);
        next(Checkbox9);
        next(Checkbox14);
        next(Kel_checkbox1);
        next(Kel_checkbox_verifyaftercopy);
        for (const auto &[label, field, unit] : {std::tuple{staleLabel, Kel_edit_staledays, staleDays},
                                                 std::tuple{retryLabel, Kel_edit_retryminutes, retryMinutes}}) {
            label->move(Margin + 2, y + 4);
            field->setGeometry(label->x() + label->width() + Gap, y, 40, EditHeight);
            unit->move(field->geometry().right() + Gap, y + 4);
            y += Row + 4;
        }
        Checkbox5->setGeometry(Margin, std::max(y + Row / 2, size.height() - Margin - BoxHeight), w, BoxHeight);
    });

    m_bindings.bind(Checkbox1, QStringLiteral("promptbefore"));
    m_bindings.bind(Checkbox13, QStringLiteral("showchanged"));
    m_bindings.bind(checkbox3, QStringLiteral("synchronize"));
    m_bindings.bind(Kel_edit_maxdeletepercent, QStringLiteral("maxdeletepercent"));
    m_bindings.bind(Kel_checkbox_attic, QStringLiteral("attic"));
    m_bindings.bind(Kel_edit_atticdays, QStringLiteral("atticdays"));
    m_bindings.bind(Checkbox2, QStringLiteral("promptspace"));
    m_bindings.bind(Kel_edit3, QStringLiteral("spacelimit"));
    m_bindings.bind(Checkbox10, QStringLiteral("dontcreatedir"), [this](bool checked) { Checkbox10Click(checked); });
    m_bindings.bind(Checkbox9, QStringLiteral("ignoreclosebackup"));
    m_bindings.bind(Checkbox14, QStringLiteral("disableupdatecheck"));
    m_bindings.bind(Kel_checkbox1, QStringLiteral("prioritydrop"));
    m_bindings.bind(Kel_checkbox_verifyaftercopy, QStringLiteral("verifyaftercopy"));
    m_bindings.bind(Kel_edit_staledays, QStringLiteral("staledays"));
    m_bindings.bind(Kel_edit_retryminutes, QStringLiteral("retryminutes"));
    // Not an option of the settings file: the box acts on the autostart entry at once.
    connect(Checkbox5, &TKel_checkbox::OnClick, this, [this](QObject *, bool checked) { Checkbox5Click(checked); });
}
