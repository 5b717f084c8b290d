#include "platform/LoginStartEntry.h"

#include "platform/XdgFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// The escapes every string value of a desktop entry goes through.
QString escapeStringValue(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += ch;
        }
    }
    return out;
}

} // namespace

QString loginStartEntryFile(const QString &displayName, const QString &autostartFolder)
{
    // The display name becomes a file name: it must not lead out of the autostart folder.
    if (displayName.isEmpty() || displayName.contains(u'/') || displayName == u"." || displayName == u"..")
        return {};
    const QString folder = autostartFolder.isEmpty() ? xdgConfigHome() + QStringLiteral("/autostart") : autostartFolder;
    return QDir(folder).filePath(displayName + QStringLiteral(".desktop"));
}

QString desktopEntryExecValue(const QString &fileName)
{
    // One argument, always quoted, so blanks and shell characters in the path stay part of it; inside
    // the quotes ", `, $ and \ take a backslash, and % is doubled so it is not read as a field code.
    QString quoted = QStringLiteral("\"");
    for (const QChar ch : fileName) {
        if (ch == u'"' || ch == u'`' || ch == u'$' || ch == u'\\')
            quoted += u'\\';
        if (ch == u'%')
            quoted += u'%';
        quoted += ch;
    }
    quoted += u'"';
    return escapeStringValue(quoted);
}

bool setLoginStartEntry(const QString &displayName, const QString &fileName, const QString &autostartFolder)
{
    const QFileInfo program(fileName);
    const QString entryPath = loginStartEntryFile(displayName, autostartFolder);
    if (!program.isFile() || entryPath.isEmpty())
        return false;
    if (!QDir().mkpath(QFileInfo(entryPath).absolutePath()))
        return false;

    const QString content = QStringLiteral("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=%1\n"
                                           "Exec=%2\n"
                                           "X-GNOME-Autostart-enabled=true\n")
                                .arg(escapeStringValue(displayName), desktopEntryExecValue(program.absoluteFilePath()));
    QSaveFile file(entryPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content.toUtf8());
    return file.commit();
}

bool removeLoginStartEntry(const QString &displayName, const QString &autostartFolder)
{
    const QString entryPath = loginStartEntryFile(displayName, autostartFolder);
    return !entryPath.isEmpty() && QFile::remove(entryPath);
}

bool hasLoginStartEntry(const QString &displayName, const QString &autostartFolder)
{
    const QString entryPath = loginStartEntryFile(displayName, autostartFolder);
    return !entryPath.isEmpty() && QFileInfo(entryPath).isFile();
}
