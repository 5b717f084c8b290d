// The on-screen log's speed: lines appended one by one to ScrollList, each followed by the paint
// that Add does at once, as the activity log writes them during a backup run.
//
//   scrolllist [--lines N] [--reps R] [--width W] [--height H]
//
// Prints the median over the runs of the wall-clock and the CPU time, in total and per line: first
// filling the empty list up to the 5000-line cap, then adding as many again to the full list, so that
// every line also drops the oldest. On a machine shared with other work the CPU time is the steadier
// figure.

#include "widgets/ScrollList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

class PaintCount : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Times
{
    std::vector<double> wall;
    std::vector<double> cpu;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QString logLine(int i)
{
    return QStringLiteral("16.12.2026 09:%1:%2 ..Copying /home/user/Documents/projects/report-%3.odt (%4 KB)")
        .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(i % 60, 2, 10, QLatin1Char('0'))
        .arg(i)
        .arg(i * 7 % 9000);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int lines = ScrollListModel::DefaultMaxLineCount;
    int reps = 5;
    int width = 800; // a main window's log area
    int height = 400;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == u"--lines")
            lines = args.at(i + 1).toInt();
        else if (args.at(i) == u"--reps")
            reps = args.at(i + 1).toInt();
        else if (args.at(i) == u"--width")
            width = args.at(i + 1).toInt();
        else if (args.at(i) == u"--height")
            height = args.at(i + 1).toInt();
    }

    ScrollList list;
    list.setBorderVisible(false);
    list.resize(width, height);
    list.show();
    QCoreApplication::processEvents();
    PaintCount counter;
    list.installEventFilter(&counter);

    Times fill;
    Times full;
    const auto addLines = [&](int first, Times &times) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = cpuMs();
        for (int i = first; i < first + lines; ++i)
            list.Add(logLine(i));
        times.cpu.push_back(cpuMs() - cpuStart);
        times.wall.push_back(timer.nsecsElapsed() / 1e6);
    };
    for (int rep = 0; rep < reps; ++rep) {
        list.Clear();
        counter.paints = 0;
        addLines(0, fill);
        if (counter.paints < lines) {
            std::fprintf(stderr, "only %d paints for %d lines\n", counter.paints, lines);
            return 1;
        }
        addLines(lines, full);
    }
    std::printf("%d lines, %d x %d pixels, %d rows shown, %d runs, %d lines kept\n", lines, width, height,
                list.visibleLines(), reps, list.Count());
    for (const auto &[name, times] : {std::pair{"empty list to full", &fill}, std::pair{"full list", &full}}) {
        const double wall = median(times->wall);
        const double cpu = median(times->cpu);
        std::printf("%-20s wall %7.1f ms (%5.1f us per line), CPU %7.1f ms (%5.1f us per line)\n", name, wall,
                    wall * 1000 / lines, cpu, cpu * 1000 / lines);
    }
    return 0;
}
