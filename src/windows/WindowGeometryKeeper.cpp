/*
 * Keeps window bounds on the screens and in the settings. Stored bounds are read, widened to a
 * minimum, fitted to the screen they overlap most and applied; at the first showing, the real
 * frame is fitted again once the event loop runs. fitOnScreens does the fitting both times. A
 * FirstShowing filter, owned by the window, runs that second pass once and then deletes itself.
 * Writing skips maximised windows, so their keys stay as they were.
 */
#include "windows/WindowGeometryKeeper.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

qint64 overlapArea(const QRect &a, const QRect &b)
{
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// Pulls the start back so the end fits, then never before the area's start; e.g. start 1900,
// length 400 on area 0..1920 gives 1520.
int clampStart(int start, int length, int areaStart, int areaLength)
{
    if (start + length > areaStart + areaLength)
        start = areaStart + areaLength - length;
    return std::max(start, areaStart);
}

// Waits for the first showing of a window, then has its frame brought on screen once the event loop runs
// again (the window system has placed it by then) and goes away.
class FirstShowing : public QObject
{
public:
    explicit FirstShowing(QWidget &window) : QObject(&window), m_window(window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::Show) {
            m_window.removeEventFilter(this);
            // The window is the timer's context, so the call is dropped if the window is destroyed
            // first; returning false still lets the window get its Show.
            QTimer::singleShot(0, &m_window, [window = &m_window] { bringFrameOnScreen(*window); });
            deleteLater();
        }
        return false;
    }

private:
    QWidget &m_window;
};

} // namespace

QRect fitOnScreens(const QRect &bounds, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return bounds;
    QRect screen = screens.first();
    qint64 best = 0;
    // Only a strictly larger overlap wins, so ties and the no-overlap case keep the first screen.
    for (const QRect &candidate : screens) {
        const qint64 area = overlapArea(bounds, candidate);
        if (area > best) {
            best = area;
            screen = candidate;
        }
    }
    // The inner max keeps clamp's upper bound at least 1 even for an empty screen rectangle.
    const int width = std::clamp(bounds.width(), 1, std::max(1, screen.width()));
    const int height = std::clamp(bounds.height(), 1, std::max(1, screen.height()));
    return {clampStart(bounds.x(), width, screen.x(), screen.width()),
            clampStart(bounds.y(), height, screen.y(), screen.height()), width, height};
}

QList<QRect> availableScreenAreas()
{
    QList<QRect> areas;
    // The primary screen goes first, so it is the fallback in fitOnScreens.
    if (QScreen *primary = QGuiApplication::primaryScreen())
        areas.append(primary->availableGeometry());
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            areas.append(screen->availableGeometry());
    }
    return areas;
}

QRect storedBoundsOf(const QWidget &window)
{
    return {window.pos(), window.size()};
}

void applyStoredBounds(QWidget &window, const QRect &bounds)
{
    window.move(bounds.topLeft());
    window.resize(bounds.size());
}

void readWindowGeometry(QWidget &window, const SettingsModel &settings, WindowGeometry which, const QRect &designed,
                        QSize atLeast)
{
    QRect bounds = settings.readGeometry(which, designed);
    bounds.setSize(bounds.size().expandedTo(atLeast));
    applyStoredBounds(window, fitOnScreens(bounds, availableScreenAreas()));
    bringFrameOnScreenWhenShown(window);
}

void bringFrameOnScreen(QWidget &window)
{
    const QRect frame = window.frameGeometry();
    const QRect fitted = fitOnScreens(frame, availableScreenAreas());
    if (fitted == frame)
        return;
    // resize takes the client size, so the frame's margins come off; e.g. frame 800x600, client
    // 790x570, fitted 700x600 gives 690x570.
    const QSize margins = frame.size() - window.size();
    if (fitted.size() != frame.size())
        window.resize(fitted.size() - margins);
    window.move(fitted.topLeft());
}

void bringFrameOnScreenWhenShown(QWidget &window)
{
    new FirstShowing(window);
}

bool writeWindowGeometry(const QWidget &window, const SettingsModel &settings, WindowGeometry which)
{
    if (window.isMaximized())
        return false;
    return settings.writeGeometry(which, storedBoundsOf(window));
}
