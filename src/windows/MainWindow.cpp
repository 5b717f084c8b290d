#include "windows/MainWindow.h"

#include "platform/Clock.h"
#include "engine/FailureLines.h"
#include "engine/SchedulerTick.h"
#include "settings/ItemHealth.h"
#include "settings/SettingsModel.h"
#include "widgets/ScrollList.h"
#include "widgets/GradientPanel.h"
#include "widgets/GradientButton.h"
#include "widgets/Label.h"
#include "widgets/ProgressBar.h"
#include "widgets/TrayIcon.h"
#include "widgets/WarningBadge.h"
#include "windows/DesktopNotices.h"
#include "windows/ChangesWindow.h"
#include "windows/WindowGeometryKeeper.h"
#include "windows/WindowLooks.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QWindow>

namespace {

constexpr QSize DesignedClient(629, 330);
constexpr QSize MinimumWindow(640, 200);
constexpr int TitleStripHeight = 73;
constexpr int ButtonStripWidth = 84;
constexpr int StatusLineHeight = 15;
constexpr int BarHeight = 18;
constexpr int BarSpacing = 21;
constexpr int BarTop = 6;
constexpr int Margin = 8;
constexpr QRect StripButton(8, 8, 67, 22);
constexpr int StripButtonSpacing = 30;
// The button strip holds the four top buttons at its smallest: Pause and Abort, at its bottom, then
// stay below About, the one top button that a run leaves.
constexpr int StripButtonsHeight = StripButton.y() + 3 * StripButtonSpacing + StripButton.height() + Margin;
constexpr int MaxScreenLines = 5000;
constexpr int TickMs = 1000;

const QString ProgramTitle = QStringLiteral("Quillstow");

} // namespace

TfQuillstow::TfQuillstow(SettingsModel &settings, const DataLocation &location, Clock &clock, WindowServices services,
                         const StartupState &startupState)
    : startup(startupState), m_settings(settings), m_clock(clock), m_services(services),
      m_log(settings.options, location.DataFolder, clock, this), m_states(location.DataFolder + StateFileName),
      m_archiver(settings.options, m_log, *this, run, clock), m_engine(settings, run, *this, m_log, clock, &m_archiver),
      m_quit([] { QCoreApplication::quit(); })
{
    setWindowTitle(ProgramTitle);
    WindowLooks::whiteBackground(this);
    setFont(namedFont(WindowLooks::fontFamily(), WindowLooks::TahomaPixels));
    setMinimumSize(WindowLooks::clientSizeFor(MinimumWindow)
                       .expandedTo(QSize(0, TitleStripHeight + StripButtonsHeight + StatusLineHeight)));

    buildControls();
    buildMenus();
    m_states.load();
    m_engine.setStateFile(&m_states);

    // The designed bounds; with a settings file the stored ones, brought on screen.
    const QRect designed = WindowLooks::centredOnScreen(DesignedClient);
    if (startup.FirstStartup) {
        applyStoredBounds(*this, designed);
        bringFrameOnScreenWhenShown(*this);
    } else {
        readWindowGeometry(*this, m_settings, WindowGeometry::MainWindow, designed);
    }
    layOut();

    Timer1 = new QTimer(this);
    Timer1->setInterval(TickMs);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    m_ownNotices = std::make_unique<TrayOrBusNotices>(*Kel_trayicon1);
    setNotices(m_ownNotices.get());
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) { focusWindowChanged(focus); });
}

TfQuillstow::~TfQuillstow() = default;

void TfQuillstow::setWindows(Tfabout *about, Tf_settings *settings, TF_Update *update, Tf_changes *changes,
                             Tf_select_backup *selectBackup)
{
    m_about = about;
    m_settingsWindow = settings;
    m_update = update;
    m_changes = changes;
    m_selectBackup = selectBackup;
}

void TfQuillstow::setNotices(DesktopNotices *notices)
{
    m_notices = notices;
    m_notices->clicked = [this] { RestoreToFront(); };
}

void TfQuillstow::buildControls()
{
    using namespace WindowLooks;
    Kel_gradient1 = panel(this, {}, clActiveCaption, clWindow, TGradientStyle::gsVertical);
    LogoPicture = new QLabel(Kel_gradient1);
    LogoPicture->setPixmap(QPixmap(QStringLiteral(":/quillstow/quillstow-logo.png")));
    LogoPicture->adjustSize();
    LogoPicture->move(Margin, (TitleStripHeight - LogoPicture->height()) / 2);
    for (TKel_progressbar **runBarField : {&Kel_progressbar1, &Kel_progressbar2, &Kel_progressbar3}) {
        *runBarField = runBar(Kel_gradient1, {}, 0, QString());
        (*runBarField)->hide();
    }

    Kel_ScrollList1 = new TKel_ScrollList(this);
    Kel_ScrollList1->setMaxLineCount(MaxScreenLines);
    Kel_ScrollList1->setFillDirection(TFillDirection::dirFromTop);
    Kel_ScrollList1->setBorderVisible(false);
    Kel_ScrollList1->setFont(makeKelFont(fontFamily(), TahomaPixels, clWindowText));
    Kel_ScrollList1->setLineColorRule([](const QString &line) -> std::optional<TColor> {
        if (reportsFailure(ActivityLog::messageOf(line)))
            return WarningText;
        return std::nullopt;
    });

    Kel_gradient2 = panel(this, {}, clWindow, clWindow, TGradientStyle::gsHorCenter);
    const auto stripButton = [this](const QString &caption, int slot) {
        TKel_grbutton *made = button(Kel_gradient2, caption, StripButton.translated(0, slot * StripButtonSpacing));
        made->setColorBorder(clWindow);
        return made;
    };
    AboutButton = stripButton(QStringLiteral("About"), 0);
    SettingsButton = stripButton(QStringLiteral("Settings"), 1);
    BackupButton = stripButton(QStringLiteral("Backup"), 2);
    button_select = stripButton(QStringLiteral("Select"), 3);
    PauseButton = stripButton(QStringLiteral("Pause"), 0);
    AbortButton = stripButton(QStringLiteral("Abort"), 0);
    AbortButton->hide();

    Label2 = label(this, QStringLiteral("---"), {0, 0});
    Label2->setTextFormat(Qt::PlainText); // item names come from outside
    Label2->setAlignment(Qt::AlignCenter);

    connect(AboutButton, &TKel_grbutton::OnClick, this, [this] { AboutButtonClick(); });
    connect(SettingsButton, &TKel_grbutton::OnClick, this, [this] { SettingsButtonClick(); });
    connect(BackupButton, &TKel_grbutton::OnClick, this, [this] { Button3Click(); });
    connect(button_select, &TKel_grbutton::OnClick, this, [this] { button_selectClick(); });
    connect(PauseButton, &TKel_grbutton::OnClick, this, [this] { PauseButtonClick(); });
    connect(AbortButton, &TKel_grbutton::OnClick, this, [this] { AbortButtonClick(); });
}

void TfQuillstow::buildMenus()
{
    PopupMenu1 = new QMenu(this);
    BackupNow1 = PopupMenu1->addAction(QStringLiteral("Backup Now"));
    PopupMenu1->addSeparator();
    Quillstow1 = PopupMenu1->addAction(ProgramTitle);
    Quillstow1->setEnabled(false);
    PopupMenu1->addSeparator();
    Restore1 = PopupMenu1->addAction(QStringLiteral("Restore"));
    RestoreFiles1 = PopupMenu1->addAction(QStringLiteral("Restore Files..."));
    Cancel1 = PopupMenu1->addAction(QStringLiteral("Cancel"));
    PopupMenu1->addSeparator();
    Exit1 = PopupMenu1->addAction(QStringLiteral("Exit"));
    connect(BackupNow1, &QAction::triggered, this, [this] { BackupNow1Click(); });
    connect(Restore1, &QAction::triggered, this, [this] { Restore1Click(); });
    connect(RestoreFiles1, &QAction::triggered, this, [this] { RestoreFilesClick(); });
    connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(); });

    PopupMenu2 = new QMenu(this);
    ClearVisibleLog1 = PopupMenu2->addAction(QStringLiteral("Clear Visible Log"));
    SelectBackuptoStart1 = PopupMenu2->addAction(QStringLiteral("Select Backup to Start"));
    RestoreFiles2 = PopupMenu2->addAction(QStringLiteral("Restore Files..."));
    Cancel2 = PopupMenu2->addAction(QStringLiteral("Cancel"));
    connect(ClearVisibleLog1, &QAction::triggered, this, [this] { ClearVisibleLog1Click(); });
    connect(SelectBackuptoStart1, &QAction::triggered, this, [this] { button_selectClick(); });
    connect(RestoreFiles2, &QAction::triggered, this, [this] { RestoreFilesClick(); });
    for (TKel_grbutton *owner : {BackupButton, button_select}) {
        owner->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(owner, &QWidget::customContextMenuRequested, this,
                [this, owner](const QPoint &at) { PopupMenu2->popup(owner->mapToGlobal(at)); });
    }

    Kel_trayicon1 = new TKel_trayicon(this);
    m_plainIcon = QGuiApplication::windowIcon();
    m_warningIcon = withWarningBadge(m_plainIcon);
    Kel_trayicon1->setIcon(m_plainIcon);
    Kel_trayicon1->setPopupMenu(PopupMenu1);
    Kel_trayicon1->setVisible(true);
    connect(Kel_trayicon1, &TKel_trayicon::OnClick, this, [this] { RestoreToFront(); });
    Kel_trayicon1->loaded();
}

void TfQuillstow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void TfQuillstow::layOut()
{
    const int w = width();
    const int h = height();
    const int middleHeight = std::max(0, h - TitleStripHeight - StatusLineHeight);
    Kel_gradient1->setGeometry(0, 0, w, TitleStripHeight);
    const int barWidth = std::max(0, w - 2 * Margin);
    Kel_progressbar1->setGeometry(Margin, BarTop, barWidth, BarHeight);
    Kel_progressbar2->setGeometry(Margin, BarTop + BarSpacing, barWidth, BarHeight);
    Kel_progressbar3->setGeometry(Margin, BarTop + 2 * BarSpacing, barWidth, BarHeight);
    Kel_ScrollList1->setGeometry(0, TitleStripHeight, std::max(0, w - ButtonStripWidth), middleHeight);
    Kel_gradient2->setGeometry(w - ButtonStripWidth, TitleStripHeight, ButtonStripWidth, middleHeight);
    // Pause and Abort keep to the bottom of the strip.
    AbortButton->move(StripButton.x(), middleHeight - Margin - StripButton.height());
    PauseButton->move(StripButton.x(), AbortButton->y() - StripButtonSpacing);
    Label2->setGeometry(0, h - StatusLineHeight, w, StatusLineHeight);
}

TKel_progressbar *TfQuillstow::bar(Bar which) const
{
    switch (which) {
    case Bar::Overall:
        return Kel_progressbar1;
    case Bar::Step:
        return Kel_progressbar2;
    case Bar::Items:
        return Kel_progressbar3;
    }
    return Kel_progressbar1;
}

void TfQuillstow::setBarVisible(Bar which, bool visible)
{
    bar(which)->setVisible(visible);
}

void TfQuillstow::setBarMax(Bar which, std::int64_t max)
{
    bar(which)->setMax(double(max));
}

void TfQuillstow::setBarPosition(Bar which, std::int64_t position)
{
    bar(which)->setPosition(double(position));
}

void TfQuillstow::setBarCaption(Bar which, const QString &caption)
{
    bar(which)->setCaption(caption);
}

void TfQuillstow::processEvents()
{
    QCoreApplication::processEvents();
}

RunHost::Answer TfQuillstow::ask(const QString &question, Answer)
{
    return m_services.messages.confirm(question) ? Answer::Yes : Answer::No;
}

void TfQuillstow::showError(const QString &text)
{
    m_services.messages.showMessage(MessageHost::Kind::Error, text);
}

bool TfQuillstow::showChangedFiles(const ChangesPreview &preview)
{
    return m_changes && m_changes->ShowModal(preview);
}

void TfQuillstow::setStatusText(const QString &text)
{
    setStatus(text, std::nullopt);
}

void TfQuillstow::setStatus(const QString &text, std::optional<std::uint32_t> color)
{
    Label2->setText(text);
    // The tray's tip carries the status line wherever it comes from, the tick or a run, after any warning.
    Kel_trayicon1->setHint(trayTipFor(text, m_warning));
    if (color) {
        KelFont font = Label2->Font();
        font.color = TColor(*color);
        Label2->setFont(font);
    }
}

QString TfQuillstow::caption() const
{
    return windowTitle();
}

void TfQuillstow::setCaption(const QString &caption)
{
    // On this desktop the taskbar shows the window's title: it is the application title too.
    setWindowTitle(caption);
}

void TfQuillstow::addLine(const QString &line)
{
    Kel_ScrollList1->Add(line);
}

void TfQuillstow::addtolog(const QString &txt)
{
    m_log.addtolog(txt);
}

QString TfQuillstow::lastSuccessColumn(const ListBoxLines &items, int row) const
{
    const ItemHealth health = itemHealth(items, row, m_states, m_clock.nowDays(), m_settings.options.staledays);
    return lastSuccessColumnText(health) + items.ColumnSeparator;
}

void TfQuillstow::FormDestroy()
{
    writeWindowGeometry(*this, m_settings, WindowGeometry::MainWindow);
    m_settings.writeLastBackupTime(startup.LastBackupTime);
}
