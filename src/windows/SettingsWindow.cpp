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

Tf_settings::Tf_settings(SettingsModel &settings, const DataLocation &location, Clock &clock, WindowServices services,
                         QWidget *parent)
    : QDialog(parent), m_settings(settings), m_location(location), m_clock(clock), m_services(services),
      m_bindings(settings.options), m_programFile(QCoreApplication::applicationFilePath())
{
    setObjectName(QStringLiteral("Tf_settings"));
    setWindowTitle(QStringLiteral("Settings"));
    setModal(true);
    WindowLooks::whiteBackground(this);
    setFont(namedFont(WindowLooks::fontFamily(), WindowLooks::TahomaPixels));
    setMinimumSize(WindowLooks::clientSizeFor(MinimumWindow));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    buildGeneralPage();
    buildFilterPage();
    buildAfterBackupPage();
    buildLoggingPage();
    buildMiscellaneousPage();
    PageControl1->setCurrentIndex(0);
    buildButtonRow();

    readWindowGeometry(*this, m_settings, WindowGeometry::SettingsWindow, WindowLooks::centredOnScreen(DesignedClient));
    const QList<int> widths = m_settings.readColumnWidths();
    for (int i = 0; i < widths.size() && i < HeaderControl1->count(); ++i)
        HeaderControl1->resizeSection(i, widths.at(i));
    layOut();
}

SettingsPage *Tf_settings::addPage(const QString &caption)
{
    auto *page = new SettingsPage;
    auto *scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->setWidget(page);
    PageControl1->addTab(scroller, caption);
    return page;
}

void Tf_settings::loadsettings()
{
    m_settings.loadsettings();
    showModel();
}

void Tf_settings::showModel()
{
    m_bindings.show();
    m_acceptedArchiveFolder = m_settings.options.autoarchivefolder;
    // The entry is the desktop's, not ours: it may have come or gone since the last showing.
    Checkbox5->setChecked(readStartWithLogin(m_settings));
}

void Tf_settings::ShowModal()
{
    exec();
}

void Tf_settings::showEvent(QShowEvent *event)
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

void Tf_settings::FormDestroy()
{
    if (isMaximized())
        return;
    writeWindowGeometry(*this, m_settings, WindowGeometry::SettingsWindow);
    // The widths of the item's own columns; "Last success" keeps its designed width.
    QList<int> widths;
    for (int i = 0; i < HeaderControl1->count() && i < ItemFieldCount; ++i)
        widths.append(HeaderControl1->sectionSize(i));
    m_settings.writeColumnWidths(widths);
}

QString Tf_settings::logFilePath() const
{
    return m_location.DataFolder + LogFileName;
}

void Tf_settings::reloadLogView()
{
    Memo1->setPlainText(logViewText(logFilePath(), m_settings.options.savelog));
    Memo1->ScrollToBottom();
}

void Tf_settings::button_data_folderClick()
{
    if (!m_services.opener.exploreFolder(m_location.DataFolder))
        m_services.messages.showMessage(MessageHost::Kind::Error, QStringLiteral("Failed to open datafolder."));
}

void Tf_settings::button_applyClick()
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

void Tf_settings::button_cancelClick()
{
    reject();
}

void Tf_settings::reject()
{
    m_settings.options = m_openedOptions;
    m_settings.items.setLines(m_openedItems);
    m_settings.masks.setLines(m_openedMasks);
    QDialog::reject();
}

void Tf_settings::buildButtonRow()
{
    button_apply = WindowLooks::button(this, QStringLiteral("Apply Settings"), {}, WindowLooks::LightGreen);
    button_clear_log = WindowLooks::button(this, QStringLiteral("Clear Log File"), {});
    button_data_folder = WindowLooks::button(this, QStringLiteral("Data Folder"), {});
    button_cancel = WindowLooks::button(this, QStringLiteral("Cancel"), {});
    button_apply->setObjectName(QStringLiteral("button_apply"));
    button_clear_log->setObjectName(QStringLiteral("button_clear_log"));
    button_data_folder->setObjectName(QStringLiteral("button_data_folder"));
    button_cancel->setObjectName(QStringLiteral("button_cancel"));
    connect(button_apply, &TKel_grbutton::OnClick, this, [this] { button_applyClick(); });
    connect(button_clear_log, &TKel_grbutton::OnClick, this, [this] { button_clear_logClick(); });
    connect(button_data_folder, &TKel_grbutton::OnClick, this, [this] { button_data_folderClick(); });
    connect(button_cancel, &TKel_grbutton::OnClick, this, [this] { button_cancelClick(); });
}

void Tf_settings::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layOut();
}

void Tf_settings::layOut()
{
    const int buttonTop = height() - Margin - ButtonHeight;
    PageControl1->setGeometry(0, 0, width(), buttonTop - Margin);
    button_apply->setGeometry(Margin, buttonTop, 120, ButtonHeight);
    button_clear_log->setGeometry(Margin + 128, buttonTop, 100, ButtonHeight);
    button_data_folder->setGeometry(Margin + 236, buttonTop, 100, ButtonHeight);
    button_cancel->setGeometry(width() - Margin - 75, buttonTop, 75, ButtonHeight);
}
