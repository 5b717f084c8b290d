#include "engine/NativePaths.h"

#include <QFile>

#include <sys/stat.h>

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

QString decodeRelative(std::string_view relative)
{
    return QFile::decodeName(QByteArray::fromRawData(relative.data(), static_cast<qsizetype>(relative.size())));
}
