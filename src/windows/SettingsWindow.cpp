#include "windows/SettingsWindow.h"

#include "log/ActivityLog.h"
#include "log/LogFileActions.h"
#include "settings/ItemText.h"
#include "settings/SettingsWindowActions.h"
#include "widgets/CheckBox.h"
#include "widgets/GradientButton.h"
#include "widgets/Memo.h"
#include "windows/SettingsPage.h"
#include "windows/WindowGeometryKeeper.h"
#include "windows/WindowLooks.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollArea>
#include <QTabWidget>

namespace {

constexpr QSize DesignedClient(687, 362);
constexpr QSize MinimumWindow(600, 400);
constexpr int Margin = 8;
constexpr int ButtonHeight = 25;

} // namespace

SettingsWindow::SettingsWindow(SettingsModel &settings, const DataLocation &location, Clock &clock,
                               WindowServices services, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_location(location), m_clock(clock), m_services(services),
      m_bindings(settings.options), m_programFile(QCoreApplication::applicationFilePath())
{
    setObjectName(QStringLiteral("Tf_settings"));
    setWindowTitle(QStringLiteral("Settings"));
    setModal(true);
    WindowLooks::whiteBackground(this);
    setFont(namedFont(WindowLooks::fontFamily(), WindowLooks::TahomaPixels));
    setMinimumSize(WindowLooks::clientSizeFor(MinimumWindow));

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("PageControl1"));
    buildGeneralPage();
    buildFilterPage();
    buildAfterBackupPage();
    buildLoggingPage();
    buildMiscellaneousPage();
    Pages->setCurrentIndex(0);
    buildButtonRow();

    readWindowGeometry(*this, m_settings, WindowGeometry::SettingsWindow, WindowLooks::centredOnScreen(DesignedClient));
    const QList<int> widths = m_settings.readColumnWidths();
    for (int i = 0; i < widths.size() && i < ItemListHeader->count(); ++i)
        ItemListHeader->resizeSection(i, widths.at(i));
    layOut();
}

SettingsPage *SettingsWindow::addPage(const QString &caption)
{
    auto *page = new SettingsPage;
    auto *scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->setWidget(page);
    Pages->addTab(scroller, caption);
    return page;
}

void SettingsWindow::loadsettings()
{
    m_settings.loadsettings();
    showModel();
}

void SettingsWindow::showModel()
{
    m_bindings.show();
    m_acceptedArchiveFolder = m_settings.options.autoarchivefolder;
    // The entry is the desktop's, not ours: it may have come or gone since the last showing.
    StartWithLoginBox->setChecked(readStartWithLogin(m_settings));
}

void SettingsWindow::showModal()
{
    exec();
}

void SettingsWindow::showEvent(QShowEvent *event)
{
    // At every showing, not at every activation: a message box closing activates the window again, and
    // "Clear Log" must leave the view's text as it is.
    // What Cancel puts back: the settings as this showing found them, not as a return from the taskbar
    // finds them.
    if (!event->spontaneous()) {
        m_openedOptions = m_settings.options;
        m_openedItems = m_settings.items.lines();
        m_openedMasks = m_settings.masks.lines();
    }
    showModel();
    reloadLogView();
    QDialog::showEvent(event);
}

void SettingsWindow::writeKeysAtExit()
{
    if (isMaximized())
        return;
    writeWindowGeometry(*this, m_settings, WindowGeometry::SettingsWindow);
    // The widths of the item's own columns; "Last success" keeps its designed width.
    QList<int> widths;
    for (int i = 0; i < ItemListHeader->count() && i < ItemFieldCount; ++i)
        widths.append(ItemListHeader->sectionSize(i));
    m_settings.writeColumnWidths(widths);
}

QString SettingsWindow::logFilePath() const
{
    return m_location.DataFolder + logFileName;
}

void SettingsWindow::reloadLogView()
{
    LogMemo->setPlainText(logViewText(logFilePath(), m_settings.options.savelog));
    LogMemo->ScrollToBottom();
}

void SettingsWindow::dataFolderButtonClicked()
{
    if (!m_services.opener.exploreFolder(m_location.DataFolder))
        m_services.messages.showMessage(MessageHost::Kind::Error, QStringLiteral("Failed to open datafolder."));
}

void SettingsWindow::applyClicked()
{
    // A refused archive folder has been said and undone (here, or when the field lost the focus to this
    // button): what is saved is the last accepted one.
    archiveFolderAccepted();
    // Closing as if saved would lose the whole configuration at the next start.
    if (!m_settings.savesettings()) {
        m_services.messages.showMessage(MessageHost::Kind::Error, settingsNotSavedMessage(m_settings.settingsFile));
        return;
    }
    accept();
}

void SettingsWindow::cancelClicked()
{
    reject();
}

void SettingsWindow::reject()
{
    m_settings.options = m_openedOptions;
    m_settings.items.setLines(m_openedItems);
    m_settings.masks.setLines(m_openedMasks);
    QDialog::reject();
}

void SettingsWindow::buildButtonRow()
{
    ApplyButton = WindowLooks::button(this, QStringLiteral("Apply Settings"), {}, WindowLooks::LightGreen);
    ClearLogButton = WindowLooks::button(this, QStringLiteral("Clear Log File"), {});
    DataFolderButton = WindowLooks::button(this, QStringLiteral("Data Folder"), {});
    CancelButton = WindowLooks::button(this, QStringLiteral("Cancel"), {});
    ApplyButton->setObjectName(QStringLiteral("button_apply"));
    ClearLogButton->setObjectName(QStringLiteral("button_clear_log"));
    DataFolderButton->setObjectName(QStringLiteral("button_data_folder"));
    CancelButton->setObjectName(QStringLiteral("button_cancel"));
    connect(ApplyButton, &GradientButton::onClick, this, [this] { applyClicked(); });
    connect(ClearLogButton, &GradientButton::onClick, this, [this] { clearLogButtonClicked(); });
    connect(DataFolderButton, &GradientButton::onClick, this, [this] { dataFolderButtonClicked(); });
    connect(CancelButton, &GradientButton::onClick, this, [this] { cancelClicked(); });
}

void SettingsWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layOut();
}

void SettingsWindow::layOut()
{
    const int buttonTop = height() - Margin - ButtonHeight;
    Pages->setGeometry(0, 0, width(), buttonTop - Margin);
    ApplyButton->setGeometry(Margin, buttonTop, 120, ButtonHeight);
    ClearLogButton->setGeometry(Margin + 128, buttonTop, 100, ButtonHeight);
    DataFolderButton->setGeometry(Margin + 236, buttonTop, 100, ButtonHeight);
    CancelButton->setGeometry(width() - Margin - 75, buttonTop, 75, ButtonHeight);
}
