/*
 * Tests paths with stat, which follows links, and turns a FileList's raw relative bytes into text.
 */
#include "engine/NativePaths.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>

bool isExistingFile(const QByteArray &path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isExistingFolder(const QByteArray &path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool mayBeFolder(const QByteArray &path)
{
    struct stat st;
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // Any stat failure other than a missing entry or a non-folder on the way, such as a too-long
    // name, counts as maybe a folder.
    return errno != ENOENT && errno != ENOTDIR;
}

QString decodeRelative(std::string_view relative)
{
    return QFile::decodeName(QByteArray::fromRawData(relative.data(), static_cast<qsizetype>(relative.size())));
}
