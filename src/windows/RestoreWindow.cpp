/*
 * Connects the restore controls to the restore core. Changing the item, the as-of check or the
 * date calls refreshTree, which builds a BackupPlace from the item's Source and Target and shows
 * it in the tree model. restoreChecked reads the checked paths, settles the destination, plans the
 * restore, asks about differing files and then runs the copy. During the copy it lets events
 * through, so Cancel or closing the window can set m_cancelRequested. Both m_run.running and
 * m_restoring stay set for the whole run, so neither a backup nor a second restore starts in the
 * meantime.
 */
#include "windows/RestoreWindow.h"

#include "platform/Clock.h"
#include "platform/FileRoutines.h"
#include "platform/VisibleText.h"
#include "engine/RunState.h"
#include "restore/BackupPlace.h"
#include "restore/BackupTreeModel.h"
#include "restore/RestoreMoment.h"
#include "restore/RestorePlan.h"
#include "restore/RestoreRun.h"
#include "settings/BackupItems.h"
#include "settings/SettingsModel.h"
#include "widgets/CheckBox.h"
#include "widgets/GradientButton.h"
#include "widgets/Label.h"
#include "widgets/ProgressBar.h"
#include "windows/WindowLooks.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>

namespace {

// Starting client size; the constructor centres a window of this size on the screen before the
// first layOut.
constexpr QSize DesignedClient(640, 460);
constexpr int Margin = 8;
constexpr int RowHeight = 22;
constexpr int ButtonHeight = 25;
// The differing files a question names before it says how many more there are.
constexpr qsizetype NamedDiffering = 10;

// The values match the positions of the answers passed to choose in restoreChecked: 0 Keep Both, 1
// Overwrite, 2 Skip. Cancel (3) and a closed box (-1) take the default branch.
enum Answer
{
    KeepBoth,
    Overwrite,
    Skip,
};

} // namespace

RestoreWindow::RestoreWindow(SettingsModel &settings, RunState &run, Clock &clock, WindowServices services,
                             QWidget *owner)
    : QWidget(owner, Qt::Window), m_settings(settings), m_run(run), m_clock(clock), m_services(services)
{
    setWindowTitle(QStringLiteral("Restore Files"));
    setFont(namedFont(WindowLooks::fontFamily(), WindowLooks::TahomaPixels));
    using namespace WindowLooks;

    m_itemLabel = label(this, QStringLiteral("Backup item:"), {});
    ItemBox = new QComboBox(this);
    AsOfBox = checkbox(this, QStringLiteral("Show the backup as it was on"), {}, false);
    AsOfEdit = new QDateTimeEdit(this);
    AsOfEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    AsOfEdit->setCalendarPopup(true);
    // The date starts at the clock's current time, so checking the as-of box first shows the
    // backup as of now.
    AsOfEdit->setDateTime(m_clock.now());
    AsOfEdit->setEnabled(false);

    m_model = new BackupTreeModel(this);
    BackupTree = new QTreeView(this);
    BackupTree->setModel(m_model);
    BackupTree->setUniformRowHeights(true);
    BackupTree->header()->setStretchLastSection(false);
    BackupTree->header()->setSectionResizeMode(BackupTreeModel::NameColumn, QHeaderView::Stretch);
    BackupTree->header()->setSectionResizeMode(BackupTreeModel::SizeColumn, QHeaderView::ResizeToContents);
    BackupTree->header()->setSectionResizeMode(BackupTreeModel::ModifiedColumn, QHeaderView::ResizeToContents);

    OtherFolderBox = checkbox(this, QStringLiteral("Restore to another folder:"), {}, false);
    FolderEdit = new QLineEdit(this);
    FolderEdit->setEnabled(false);
    BrowseButton = button(this, QStringLiteral("Browse"), {});
    BrowseButton->setEnabled(false);
    RestoreBar = runBar(this, {}, 0, QString());
    RestoreBar->setFont(makeComponentFont(fontFamily(), TahomaPixels, clBlack));
    RestoreButton = button(this, QStringLiteral("Restore"), {}, LightGreen);
    CancelButton = button(this, QStringLiteral("Cancel"), {});

    connect(ItemBox, &QComboBox::activated, this, [this](int row) { itemChosen(row); });
    connect(AsOfBox, &CheckBox::onClick, this, [this](QObject *, bool checked) { asOfToggled(checked); });
    // A date change matters only while the as-of box is checked; otherwise the tree shows the
    // backup as it is and needs no refresh.
    connect(AsOfEdit, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (AsOfBox->Checked())
            refreshTree();
    });
    connect(OtherFolderBox, &CheckBox::onClick, this, [this](QObject *, bool checked) { otherFolderToggled(checked); });
    connect(BrowseButton, &GradientButton::onClick, this, [this] { browseClicked(); });
    connect(RestoreButton, &GradientButton::onClick, this, [this] { restoreClicked(); });
    connect(CancelButton, &GradientButton::onClick, this, [this] { cancelClicked(); });

    setGeometry(centredOnScreen(DesignedClient));
    layOut();
}

RestoreWindow::~RestoreWindow() = default;

// The combo is refilled from the settings on every call, so row is read against the items as they
// are now. A row of -1 selects nothing, and refreshTree then clears the tree.
void RestoreWindow::chooseItem(int row)
{
    ItemBox->clear();
    for (int i = 0; i < m_settings.items.count(); ++i)
        ItemBox->addItem(visibleText(m_settings.items.getColValue(i, ItemColumn::Source)));
    ItemBox->setCurrentIndex(row);
    itemChosen(row);
}

void RestoreWindow::showAsOf(const std::optional<QDateTime> &moment)
{
    AsOfBox->setChecked(moment.has_value());
    AsOfEdit->setEnabled(moment.has_value());
    if (moment)
        AsOfEdit->setDateTime(*moment);
    refreshTree();
}

void RestoreWindow::setDestination(const QString &folder)
{
    // An empty folder unchecks the box, so the restore goes to the item's source.
    // otherFolderToggled is called directly because the box's click handler is what normally
    // enables the edit and Browse.
    OtherFolderBox->setChecked(!folder.isEmpty());
    otherFolderToggled(!folder.isEmpty());
    FolderEdit->setText(folder);
}

void RestoreWindow::itemChosen(int row)
{
    m_row = row;
    refreshTree();
}

void RestoreWindow::asOfToggled(bool checked)
{
    AsOfEdit->setEnabled(checked);
    refreshTree();
}

void RestoreWindow::otherFolderToggled(bool checked)
{
    FolderEdit->setEnabled(checked);
    BrowseButton->setEnabled(checked);
}

void RestoreWindow::browseClicked()
{
    const QString folder = m_services.folders.chooseFolder(QStringLiteral("Restore to"), FolderEdit->text(), true);
    // An empty result from the folder chooser leaves the typed folder as it was.
    if (!folder.isEmpty())
        FolderEdit->setText(folder);
}

void RestoreWindow::refreshTree()
{
    // The bar is reset on each refresh because a new tree starts a new restore.
    RestoreBar->setPosition(0);
    // A row outside the settings' items, including -1, shows no backup at all and clears the
    // caption.
    if (m_row < 0 || m_row >= m_settings.items.count()) {
        m_model->show(nullptr, std::nullopt);
        RestoreBar->setCaption(QString());
        return;
    }
    const BackupPlace place(m_settings.options, m_settings.items.getColValue(m_row, ItemColumn::Source),
                            m_settings.items.getColValue(m_row, ItemColumn::Target));
    // The model gets the as-of date only while the box is checked; otherwise std::nullopt asks for
    // the backup as it is.
    m_model->show(&place, AsOfBox->Checked() ? std::optional(AsOfEdit->dateTime()) : std::nullopt);
    RestoreBar->setCaption(visibleText(m_model->error()));
}

void RestoreWindow::say(const QString &line)
{
    if (log)
        log(line);
}

bool RestoreWindow::restoreChecked()
{
    // A call that arrives while a restore is running, for example through events let through by
    // processEvents, does nothing and returns false.
    if (m_restoring)
        return false;
    using Kind = MessageHost::Kind;
    if (m_run.running) {
        m_services.messages.showMessage(Kind::Warning, QStringLiteral("Cannot restore while a backup is running."));
        return false;
    }
    const std::vector<std::string> paths = m_model->checkedPaths();
    if (m_row < 0 || paths.empty()) {
        m_services.messages.showMessage(Kind::Error, QStringLiteral("Nothing selected."));
        return false;
    }
    const QString source = m_settings.items.getColValue(m_row, ItemColumn::Source);
    const BackupPlace place(m_settings.options, source, m_settings.items.getColValue(m_row, ItemColumn::Target));
    // With the other-folder box unchecked, the files go back into the item's own source folder.
    const QString destination = OtherFolderBox->Checked() ? FolderEdit->text().trimmed() : source;
    if (destination.isEmpty()) {
        m_services.messages.showMessage(Kind::Error, QStringLiteral("Choose the folder to restore to."));
        return false;
    }
    // The destination check runs first, and planRestore only runs when that check passed. Both
    // report through the same refusal string, so one error box covers either failure.
    QString refusal = restoreDestinationConflict(place, destination);
    RestorePlan plan;
    const RestoreRequest request{paths, m_model->asOf(), {}};
    if (refusal.isEmpty())
        planRestore(place, request, plan, refusal);
    if (!refusal.isEmpty()) {
        m_services.messages.showMessage(Kind::Error, visibleText(refusal));
        return false;
    }

    // The run starts with KeepBoth, which is why the Keep Both answer needs no setOnConflict call.
    RestoreRun run(place, plan,
                   RestoreOptions{destination, RestoreOptions::OnConflict::KeepBoth, m_clock.now().date()});
    // Asked before anything is written.
    const QStringList differing = run.differingFiles();
    if (!differing.isEmpty()) {
        // With 13 differing files, the question names the first 10 and then adds "… and 3 more".
        QString question = QString::number(differing.size()) +
                           QStringLiteral(" files at the destination differ from the restored ones:\n") +
                           differing.mid(0, NamedDiffering).join(u'\n');
        if (differing.size() > NamedDiffering)
            question += QStringLiteral("\n… and %1 more").arg(differing.size() - NamedDiffering);
        question += QStringLiteral("\n\nKeep both (the restored copy goes beside each), overwrite them, or skip them?");
        switch (m_services.messages.choose(question, {QStringLiteral("Keep Both"), QStringLiteral("Overwrite"),
                                                      QStringLiteral("Skip"), QStringLiteral("Cancel")})) {
        case KeepBoth:
            break;
        case Overwrite:
            run.setOnConflict(RestoreOptions::OnConflict::Overwrite);
            break;
        case Skip:
            run.setOnConflict(RestoreOptions::OnConflict::Skip);
            break;
        default:
            return false;
        }
    }

    // No backup starts while the restore reads the backup and lets events through.
    m_run.running = true;
    // m_restoring is what makes Cancel and closing the window request a stop instead of closing.
    m_restoring = true;
    m_cancelRequested = false;
    // Restore is disabled because processEvents during the run would otherwise let it be clicked
    // again.
    RestoreButton->setEnabled(false);
    say(QString());
    say(QStringLiteral("Restoring ") + QString::number(plan.fileCount()) + QStringLiteral(" files (") +
        sizeToText(plan.byteCount()) + QStringLiteral(") from the backup of ") + visibleText(source) +
        (request.asOf ? QStringLiteral(" as of ") + request.asOf->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                      : QString()) +
        QStringLiteral(" into ") + visibleText(destination) + QStringLiteral(".."));
    for (const QString &problem : plan.problems)
        say(QStringLiteral("..") + problem);
    RestoreBar->setMax(100);
    // The callback turns bytes into a percentage: 250 of 1000 bytes gives 25. A total of zero
    // gives 0, which avoids a division by zero. Returning false stops the run after Cancel, a
    // close, or a program-wide abort.
    const RestoreOutcome outcome = run.run([this](const RestoreProgress &progress) {
        RestoreBar->setCaption(progress.current);
        RestoreBar->setPosition(progress.bytes > 0 ? double(progress.bytesDone) * 100.0 / double(progress.bytes) : 0);
        QCoreApplication::processEvents();
        return !m_cancelRequested && !m_run.abort;
    });
    for (const QString &line : outcome.lines)
        say(line);
    if (outcome.cancelled)
        say(QStringLiteral("..restore cancelled by user."));
    say(QStringLiteral("..") + outcome.summary(static_cast<int>(plan.problems.size())));
    // A cancelled run leaves the bar where it stopped; a finished run fills it to 100.
    RestoreBar->setPosition(outcome.cancelled ? RestoreBar->Position() : 100);
    RestoreBar->setCaption(outcome.summary(static_cast<int>(plan.problems.size())));
    RestoreButton->setEnabled(true);
    m_restoring = false;
    // Both flags are cleared only after the summary is shown, so no new run can start while the
    // result is still being reported.
    m_run.running = false;
    // The tree shows what the backup holds; the destination may be the source, which changed.
    return !outcome.cancelled && outcome.failed == 0 && plan.problems.isEmpty();
}

void RestoreWindow::restoreClicked()
{
    restoreChecked();
}

void RestoreWindow::cancelClicked()
{
    // During a restore, Cancel only requests a stop, which the progress callback sees at its next
    // report; otherwise it closes the window.
    if (m_restoring)
        m_cancelRequested = true;
    else
        close();
}

void RestoreWindow::showEvent(QShowEvent *event)
{
    // The items as they are now; the item shown stays when it is still there.
    chooseItem(m_row >= 0 && m_row < m_settings.items.count() ? m_row : (m_settings.items.count() > 0 ? 0 : -1));
    QWidget::showEvent(event);
}

void RestoreWindow::closeEvent(QCloseEvent *event)
{
    // A restore in progress is cancelled first; its window stays until it has stopped.
    if (m_restoring) {
        m_cancelRequested = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void RestoreWindow::resizeEvent(QResizeEvent *event)
{
    // The base class handles the resize first; layOut then places the controls for the new size.
    QWidget::resizeEvent(event);
    layOut();
}

// Rows are placed from the bottom up (buttons, bar, folder row) and the tree fills what is left.
// For a height of 460: buttonTop 427, barTop 401, folderTop 371, treeTop 68, and the tree is 295
// high.
void RestoreWindow::layOut()
{
    const int w = width();
    const int h = height();
    m_itemLabel->move(Margin, Margin + 5);
    ItemBox->setGeometry(100, Margin, w - 100 - Margin, RowHeight);
    AsOfBox->setGeometry(Margin, Margin + RowHeight + 10, 200, 18);
    AsOfEdit->setGeometry(210, Margin + RowHeight + 8, 170, RowHeight);
    const int treeTop = Margin + 2 * RowHeight + 16;
    const int buttonTop = h - Margin - ButtonHeight;
    const int barTop = buttonTop - Margin - 18;
    const int folderTop = barTop - Margin - RowHeight;
    BackupTree->setGeometry(Margin, treeTop, w - 2 * Margin, folderTop - Margin - treeTop);
    OtherFolderBox->setGeometry(Margin, folderTop + 2, 170, 18);
    BrowseButton->setGeometry(w - Margin - 75, folderTop - 1, 75, ButtonHeight - 1);
    // The folder edit runs from x 180 to just left of Browse, so Browse must already be placed
    // before its x is read here.
    FolderEdit->setGeometry(180, folderTop, BrowseButton->x() - Margin - 180, RowHeight);
    RestoreBar->setGeometry(Margin, barTop, w - 2 * Margin, 18);
    RestoreButton->setGeometry(Margin, buttonTop, 110, ButtonHeight);
    CancelButton->setGeometry(w - Margin - 75, buttonTop, 75, ButtonHeight);
}
