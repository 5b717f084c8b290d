#pragma once

// The files the program keeps for the user in its data folder (settings, log): made readable and writable
// by the user alone (0600) when created, an existing file keeping its mode, and never read or written
// through a symbolic link, so a link planted at their name cannot send a write to another file.

#include <QByteArray>
#include <QString>

// The whole file. False with errno's value in error when it cannot be read (ENOENT when it is missing,
// ELOOP when the name is a link).
bool readPrivateFile(const QString &path, QByteArray &bytes, int &error);

// Appends the bytes, creating the file when missing. False when the name is a link or not a plain file,
// or the write failed.
bool appendToPrivateFile(const QString &path, const QByteArray &bytes);

// Replaces the content through a temporary file beside it, flushed to disk and renamed over the name, so
// a crash never leaves half a file. False, with the file as it was, when the name is a link or not a plain
// file, or any step failed.
bool replacePrivateFile(const QString &path, const QByteArray &bytes);
