/*
 * Lists the backup items under a header and starts a backup of the selected one through the main
 * window. Each time the window is shown, the list is reloaded from the settings' item lines. Start
 * Selected reads the Source and Target columns of the selected row and refuses when nothing is
 * selected or a run is already going. While backUpItem runs, it shows the main window's item bar
 * at full. The window's geometry is read in the constructor and written by writeKeysAtExit, both
 * under the SelectBackupWindow key.
 */
#include "windows/SelectBackupWindow.h"

#include "engine/RunHost.h"
#include "settings/SettingsModel.h"
#include "widgets/GradientButton.h"
#include "widgets/ListBox.h"
#include "windows/MainWindow.h"
#include "windows/WindowGeometryKeeper.h"
#include "windows/WindowLooks.h"

#include <QHeaderView>
#include <QScrollBar>

namespace {

constexpr QSize DesignedClient(900, 213);
constexpr int HeaderHeight = 20;
constexpr int ButtonHeight = 25;
constexpr int Margin = 8;
// Column indices into the list's lines for the source and target of an item.
constexpr int SourceColumn = 0;
constexpr int TargetColumn = 1;

} // namespace

SelectBackupWindow::SelectBackupWindow(SettingsModel &settings, MainWindow &main, WindowServices services)
    : QWidget(&main, Qt::Window), m_settings(settings), m_main(main), m_services(services)
{
    setWindowTitle(QStringLiteral("Select Backup"));
    QFont font = namedFont(WindowLooks::fontFamily(), WindowLooks::TahomaPixels);
    setFont(font);

    ItemListHeader = WindowLooks::itemListHeader(this);

    ItemList = new ListBox(this);
    ItemList->setFont(makeComponentFont(WindowLooks::fontFamily(), WindowLooks::TahomaPixels, clWindowText));
    ItemList->connectHeader(ItemListHeader);
    ItemList->formatColumns(ItemListHeader);

    StartSelectedButton = WindowLooks::button(this, QStringLiteral("Start Selected"), {}, WindowLooks::LightGreen);
    CancelButton = WindowLooks::button(this, QStringLiteral("Cancel"), {});
    connect(StartSelectedButton, &GradientButton::onClick, this, [this] { startSelectedClicked(); });
    connect(CancelButton, &GradientButton::onClick, this, [this] { cancelClicked(); });

    // Wide enough for every column: the last one, "Last Backup", is the one a user looks for.
    const QSize columns(
        ItemListHeader->length() + 2 * ItemList->frameWidth() + ItemList->verticalScrollBar()->sizeHint().width(), 0);
    // The default size is widened to at least the header's length plus both list frames plus a
    // scroll bar, and the same size is passed as the last argument.
    readWindowGeometry(*this, m_settings, WindowGeometry::SelectBackupWindow,
                       QRect({0, 0}, DesignedClient.expandedTo(columns)), columns);
    layOut();
}

void SelectBackupWindow::updateContents()
{
    ItemList->Items().setLines(m_settings.items.lines());
}

void SelectBackupWindow::writeKeysAtExit()
{
    writeWindowGeometry(*this, m_settings, WindowGeometry::SelectBackupWindow);
}

void SelectBackupWindow::startSelectedClicked()
{
    const ListBoxLines &items = ItemList->Items();
    const int row = items.selectedRow();
    // The selected row is checked against the list's own line count, not the settings.
    if (row < 0 || row >= items.count()) {
        m_services.messages.showMessage(MessageHost::Kind::Error, QStringLiteral("Nothing selected."));
        return;
    }
    if (m_main.run.running) {
        m_services.messages.showMessage(MessageHost::Kind::Warning,
                                        QStringLiteral("Cannot start new backup while it's already running."));
        return;
    }
    const QString source = items.getColValue(row, SourceColumn);
    const QString target = items.getColValue(row, TargetColumn);
    // The item bar is set to 100 of 100, since only one item runs, and is hidden again once
    // backUpItem returns.
    m_main.setBarMax(RunHost::Bar::Items, 100);
    m_main.setBarPosition(RunHost::Bar::Items, 100);
    m_main.setBarVisible(RunHost::Bar::Items, true);
    m_main.backUpItem(source, source, target);
    m_main.setBarVisible(RunHost::Bar::Items, false);
}

void SelectBackupWindow::cancelClicked()
{
    close();
}

void SelectBackupWindow::showEvent(QShowEvent *event)
{
    // Reloading on every show keeps the Last Backup column current.
    updateContents();
    QWidget::showEvent(event);
}

void SelectBackupWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void SelectBackupWindow::layOut()
{
    const int buttonTop = height() - Margin - ButtonHeight;
    ItemListHeader->setGeometry(0, 0, width(), HeaderHeight);
    // The list fills the space from below the header to one margin above the buttons.
    ItemList->setGeometry(0, HeaderHeight, width(), buttonTop - Margin - HeaderHeight);
    StartSelectedButton->setGeometry(Margin, buttonTop, 110, ButtonHeight);
    CancelButton->setGeometry(width() - Margin - 75, buttonTop, 75, ButtonHeight);
}
