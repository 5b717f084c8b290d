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
constexpr int SourceColumn = 0;
constexpr int TargetColumn = 1;

} // namespace

Tf_select_backup::Tf_select_backup(SettingsModel &settings, TfQuillstow &main, WindowServices services)
    : QWidget(&main, Qt::Window), m_settings(settings), m_main(main), m_services(services)
{
    setWindowTitle(QStringLiteral("Select Backup"));
    QFont font = namedFont(WindowLooks::fontFamily(), WindowLooks::TahomaPixels);
    setFont(font);

    HeaderControl1 = WindowLooks::itemListHeader(this);

    Kel_listbox1 = new TKel_listbox(this);
    Kel_listbox1->setFont(makeKelFont(WindowLooks::fontFamily(), WindowLooks::TahomaPixels, clWindowText));
    Kel_listbox1->connectHeader(HeaderControl1);
    Kel_listbox1->FormatColumns(HeaderControl1);

    Kel_grbutton4 = WindowLooks::button(this, QStringLiteral("Start Selected"), {}, WindowLooks::LightGreen);
    Kel_grbutton3 = WindowLooks::button(this, QStringLiteral("Cancel"), {});
    connect(Kel_grbutton4, &TKel_grbutton::OnClick, this, [this] { Kel_grbutton4Click(); });
    connect(Kel_grbutton3, &TKel_grbutton::OnClick, this, [this] { Kel_grbutton3Click(); });

    // Wide enough for every column: the last one, "Last Backup", is the one a user looks for.
    const QSize columns(HeaderControl1->length() + 2 * Kel_listbox1->frameWidth() +
                            Kel_listbox1->verticalScrollBar()->sizeHint().width(),
                        0);
    readWindowGeometry(*this, m_settings, WindowGeometry::SelectBackupWindow,
                       QRect({0, 0}, DesignedClient.expandedTo(columns)), columns);
    layOut();
}

void Tf_select_backup::UpdateContents()
{
    Kel_listbox1->Items().setLines(m_settings.items.lines());
}

void Tf_select_backup::FormDestroy()
{
    writeWindowGeometry(*this, m_settings, WindowGeometry::SelectBackupWindow);
}

void Tf_select_backup::Kel_grbutton4Click()
{
    const ListBoxLines &items = Kel_listbox1->Items();
    const int row = items.selectedRow();
    if (row < 0 || row >= items.count()) {
        m_services.messages.showMessage(MessageHost::Kind::Error, QStringLiteral("Nothing selected."));
        return;
    }
    if (m_main.run.running) {
        m_services.messages.showMessage(MessageHost::Kind::Warning,
                                        QStringLiteral("Cannot start new backup while it's already running."));
        return;
    }
    const QString source = items.GetColValue(row, SourceColumn);
    const QString target = items.GetColValue(row, TargetColumn);
    m_main.setBarMax(RunHost::Bar::Items, 100);
    m_main.setBarPosition(RunHost::Bar::Items, 100);
    m_main.setBarVisible(RunHost::Bar::Items, true);
    m_main.Backup(source, source, target);
    m_main.setBarVisible(RunHost::Bar::Items, false);
}

void Tf_select_backup::Kel_grbutton3Click()
{
    close();
}

void Tf_select_backup::showEvent(QShowEvent *event)
{
    UpdateContents();
    QWidget::showEvent(event);
}

void Tf_select_backup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void Tf_select_backup::layOut()
{
    const int buttonTop = height() - Margin - ButtonHeight;
    HeaderControl1->setGeometry(0, 0, width(), HeaderHeight);
    Kel_listbox1->setGeometry(0, HeaderHeight, width(), buttonTop - Margin - HeaderHeight);
    Kel_grbutton4->setGeometry(Margin, buttonTop, 110, ButtonHeight);
    Kel_grbutton3->setGeometry(width() - Margin - 75, buttonTop, 75, ButtonHeight);
}
