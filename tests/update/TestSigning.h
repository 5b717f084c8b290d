#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// An Ed25519 key pair made for one test, signing the way the update server's publisher does.
class SigningKey
{
public:
    SigningKey();
    ~SigningKey();

    QByteArray publicKey() const; // raw 32 bytes
    QString publicKeyBase64() const;
    QByteArray sign(const QByteArray &message) const; // raw 64 bytes
    // A release signature: over "quillstow-installer\n<name>\n<build>\n<SHA-256 hex>\n".
    QByteArray signRelease(const QString &name, int build, const QByteArray &content) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
