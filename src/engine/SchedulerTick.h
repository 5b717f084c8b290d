#pragma once

// One tick of the once-a-second scheduler, as a pure function: given the item lines, the run state and
// the current time, it says what the tick does. The main window and the runner's watch mode apply it.

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

class ItemStateFile;
class ListBoxLines;
struct RunState;

namespace TickColors {
// Colour values: blue * 65536 + green * 256 + red.
inline constexpr std::uint32_t Green = 0x008000;
inline constexpr std::uint32_t Black = 0x000000;
inline constexpr std::uint32_t White = 0xFFFFFF;
inline constexpr std::uint32_t LightRed = 0x8080FF; // red 255, green 128, blue 128
inline constexpr std::uint32_t DarkRed = 0x0000C0;  // red 192: a backup needs attention
} // namespace TickColors

struct TickInput
{
    const ListBoxLines *items = nullptr;
    const RunState *run = nullptr;
    double now = 0; // day-based local time
    bool firstTimeInTimerEvent = false;
    bool startMinimized = false; // the start-with-the-desktop option
    bool settingsWindowShowing = false;
    bool pauseButtonVisible = false;
    double overallProgress = 0;         // position of the overall progress bar, in percent
    QLocale locale = QLocale::system(); // date-time text of the Last Backup column

    // What the items' runs came to: a scheduled item whose last run failed is due again retryAfter (days)
    // after that run ended, until a run succeeds (0: at its next scheduled time); the idle status counts
    // the items that are fine, failed or stale (staledays). None: neither.
    const ItemStateFile *states = nullptr;
    double retryAfter = 0;
    std::int64_t staleDays = 0;
};

// retryminutes as the tick's retryAfter; 0 or less is off.
double retryAfterDays(std::int64_t retryMinutes);

struct TickDecision
{
    // First tick of the program run.
    bool clearFirstTimeInTimerEvent = false;
    bool minimize = false;

    // The settings window is open: nothing else below applies.
    bool suspended = false;

    bool abortButtonVisible = false;
    bool mainButtonsVisible = false; // settings, backup, select buttons and the logo
    std::optional<QString> caption;  // window caption and application title while running
    std::optional<std::uint32_t> pauseGradientEnd;
    std::optional<std::uint32_t> abortGradientEnd;
    bool showPauseButton = false;
    bool hidePauseButtonAndClearPaused = false;
    bool clearAbort = false;

    QString status;
    std::optional<std::uint32_t> statusColor; // none: unchanged

    // Set by an idle tick: the first item that failed or is stale, named with how long ago its last success
    // was (and how many more need attention); empty when none does. Unset while a run goes on.
    std::optional<QString> warning;

    // The item to start with Backup(source, source, target); -1 for none.
    int startRow = -1;
    QString startSource;
    QString startTarget;
};

TickDecision schedulerTick(const TickInput &input);

// The tray icon's tip for a status line: "Quillstow", a carriage return, what needs attention (if anything)
// and another carriage return, and the status.
QString trayTipFor(const QString &status, const QString &warning = {});

// The remaining time of one item (negative: due); nullopt for an item the timer never starts.
std::optional<double> timeUntilDue(const QString &type, double interval, double last, double now);
