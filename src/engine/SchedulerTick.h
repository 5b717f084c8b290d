#pragma once

// One tick of the once-a-second scheduler, as a pure function: given the item lines, the run state and
// the current time, it says what the tick does. The main window and the runner's watch mode apply it.

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

class ListBoxLines;
struct RunState;

namespace TickColors {
// Colour values: blue * 65536 + green * 256 + red.
inline constexpr std::uint32_t Green = 0x008000;
inline constexpr std::uint32_t Black = 0x000000;
inline constexpr std::uint32_t White = 0xFFFFFF;
inline constexpr std::uint32_t LightRed = 0x8080FF; // red 255, green 128, blue 128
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
};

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
    QString trayTip;                          // "Quillstow" CR status

    // The item to start with Backup(source, source, target); -1 for none.
    int startRow = -1;
    QString startSource;
    QString startTarget;
};

TickDecision Timer1Tick(const TickInput &input);

// The tray icon's tip for a status line: "Quillstow", a carriage return and the status.
QString trayTipFor(const QString &status);

// The remaining time of one item (negative: due); nullopt for an item the timer never starts.
std::optional<double> RemainingTime(const QString &type, double interval, double last, double now);
