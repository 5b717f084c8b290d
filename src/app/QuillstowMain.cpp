// quillstow: the resident desktop program.

#include "app/DisplayProbe.h"
#include "platform/ActivationSocket.h"
#include "platform/Clock.h"
#include "platform/SingleInstanceLock.h"
#include "platform/ProcessSignals.h"
#include "settings/DataFolder.h"
#include "widgets/WidgetBases.h"
#include "windows/DesktopProgram.h"
#include "windows/MessageBoxHost.h"
#include "windows/WindowServices.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>

namespace {

QString programFile()
{
    // The program's own file, before the application object that would otherwise say.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QIcon programIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/quillstow/quillstow-%1.png").arg(size));
    return icon;
}

void setUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("Quillstow"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLSTOW_VERSION_TEXT));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillstow"));
    QApplication::setWindowIcon(programIcon());
}

// The program cannot use its data folder: it says why on standard error and, where there is a display, in
// one message box, and ends.
int refuseToStart(int argc, char **argv, const QProcessEnvironment &env, const QString &reason)
{
    std::fprintf(stderr, "quillstow: %s\n", reason.toLocal8Bit().constData());
    if (!missingDisplayReason(env).isEmpty())
        return 1;
    QApplication app(argc, argv);
    setUpApplication();
    QtMessageHost().showMessage(MessageHost::Kind::Error, reason);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const DataLocation location = chooseDataFolder(programFile(), env);
    SingleInstanceLock instance;
    QString refusal;
    switch (openDataFolder(instance, location, refusal)) {
    case DataFolderLock::Taken:
        break;
    case DataFolderLock::HeldElsewhere:
        // A second start ends here, before it reads or writes anything of the first one's; the first one, if
        // it is a desktop program, shows its window.
        requestActivation(activationSocketPath(location));
        return 0;
    case DataFolderLock::Failed:
        return refuseToStart(argc, argv, env, refusal);
    }

    const QString noDisplay = missingDisplayReason(env);
    if (!noDisplay.isEmpty()) {
        std::fprintf(stderr, "quillstow: %s; on a machine without a desktop, use quillstow-run.\n",
                     noDisplay.toLocal8Bit().constData());
        return 1;
    }

    // SIGTERM and SIGHUP are how many sessions end their programs: the same as the session's end.
    installInterruptHandlers({SIGINT, SIGTERM, SIGHUP});
    QApplication app(argc, argv);
    setUpApplication();
    // The program lives on in the tray when its window is closed or hidden; it ends by its own close.
    QApplication::setQuitOnLastWindowClosed(false);
    installShutDownNotice(app);

    QtWindowServices services;
    DesktopProgram program(location, SystemClock::instance(), services.services());
    InterruptNotifier interrupts;
    QObject::connect(&interrupts, &InterruptNotifier::interrupted, &app, [&program] { program.sessionEnding(); });
    // Acted on after the request returns: the session manager does not wait inside it.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [&program, &app](QSessionManager &) {
        QTimer::singleShot(0, &app, [&program] { program.sessionEnding(); });
    });
    // A signal that came before this point waits in the notifier's pipe and is acted on in the loop.
    program.start();
    return app.exec();
}
