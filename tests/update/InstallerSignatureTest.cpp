#include "update/InstallerSignature.h"

#include "QtPrinters.h"
#include "TestSigning.h"
#include "support/TempDir.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

TEST(InstallerSignature, TrustedKeysSetting)
{
    SigningKey first;
    SigningKey second;
    const QString a = first.publicKeyBase64();
    const QString b = second.publicKeyBase64();
    struct Case
    {
        QString setting;
        QList<QByteArray> expected;
    };
    const Case cases[] = {
        {QString(), {}},
        {a, {first.publicKey()}},
        {QStringLiteral(" %1 , %2 ,").arg(a, b), {first.publicKey(), second.publicKey()}},
        // not base64, base64 of 31 bytes: skipped
        {QStringLiteral("not*base64,%1,%2").arg(QString::fromLatin1(QByteArray(31, 'k').toBase64()), b),
         {second.publicKey()}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseTrustedKeys(c.setting), c.expected) << qPrintable(c.setting);
}

TEST(InstallerSignature, OnlyAGoodSignatureByATrustedKeyPasses)
{
    TempDir dir;
    SigningKey publisher;
    SigningKey stranger;
    const QByteArray installer = "#!/bin/sh\necho installing\n";
    const QString file = dir.writeFile(QStringLiteral("setup.sh"), installer);
    const QString tampered = dir.writeFile(QStringLiteral("tampered.sh"), installer + "rm -rf ~\n");
    const QString empty = dir.writeFile(QStringLiteral("empty.sh"), QByteArray());
    const QByteArray good = publisher.sign(installer);
    QByteArray flipped = good;
    flipped[5] = static_cast<char>(flipped[5] ^ 0x01);
    const QString goodSig = dir.writeFile(QStringLiteral("good.sig"), good);
    const QString emptySig = dir.writeFile(QStringLiteral("empty.sig"), publisher.sign(QByteArray()));
    const QList<QByteArray> trusted = {stranger.publicKey(), publisher.publicKey()};

    struct Case
    {
        const char *what;
        QString file;
        QString signature;
        QList<QByteArray> keys;
        bool expected;
    };
    const Case cases[] = {
        {"good, second trusted key", file, goodSig, trusted, true},
        {"empty file", empty, emptySig, trusted, true},
        {"wrong key", file, goodSig, {stranger.publicKey()}, false},
        {"no trusted key", file, goodSig, {}, false},
        {"tampered installer", tampered, goodSig, trusted, false},
        {"signature of another file", file, emptySig, trusted, false},
        {"truncated", file, dir.writeFile(QStringLiteral("short.sig"), good.left(63)), trusted, false},
        {"too long", file, dir.writeFile(QStringLiteral("long.sig"), good + 'x'), trusted, false},
        {"broken", file, dir.writeFile(QStringLiteral("flipped.sig"), flipped), trusted, false},
        {"missing", file, dir.filePath(QStringLiteral("missing.sig")), trusted, false},
        {"missing installer", dir.filePath(QStringLiteral("gone.sh")), goodSig, trusted, false},
    };
    for (const Case &c : cases) {
        QString reason;
        EXPECT_EQ(verifyDetachedSignature(c.file, c.signature, c.keys, reason), c.expected) << c.what;
        EXPECT_EQ(reason.isEmpty(), c.expected) << c.what << ": " << qPrintable(reason);
    }
}

// The publisher signs with the openssl command line; its output must verify here.
TEST(InstallerSignature, AcceptsTheOpensslCommandLineFormat)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        GTEST_SKIP() << "openssl not installed";
    TempDir dir;
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString file = dir.writeFile(QStringLiteral("setup.bin"), QByteArray(100000, 'i'));
    const QString sig = file + QStringLiteral(".sig");
    const auto run = [&](const QStringList &args) {
        QProcess process;
        process.start(openssl, args);
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << qPrintable(QString::fromLocal8Bit(process.readAllStandardError()));
        return process.readAllStandardOutput();
    };
    run({QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519"), QStringLiteral("-out"),
         key});
    // The DER form of an Ed25519 public key ends with the 32 raw key bytes.
    const QByteArray der = run({QStringLiteral("pkey"), QStringLiteral("-in"), key, QStringLiteral("-pubout"),
                                QStringLiteral("-outform"), QStringLiteral("DER")});
    run({QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-rawin"), QStringLiteral("-inkey"), key,
         QStringLiteral("-in"), file, QStringLiteral("-out"), sig});
    QString reason;
    EXPECT_TRUE(
        verifyDetachedSignature(file, sig, parseTrustedKeys(QString::fromLatin1(der.right(32).toBase64())), reason))
        << qPrintable(reason);
}
