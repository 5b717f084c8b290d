#pragma once

// Writing a list of lines as a text file, the counterpart of ReadTextLines: UTF-8, CR LF after every
// line, through a temporary file that replaces the old one only when all was written.

#include <QString>
#include <QStringList>

bool WriteTextLines(const QString &file, const QStringList &lines);
