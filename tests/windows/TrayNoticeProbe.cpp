// The desktop program's notices on a real X display, for DesktopNoticesTest: shows the first argument as a
// notice, prints "tray" when it went through the tray icon or "no tray" when the desktop has none, and
// ends a second later, once the notice has left.

#include "widgets/TrayIcon.h"
#include "windows/DesktopNotices.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    QWidget window;
    TrayIcon tray(&window);
    QPixmap image(16, 16);
    image.fill(Qt::darkGreen);
    tray.setIcon(QIcon(image));
    TrayOrBusNotices notices(tray);
    QTextStream(stdout) << (tray.trayAvailable() ? "tray" : "no tray") << Qt::endl;
    notices.showNotice(QString::fromLocal8Bit(argv[1]));
    QTimer::singleShot(1000, &app, &QApplication::quit);
    return app.exec();
}
