#pragma once

// File-system tests on paths in the file system's own bytes, for the engine's per-entry work.

#include <QByteArray>
#include <QString>

#include <string_view>

// Following links, as opening the path would.
bool isExistingFile(const QByteArray &path);
bool isExistingFolder(const QByteArray &path);
// There and a folder, or out of reach of a path (too long, closed) so that nothing says it is gone.
bool mayBeFolder(const QByteArray &path);

// A relative path of a FileList as text.
QString decodeRelative(std::string_view relative);
