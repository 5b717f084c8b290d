#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A real temporary folder for one test, removed with everything in it when the test ends.
class TempDir
{
public:
    TempDir();

    QString path() const; // without a trailing "/"
    QString filePath(const QString &relative) const;

    // Writes a file (creating its folders) and returns its full path.
    QString writeFile(const QString &relative, const QByteArray &content) const;
    QString makeDir(const QString &relative) const;

private:
    QTemporaryDir m_dir;
};

QByteArray readWholeFile(const QString &path);
