#include "settings/ItemFolders.h"

#include "components/Kel_files.h"
#include "components/ListBoxLines.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr int SourceColumn = 0;
constexpr int TargetColumn = 1;

QString withSlash(const QString &path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

// One folder is the other or holds it.
bool overlap(const QString &a, const QString &b)
{
    const QString first = withSlash(a);
    const QString second = withSlash(b);
    return first.startsWith(second) || second.startsWith(first);
}

} // namespace

QString FolderNameToken(const QString &path)
{
    // Letters and digits of every script: a path of Cyrillic or Greek folder names must not give the same
    // (or an empty) name as its neighbours. ASCII paths keep the names they always had.
    QString token;
    const QStringView view(path);
    for (qsizetype i = 0; i < view.size(); ++i) {
        char32_t c = view[i].unicode();
        qsizetype length = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < view.size() && view[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(view[i], view[i + 1]);
            length = 2;
        }
        if (QChar::isLetterOrNumber(c))
            token += view.mid(i, length);
        i += length - 1;
    }
    return token;
}

QString ItemFolder(const QString &source, const QString &target, bool dontcreatedir)
{
    const QString name = dontcreatedir ? QString() : FolderNameToken(source);
    const QString folder = EnsureTrailingChar(target, PathDelimiter) + name;
    return folder.size() > 1 && folder.endsWith(PathDelimiter) ? folder.chopped(1) : folder;
}

QString CanonicalFolder(const QString &path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    for (;;) {
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty())
            return QDir::cleanPath(rest.isEmpty() ? canonical : canonical + u'/' + rest);
        const QFileInfo info(existing);
        const QString parent = info.path();
        if (parent == existing)
            return QDir::cleanPath(path);
        rest = rest.isEmpty() ? info.fileName() : info.fileName() + u'/' + rest;
        existing = parent;
    }
}

QString ItemFolderConflict(const QString &source, const QString &target, bool dontcreatedir, const ListBoxLines &items,
                           int ownRow)
{
    if (!dontcreatedir && FolderNameToken(source).isEmpty()) {
        return QStringLiteral("The source folder ") + source +
               QStringLiteral(" has no letter or digit to name its backup folder after.");
    }
    const QString folder = ItemFolder(source, target, dontcreatedir);
    const QString canonicalFolder = CanonicalFolder(folder);
    const QString canonicalSource = CanonicalFolder(source);
    if (overlap(canonicalFolder, canonicalSource)) {
        return QStringLiteral("The backup folder ") + folder + QStringLiteral(" and the source folder ") + source +
               QStringLiteral(" lie inside one another.");
    }
    for (int row = 0; row < items.count(); ++row) {
        if (row == ownRow)
            continue;
        const QString otherSource = items.GetColValue(row, SourceColumn);
        if (otherSource.isEmpty() || CanonicalFolder(otherSource) == canonicalSource)
            continue;
        const QString otherFolder =
            CanonicalFolder(ItemFolder(otherSource, items.GetColValue(row, TargetColumn), dontcreatedir));
        if (otherFolder == canonicalFolder) {
            return QStringLiteral("The backup folder ") + folder + QStringLiteral(" is also the backup folder of ") +
                   otherSource + u'.';
        }
        if (overlap(otherFolder, canonicalFolder)) {
            return QStringLiteral("The backup folder ") + folder + QStringLiteral(" and the backup folder of ") +
                   otherSource + QStringLiteral(" lie inside one another.");
        }
    }
    return {};
}
