#pragma once

// Detached Ed25519 signatures of downloaded installers. A release signature is 64 raw bytes (what
// "openssl pkeyutl -sign -rawin" writes) over a short text that binds the installer's file name and
// build number to the SHA-256 of its content, so that a genuine signature of one release cannot vouch
// for another name or build. Trusted keys are raw 32-byte public keys.

#include <QByteArray>
#include <QList>
#include <QString>

inline constexpr qsizetype Ed25519PublicKeySize = 32;
inline constexpr qsizetype Ed25519SignatureSize = 64;

// The setting holds base64 keys separated by commas; blanks around them are ignored, and an entry that
// is not base64 of 32 bytes is skipped.
QList<QByteArray> parseTrustedKeys(const QString &setting);

// "quillstow-installer\n<file name>\n<build>\n<SHA-256 of the content, lower-case hex>\n", the file
// name in UTF-8 and the build in decimal.
QByteArray installerSignedText(const QString &fileName, int build, const QByteArray &sha256Hex);

// The SHA-256 of a file's content in lower-case hex; empty when the file cannot be read.
QByteArray fileSha256Hex(const QString &file);

// True when signatureFile holds a signature by one of the trusted keys over the signed text of file's
// content under fileName and build; otherwise reason says what failed.
bool verifyInstallerSignature(const QString &file, const QString &fileName, int build, const QString &signatureFile,
                              const QList<QByteArray> &trustedKeys, QString &reason);
