#include "update/InstallerSignature.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace {

struct PkeyDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxDeleter
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

bool verifiesWith(const QByteArray &key, const QByteArray &signature, const uchar *data, qint64 size)
{
    std::unique_ptr<EVP_PKEY, PkeyDeleter> publicKey(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const uchar *>(key.constData()), static_cast<size_t>(key.size())));
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> context(EVP_MD_CTX_new());
    if (!publicKey || !context)
        return false;
    // Ed25519 is one-shot: no digest of its own, the whole message at once.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1)
        return false;
    static const uchar empty = 0;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const uchar *>(signature.constData()),
                            static_cast<size_t>(signature.size()), size > 0 ? data : &empty,
                            static_cast<size_t>(size)) == 1;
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

bool verifyDetachedSignature(const QString &file, const QString &signatureFile, const QList<QByteArray> &trustedKeys,
                             QString &reason)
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
    const QByteArray signature = signatureSource.read(Ed25519SignatureSize + 1);
    if (signature.size() != Ed25519SignatureSize) {
        reason = QStringLiteral("the signature is not %1 bytes long").arg(Ed25519SignatureSize);
        return false;
    }
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly)) {
        reason = QStringLiteral("the installer cannot be read");
        return false;
    }
    const qint64 size = source.size();
    const uchar *data = size > 0 ? source.map(0, size) : nullptr;
    if (size > 0 && !data) {
        reason = QStringLiteral("the installer cannot be read");
        return false;
    }
    for (const QByteArray &key : trustedKeys) {
        if (verifiesWith(key, signature, data, size))
            return true;
    }
    reason = QStringLiteral("the signature does not match a trusted key");
    return false;
}
