#pragma once

// Detached Ed25519 signatures of downloaded installers. The signature is 64 raw bytes over the whole
// file (what "openssl pkeyutl -sign -rawin" writes); trusted keys are raw 32-byte public keys.

#include <QByteArray>
#include <QList>
#include <QString>

inline constexpr qsizetype Ed25519PublicKeySize = 32;
inline constexpr qsizetype Ed25519SignatureSize = 64;

// The setting holds base64 keys separated by commas; blanks around them are ignored, and an entry that
// is not base64 of 32 bytes is skipped.
QList<QByteArray> parseTrustedKeys(const QString &setting);

// True when signatureFile holds a signature of file's whole content by one of the trusted keys;
// otherwise reason says what failed.
bool verifyDetachedSignature(const QString &file, const QString &signatureFile, const QList<QByteArray> &trustedKeys,
                             QString &reason);
