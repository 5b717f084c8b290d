/*
 * Checks a downloaded installer against detached Ed25519 signatures. verifyInstallerSignature
 * reads the signature, hashes the installer with fileSha256Hex and builds the signed text with
 * installerSignedText. It accepts the installer when verifiesWith succeeds for any of the keys
 * that parseTrustedKeys produced from the setting.
 */
#include "update/InstallerSignature.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace {

// These deleters let unique_ptr release the OpenSSL objects on every return path.
struct PkeyDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxDeleter
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

bool verifiesWith(const QByteArray &key, const QByteArray &signature, const QByteArray &message)
{
    // Creation fails and gives null when the bytes are not a usable raw Ed25519 public key, for
    // example one of the wrong length.
    std::unique_ptr<EVP_PKEY, PkeyDeleter> publicKey(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const uchar *>(key.constData()), static_cast<size_t>(key.size())));
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> context(EVP_MD_CTX_new());
    if (!publicKey || !context)
        return false;
    // Ed25519 is one-shot: no digest of its own, the whole message at once.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1)
        return false;
    // Only a result of exactly 1 means the signature matched; 0 and negative error results both
    // count as a mismatch.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const uchar *>(signature.constData()),
                            static_cast<size_t>(signature.size()), reinterpret_cast<const uchar *>(message.constData()),
                            static_cast<size_t>(message.size())) == 1;
}

} // namespace

QList<QByteArray> parseTrustedKeys(const QString &setting)
{
    QList<QByteArray> keys;
    const QStringList entries = setting.split(u',', Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        const auto decoded =
            QByteArray::fromBase64Encoding(entry.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && decoded.decoded.size() == Ed25519PublicKeySize)
            keys.append(decoded.decoded);
    }
    return keys;
}

QByteArray installerSignedText(const QString &fileName, int build, const QByteArray &sha256Hex)
{
    // For installer Setup.exe, build 42 and digest d, the text is the tag line, then "Setup.exe",
    // "42" and d, each followed by a newline.
    return QByteArrayLiteral("quillstow-installer\n") + fileName.toUtf8() + '\n' + QByteArray::number(build) + '\n' +
           sha256Hex + '\n';
}

QByteArray fileSha256Hex(const QString &file)
{
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the whole open file; a read failure returns empty, just like a file that
    // cannot be opened.
    if (!hash.addData(&source))
        return {};
    return hash.result().toHex();
}

bool verifyInstallerSignature(const QString &file, const QString &fileName, int build, const QString &signatureFile,
                              const QList<QByteArray> &trustedKeys, QString &reason)
{
    if (trustedKeys.isEmpty()) {
        reason = QStringLiteral("no trusted key is set");
        return false;
    }
    QFile signatureSource(signatureFile);
    if (!signatureSource.open(QIODevice::ReadOnly)) {
        reason = QStringLiteral("the signature cannot be read");
        return false;
    }
    // One byte more than a signature is read, so a longer file shows up as 65 bytes and is refused
    // rather than cut short.
    const QByteArray signature = signatureSource.read(Ed25519SignatureSize + 1);
    if (signature.size() != Ed25519SignatureSize) {
        reason = QStringLiteral("the signature is not %1 bytes long").arg(Ed25519SignatureSize);
        return false;
    }
    // The installer is hashed only after the cheaper checks pass, and only once for all keys.
    const QByteArray digest = fileSha256Hex(file);
    if (digest.isEmpty()) {
        reason = QStringLiteral("the installer cannot be read");
        return false;
    }
    const QByteArray message = installerSignedText(fileName, build, digest);
    for (const QByteArray &key : trustedKeys) {
        if (verifiesWith(key, signature, message))
            return true;
    }
    reason = QStringLiteral("the signature does not match a trusted key");
    return false;
}
