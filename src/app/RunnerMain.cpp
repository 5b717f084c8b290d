#include "app/RunnerUpdate.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillstow-run"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLSTOW_VERSION_TEXT));
    QTextStream out(stdout);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (isUpdateCommand(args))
        return runUpdateCommandLine(args, QCoreApplication::applicationFilePath());
    if (args.contains(QStringLiteral("--version"))) {
        out << "quillstow-run " << QCoreApplication::applicationVersion() << Qt::endl;
        return 0;
    }
    out << "Usage: quillstow-run [--settings FILE] (--all | --item N | --source PATH) [--yes]\n"
           "       quillstow-run --list [--settings FILE]\n"
           "       quillstow-run --help | --version\n";
    return args.contains(QStringLiteral("--help")) ? 0 : 2;
}
