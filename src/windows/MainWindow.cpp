/*
 * Builds and lays out the main window and serves as the engine's display for backup runs, through
 * its bar, question, error, status and caption methods, and as the sink that puts log lines on
 * screen. The constructor wires the log, the item state file, the archiver and the engine to this
 * window, then builds the controls before the menus, because the menus attach to the Backup and
 * Select buttons and create the tray icon that the status and notices use. Stored or designed
 * geometry is applied before the first layout, and the ticker is created but only started by the
 * first activation. At exit, writeKeysAtExit stores the geometry and the last backup time.
 */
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

// The designed client size, centred on screen; it is used for a first start and as the fallback
// for stored geometry.
constexpr QSize DesignedClient(629, 330);
constexpr QSize MinimumWindow(640, 200);
constexpr int TitleStripHeight = 73;
constexpr int ButtonStripWidth = 84;
constexpr int StatusLineHeight = 15;
constexpr int BarHeight = 18;
// The three bars sit at y 6, 27 and 48, each 18 high, so the last one ends at 66, inside the
// 73-pixel title strip.
constexpr int BarSpacing = 21;
constexpr int BarTop = 6;
constexpr int Margin = 8;
// Slot n of the strip is at y = 8 + 30n: 8, 38, 68 and 98 for About, Settings, Backup and Select.
constexpr QRect StripButton(8, 8, 67, 22);
constexpr int StripButtonSpacing = 30;
// The button strip holds the four top buttons at its smallest: Pause and Abort, at its bottom, then
// stay below About, the one top button that a run leaves.
constexpr int StripButtonsHeight = StripButton.y() + 3 * StripButtonSpacing + StripButton.height() + Margin;
// The most lines the on-screen log keeps.
constexpr int MaxScreenLines = 5000;
// The scheduler ticks once a second.
constexpr int TickMs = 1000;

const QString ProgramTitle = QStringLiteral("Quillstow");

} // namespace

// Members initialise in declaration order, and run is declared before the archiver and the engine,
// which both take it by reference. The default quit can be replaced through setQuit.
MainWindow::MainWindow(SettingsModel &settings, const DataLocation &location, Clock &clock, WindowServices services,
                       const StartupState &startupState)
    : startup(startupState), m_settings(settings), m_clock(clock), m_services(services),
      m_log(settings.options, location.DataFolder, clock, this), m_states(location.DataFolder + stateFileName),
      m_archiver(settings.options, m_log, *this, run, clock), m_engine(settings, run, *this, m_log, clock, &m_archiver),
      m_quit([] { QCoreApplication::quit(); })
{
    setWindowTitle(ProgramTitle);
    WindowLooks::whiteBackground(this);
    setFont(namedFont(WindowLooks::fontFamily(), WindowLooks::TahomaPixels));
    // The height is at least 73 + 128 + 15 = 216, since StripButtonsHeight is 8 + 90 + 22 + 8 =
    // 128, so the strip's buttons and the status line always fit.
    setMinimumSize(WindowLooks::clientSizeFor(MinimumWindow)
                       .expandedTo(QSize(0, TitleStripHeight + StripButtonsHeight + StatusLineHeight)));

    buildControls();
    buildMenus();
    // The state file is loaded before the engine is given it, so a run sees the recorded outcomes.
    m_states.load();
    m_engine.setStateFile(&m_states);

    // The designed bounds; with a settings file the stored ones, brought on screen.
    const QRect designed = WindowLooks::centredOnScreen(DesignedClient);
    // Without a settings file there is no stored geometry: the designed bounds are used and
    // checked against the screen once the window shows.
    if (startup.FirstStartup) {
        applyStoredBounds(*this, designed);
        bringFrameOnScreenWhenShown(*this);
    } else {
        readWindowGeometry(*this, m_settings, WindowGeometry::MainWindow, designed);
    }
    // Lays the children out for the initial size, since no resize event has arrived yet.
    layOut();

    // Not started here: windowActivated starts it once the one-time start-up work has run.
    Ticker = new QTimer(this);
    Ticker->setInterval(TickMs);
    connect(Ticker, &QTimer::timeout, this, [this] { timerTicked(); });

    // Needs Tray, which buildMenus created; a later setNotices can replace these notices.
    m_ownNotices = std::make_unique<TrayOrBusNotices>(*Tray);
    setNotices(m_ownNotices.get());
    // Focus changes are tracked so that returning from the select-backup window counts as an
    // activation.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) { focusWindowChanged(focus); });
}

MainWindow::~MainWindow() = default;

// The pointers are not owned, and each may be null; the handlers check most of them before use.
void MainWindow::setWindows(AboutWindow *about, SettingsWindow *settings, UpdateWindow *update, ChangesWindow *changes,
                            SelectBackupWindow *selectBackup)
{
    m_about = about;
    m_settingsWindow = settings;
    m_update = update;
    m_changes = changes;
    m_selectBackup = selectBackup;
}

void MainWindow::setNotices(DesktopNotices *notices)
{
    m_notices = notices;
    // Each notices object set here gets its click routed to restoreAndRaise, so notices must not
    // be null.
    m_notices->clicked = [this] { restoreAndRaise(); };
}

void MainWindow::buildControls()
{
    using namespace WindowLooks;
    HeaderPanel = panel(this, {}, clActiveCaption, clWindow, GradientStyle::gsVertical);
    LogoPicture = new QLabel(HeaderPanel);
    LogoPicture->setPixmap(QPixmap(QStringLiteral(":/quillstow/quillstow-logo.png")));
    LogoPicture->adjustSize();
    // Centres the logo vertically in the title strip: a 48-pixel logo gets y = (73 - 48) / 2 = 12.
    LogoPicture->move(Margin, (TitleStripHeight - LogoPicture->height()) / 2);
    // The bars start hidden over the logo's strip; a run's tick hides the logo along with the
    // idle-only buttons.
    for (ProgressBar **runBarField : {&RunProgress, &StepProgress, &ItemCounter}) {
        *runBarField = runBar(HeaderPanel, {}, 0, QString());
        (*runBarField)->hide();
    }

    LogView = new ScrollList(this);
    LogView->setMaxLineCount(MaxScreenLines);
    LogView->setFillDirection(FillDirection::dirFromTop);
    LogView->setBorderVisible(false);
    LogView->setFont(makeComponentFont(fontFamily(), TahomaPixels, clWindowText));
    // Only the message part of a line is checked: lines that report a failure are drawn in the
    // warning colour, and all others keep the font's colour.
    LogView->setLineColorRule([](const QString &line) -> std::optional<ColorValue> {
        if (reportsFailure(ActivityLog::messageOf(line)))
            return WarningText;
        return std::nullopt;
    });

    ButtonStrip = panel(this, {}, clWindow, clWindow, GradientStyle::gsHorCenter);
    const auto stripButton = [this](const QString &caption, int slot) {
        GradientButton *made = button(ButtonStrip, caption, StripButton.translated(0, slot * StripButtonSpacing));
        made->setColorBorder(clWindow);
        return made;
    };
    AboutButton = stripButton(QStringLiteral("About"), 0);
    SettingsButton = stripButton(QStringLiteral("Settings"), 1);
    BackupButton = stripButton(QStringLiteral("Backup"), 2);
    SelectButton = stripButton(QStringLiteral("Select"), 3);
    // Pause and Abort start in slot 0, and layOut then moves them to the strip's bottom.
    PauseButton = stripButton(QStringLiteral("Pause"), 0);
    AbortButton = stripButton(QStringLiteral("Abort"), 0);
    AbortButton->hide();

    // The status line shows "---" until the first tick sets it.
    StatusLabel = label(this, QStringLiteral("---"), {0, 0});
    StatusLabel->setTextFormat(Qt::PlainText); // item names come from outside
    StatusLabel->setAlignment(Qt::AlignCenter);

    connect(AboutButton, &GradientButton::onClick, this, [this] { aboutButtonClicked(); });
    connect(SettingsButton, &GradientButton::onClick, this, [this] { settingsButtonClicked(); });
    connect(BackupButton, &GradientButton::onClick, this, [this] { backupButtonClicked(); });
    connect(SelectButton, &GradientButton::onClick, this, [this] { selectButtonClicked(); });
    connect(PauseButton, &GradientButton::onClick, this, [this] { pauseButtonClicked(); });
    connect(AbortButton, &GradientButton::onClick, this, [this] { abortButtonClicked(); });
}

void MainWindow::buildMenus()
{
    TrayMenu = new QMenu(this);
    BackupNowAction = TrayMenu->addAction(QStringLiteral("Backup Now"));
    TrayMenu->addSeparator();
    // Disabled, it only names the program in the menu.
    ShowWindowAction = TrayMenu->addAction(ProgramTitle);
    ShowWindowAction->setEnabled(false);
    TrayMenu->addSeparator();
    RestoreAction = TrayMenu->addAction(QStringLiteral("Restore"));
    TrayRestoreFilesAction = TrayMenu->addAction(QStringLiteral("Restore Files..."));
    TrayCancelAction = TrayMenu->addAction(QStringLiteral("Cancel"));
    TrayMenu->addSeparator();
    ExitAction = TrayMenu->addAction(QStringLiteral("Exit"));
    connect(BackupNowAction, &QAction::triggered, this, [this] { backupNowClicked(); });
    connect(RestoreAction, &QAction::triggered, this, [this] { restoreWindowClicked(); });
    connect(TrayRestoreFilesAction, &QAction::triggered, this, [this] { restoreFilesClicked(); });
    connect(ExitAction, &QAction::triggered, this, [this] { exitClicked(); });

    LogMenu = new QMenu(this);
    ClearVisibleLogAction = LogMenu->addAction(QStringLiteral("Clear Visible Log"));
    SelectBackupAction = LogMenu->addAction(QStringLiteral("Select Backup to Start"));
    LogRestoreFilesAction = LogMenu->addAction(QStringLiteral("Restore Files..."));
    LogCancelAction = LogMenu->addAction(QStringLiteral("Cancel"));
    connect(ClearVisibleLogAction, &QAction::triggered, this, [this] { clearVisibleLogClicked(); });
    connect(SelectBackupAction, &QAction::triggered, this, [this] { selectButtonClicked(); });
    connect(LogRestoreFilesAction, &QAction::triggered, this, [this] { restoreFilesClicked(); });
    // A right click on Backup or Select opens the log menu at the click point, mapped to screen
    // coordinates.
    for (GradientButton *owner : {BackupButton, SelectButton}) {
        owner->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(owner, &QWidget::customContextMenuRequested, this,
                [this, owner](const QPoint &at) { LogMenu->popup(owner->mapToGlobal(at)); });
    }

    Tray = new TrayIcon(this);
    // The warning form is made once from the application icon, and showWarning swaps between the
    // two.
    m_plainIcon = QGuiApplication::windowIcon();
    m_warningIcon = withWarningBadge(m_plainIcon);
    Tray->setIcon(m_plainIcon);
    Tray->setPopupMenu(TrayMenu);
    Tray->setVisible(true);
    connect(Tray, &TrayIcon::onClick, this, [this] { restoreAndRaise(); });
    Tray->loaded();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    // The base handler runs first, then the children follow the new size.
    QWidget::resizeEvent(event);
    layOut();
}

void MainWindow::layOut()
{
    const int w = width();
    const int h = height();
    // Clamped at zero for heights below the two strips: at h = 330 it is 330 - 73 - 15 = 242.
    const int middleHeight = std::max(0, h - TitleStripHeight - StatusLineHeight);
    HeaderPanel->setGeometry(0, 0, w, TitleStripHeight);
    const int barWidth = std::max(0, w - 2 * Margin);
    RunProgress->setGeometry(Margin, BarTop, barWidth, BarHeight);
    StepProgress->setGeometry(Margin, BarTop + BarSpacing, barWidth, BarHeight);
    ItemCounter->setGeometry(Margin, BarTop + 2 * BarSpacing, barWidth, BarHeight);
    // The log takes the width left of the strip: at w = 629 it is 545.
    LogView->setGeometry(0, TitleStripHeight, std::max(0, w - ButtonStripWidth), middleHeight);
    ButtonStrip->setGeometry(w - ButtonStripWidth, TitleStripHeight, ButtonStripWidth, middleHeight);
    // Pause and Abort keep to the bottom of the strip.
    AbortButton->move(StripButton.x(), middleHeight - Margin - StripButton.height());
    PauseButton->move(StripButton.x(), AbortButton->y() - StripButtonSpacing);
    StatusLabel->setGeometry(0, h - StatusLineHeight, w, StatusLineHeight);
}

ProgressBar *MainWindow::bar(Bar which) const
{
    switch (which) {
    case Bar::Overall:
        return RunProgress;
    case Bar::Step:
        return StepProgress;
    case Bar::Items:
        return ItemCounter;
    }
    // Reached only for a value outside the enum, which falls back to the overall bar.
    return RunProgress;
}

void MainWindow::setBarVisible(Bar which, bool visible)
{
    bar(which)->setVisible(visible);
}

void MainWindow::setBarMax(Bar which, std::int64_t max)
{
    // The bar takes a double, so counts above 2^53 lose precision.
    bar(which)->setMax(double(max));
}

void MainWindow::setBarPosition(Bar which, std::int64_t position)
{
    bar(which)->setPosition(double(position));
}

void MainWindow::setBarCaption(Bar which, const QString &caption)
{
    bar(which)->setCaption(caption);
}

void MainWindow::processEvents()
{
    // Lets the engine keep the window responsive during a run, so Pause and Abort clicks arrive.
    QCoreApplication::processEvents();
}

RunHost::Answer MainWindow::ask(const QString &question, Answer)
{
    // The goesOn answer is not used: a confirmed box is Yes and anything else is No.
    return m_services.messages.confirm(question) ? Answer::Yes : Answer::No;
}

void MainWindow::showError(const QString &text)
{
    m_services.messages.showMessage(MessageHost::Kind::Error, text);
}

bool MainWindow::showChangedFiles(const ChangesPreview &preview)
{
    // Reports false when no changes window has been set.
    return m_changes && m_changes->showModal(preview);
}

void MainWindow::setStatusText(const QString &text)
{
    setStatus(text, std::nullopt);
}

void MainWindow::setStatus(const QString &text, std::optional<std::uint32_t> color)
{
    StatusLabel->setText(text);
    // The tray's tip carries the status line wherever it comes from, the tick or a run, after any warning.
    Tray->setHint(trayTipFor(text, m_warning));
    // Without a colour the label keeps the colour it had.
    if (color) {
        ComponentFont font = StatusLabel->Font();
        font.color = ColorValue(*color);
        StatusLabel->setFont(font);
    }
}

QString MainWindow::caption() const
{
    return windowTitle();
}

void MainWindow::setCaption(const QString &caption)
{
    // On this desktop the taskbar shows the window's title: it is the application title too.
    setWindowTitle(caption);
}

void MainWindow::addLine(const QString &line)
{
    LogView->Add(line);
}

void MainWindow::addtolog(const QString &txt)
{
    m_log.addtolog(txt);
}

QString MainWindow::lastSuccessColumn(const ListBoxLines &items, int row) const
{
    // The row's health is judged from the recorded item states, today in days and the staledays
    // option.
    const ItemHealth health = itemHealth(items, row, m_states, m_clock.nowDays(), m_settings.options.staledays);
    return lastSuccessColumnText(health) + items.columnSeparator;
}

void MainWindow::writeKeysAtExit()
{
    // Geometry is written before the last backup time, which comes from the start-up state as runs
    // updated it.
    writeWindowGeometry(*this, m_settings, WindowGeometry::MainWindow);
    m_settings.writeLastBackupTime(startup.LastBackupTime);
}
