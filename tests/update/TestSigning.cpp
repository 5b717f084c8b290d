/*
 * Implements the test signing key with OpenSSL's EVP interface. The constructor makes a fresh
 * Ed25519 key pair. publicKey returns the raw public key and sign returns raw signatures.
 * signRelease signs the text made from the installer name, the build and the SHA-256 hex digest of
 * the content.
 */
#include "TestSigning.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

struct SigningKey::Private
{
    EVP_PKEY *key = nullptr;
};

SigningKey::SigningKey() : d(std::make_unique<Private>())
{
    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (context && EVP_PKEY_keygen_init(context) == 1)
        EVP_PKEY_keygen(context, &d->key);
    EVP_PKEY_CTX_free(context);
}

SigningKey::~SigningKey()
{
    EVP_PKEY_free(d->key);
}

QByteArray SigningKey::publicKey() const
{
    QByteArray raw(32, '\0');
    size_t length = static_cast<size_t>(raw.size());
    if (EVP_PKEY_get_raw_public_key(d->key, reinterpret_cast<uchar *>(raw.data()), &length) != 1)
        return {};
    raw.resize(static_cast<qsizetype>(length));
    return raw;
}

QString SigningKey::publicKeyBase64() const
{
    return QString::fromLatin1(publicKey().toBase64());
}

QByteArray SigningKey::sign(const QByteArray &message) const
{
    QByteArray signature(64, '\0');
    size_t length = static_cast<size_t>(signature.size());
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    // Ed25519 signs the whole message in one pass, so no digest is given to EVP_DigestSignInit and
    // the message goes to a single EVP_DigestSign call. Any failed step gives an empty array.
    const bool ok =
        context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, d->key) == 1 &&
        EVP_DigestSign(context, reinterpret_cast<uchar *>(signature.data()), &length,
                       reinterpret_cast<const uchar *>(message.constData()), static_cast<size_t>(message.size())) == 1;
    EVP_MD_CTX_free(context);
    return ok ? signature : QByteArray();
}

QByteArray SigningKey::signRelease(const QString &name, int build, const QByteArray &content) const
{
    const QByteArray digest = QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
    // The digest goes in as lowercase hex text, and every field ends in a newline, the last one
    // included.
    return sign("quillstow-installer\n" + name.toUtf8() + "\n" + QByteArray::number(build) + "\n" + digest + "\n");
}
