#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A real temporary folder for one test, removed with everything in it when the test ends.
class TempDir
{
public:
    TempDir();
    // Removes the folder by its names' own bytes: Qt's removal gives up on names that are not UTF-8.
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    QString path() const; // without a trailing "/"
    QString filePath(const QString &relative) const;

    // Writes a file (creating its folders) and returns its full path.
    QString writeFile(const QString &relative, const QByteArray &content) const;
    QString makeDir(const QString &relative) const;

private:
    QTemporaryDir m_dir;
};

QByteArray readWholeFile(const QString &path);
// The permission bits of the file or folder at path itself (not of a link's target); -1 when it is missing.
int permissionBits(const QString &path);
